#pragma once

#include "clock/announcement.h"
#include "platform/media_player.h"
#include "settings/autostart_entry.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class BellEditor;
class CalendarPage;
class WarningBellBox;
class ProgramContext;
class PictureButton;
class ServerConnection;

// The settings window: the user's settings in its upper band and right-hand column, the bell
// schedule editor below them, and the yes/no overlay that asks questions. It opens the
// program's settings database at creation and loads the settings into its controls once;
// each change of a control writes its one setting through the program's settings.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(ProgramContext &program);

    // One cell of the store read as it stands in the database (never fails), and one cell
    // written through the program's settings (a failure is shown).
    QString readCell(const QString &pole, const QString &tbl, const QString &id);
    bool writeCell(const QString &tbl, const QString &stlb, const QString &dan, const QString &id);

    // Asks a yes/no question in the overlay and returns "Да" or "Нет". The program keeps
    // running while it waits; a program that is ending answers "Нет".
    QString askYesNo(const QString &s);
    void ButtonSoob1Click();
    void ButtonSoob2Click();

    // Appends the full path of every file under `Path` to `mem`, staying responsive.
    void listFilesUnder(const QString &Path, QStringList &mem);
    // Fills the three announcement choosers from the voice folders, the first file chosen.
    void fillSoundChoosers();

    // The store the program's settings are read from and written to.
    const SettingsStore &store() const;
    // Starts over from the template after the database could not be read (the offer of the
    // message about it): the broken file is kept beside under another name.
    void startSettingsOver();

    // Loads every stored setting into the controls and applies it (once, at start).
    void loadSettings();

    // Shows the full window (settings and editor) or only the bell schedules, with the
    // editor on weekday `today`.
    void showForm(bool full, int today);

    // The bell source (local files or the server) and the editor's parts of it.
    void showSourceOnSwitch();
    void storeAndApplyBellSource();
    void applyBellSource();
    void renumberLessons();

    // Upper band "Настройки".
    QGroupBox *sGroupBox2 = nullptr;
    QLineEdit *sEdit2 = nullptr;          // server address
    QLineEdit *sEdit3 = nullptr;          // server TCP port
    QGroupBox *sGroupBox4 = nullptr;
    QRadioButton *sRadioButton3 = nullptr; // "Голос"
    QRadioButton *sRadioButton4 = nullptr; // "Звонок"
    QRadioButton *sRadioButton1 = nullptr; // "Белый"
    QRadioButton *sRadioButton2 = nullptr; // "Черный"
    QGroupBox *GroupBox1 = nullptr;        // "Загружать расписание"
    QSlider *TrackBar1 = nullptr;          // announcement volume
    QSlider *TrackBar2 = nullptr;          // music volume
    QLabel *Label14 = nullptr;
    QLabel *Label15 = nullptr;
    QCheckBox *CheckBox1 = nullptr;        // "Оповещение"
    QSlider *TrackBar3 = nullptr;          // timetable column width
    QGroupBox *GroupBox3 = nullptr;        // "Звук"
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr; // lesson start: chosen, random
    QRadioButton *RadioButton3 = nullptr, *RadioButton4 = nullptr; // break
    QRadioButton *RadioButton5 = nullptr, *RadioButton6 = nullptr; // end of lessons
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr;
    PictureButton *Image5 = nullptr, *Image6 = nullptr, *Image7 = nullptr; // previews

    // Right-hand column "Прочее".
    QGroupBox *Rct_prochee = nullptr;
    QCheckBox *sCheckBox1 = nullptr; // side panel shown
    QCheckBox *CheckBox2 = nullptr;  // clock widget shown
    QCheckBox *CheckBox3 = nullptr;  // music during breaks
    QCheckBox *CheckBox4 = nullptr;  // lesson 0 exists
    QCheckBox *CheckBox7 = nullptr;  // end of a scheme announced as a break
    QCheckBox *CheckBox5 = nullptr;  // start with the system
    QPushButton *ButtonLog = nullptr; // "Журнал работы": the log in the desktop's text viewer
    WarningBellBox *warningBell = nullptr;
    QPushButton *ButtonCalendar = nullptr; // opens the calendar page
    CalendarPage *calendarPage = nullptr;

    // The bell schedule editor and the bell source.
    QGroupBox *sGroupBox5 = nullptr;
    BellEditor *editor = nullptr;
    QCheckBox *CheckBox6 = nullptr;    // schemes in turn
    ServerConnection *link = nullptr;

    // The yes/no overlay.
    QFrame *Rct_soobDlg = nullptr;
    QLabel *LabelSoob2 = nullptr;
    QLabel *LabelSoob1 = nullptr;
    QPushButton *ButtonSoob1 = nullptr;
    QPushButton *ButtonSoob2 = nullptr;
    QString resDial;

    // The preview player of the chosen sounds.
    MediaPlayer *MediaPlayer1 = nullptr;

    // Handlers of the settings controls: the effect at once, then the cell stored.
    void CheckBox1Change();
    void sRadioButton3Click();
    void sRadioButton4Click();
    void sRadioButton1Click();
    void sRadioButton2Click();
    void sCheckBox1Change();
    void CheckBox2Change();
    void CheckBox3Change();
    void CheckBox4Change();
    void CheckBox5Change();
    void CheckBox6Change();
    void CheckBox7Change();
    void ButtonLogClick();
    void TrackBar1Change();
    void TrackBar2Change();
    void TrackBar3Change();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void RadioButton6Click();
    void ComboBox1Change();
    void ComboBox2Change();
    void ComboBox3Change();
    void Image5Click(const QString &name);
    void ButtonCalendarClick();

signals:
    void dialAnswered();
    // Local files (`local`) or the server became the bell source.
    void bellSourceEntered(bool local);
    // loadSettings has put every stored setting into the controls.
    void settingsLoaded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    // The database at start; one that cannot be read leaves the run on the template's settings.
    void openSettingsDatabase();
    void runOnTemplateSettings(const QString &what);
    void showSettingsProblem(const QString &what);
    void storeServerAddressIfChanged();
    void restartClockOnSelectedScheme();
    void buildUpperBand();
    void buildSoundBoxes(QWidget *parent);
    void buildProchee();
    void buildCalendarAndWarning();
    void buildEditor();
    void buildOverlay();
    void connectHandlers();

    // One sound box: its two radio buttons, chooser, preview and stored cells.
    struct SoundBox {
        QRadioButton *chosen;
        QRadioButton *random;
        QComboBox *chooser;
        PictureButton *preview;
        Setting randomSetting; // a random sound instead of the chosen one
        Setting indexSetting;  // the chosen sound
    };
    SoundBox soundBox(int which) const;
    void chooseStoredSound(const SoundBox &box);
    void enableChooser(const SoundBox &box);
    void chosenClick(int which);
    void randomClick(int which);
    void chooserChange(int which);
    // Where the desktop has no tray: a check box that would hide the last way to the menu is
    // turned back on, with a message telling how to hide it. True when it was refused.
    bool keepsLastWayToMenu(QCheckBox *box, const QString &how);
    AutostartEntry autostartEntry() const;
    void makeAutostartEntries(); // the program-folder entry, copied to the autostart folder

    // loadSettings's steps.
    void loadAnnouncements();
    void loadServerAddress();
    void loadTextColour();
    void loadVisibility();
    void loadVolumes();
    void loadSoundChoices();
    void loadSchemeOptions();
    void loadGridSizes();
    int storedNumber(Setting setting);

    ProgramContext &program_;
    QStringList badNumbers_; // settings that did not convert at load, reported once
    // The settings behind them, given their design values in the store once reported.
    std::vector<Setting> repairs_;
};

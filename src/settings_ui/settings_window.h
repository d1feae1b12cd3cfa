#pragma once

#include "clock/announcement.h"
#include "settings/autostart_entry.h"
#include "settings/settings_store.h"
#include "settings/settings_table.h"
#include "sound/media_player.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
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
class SoundOutputsDialog;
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

    // The answer to a question: true for "Да".
    using Answered = std::function<void(bool yes)>;
    // Asks a yes/no question in the overlay and returns at once; `answered` is called with the
    // answer. While it waits the groups are disabled and the program goes on. A question asked
    // while another waits, or by a program that is ending, is answered "Нет" at once; so is a
    // waiting one when the window hides or the program ends.
    void askYesNo(const QString &question, const Answered &answered);
    bool isQuestionWaiting() const;

    // Fills the three announcement choosers from the voice folders, the first file chosen.
    void fillSoundChoosers();

    // Loads every stored setting into the controls and applies it (once, at start).
    void loadSettings();

    // Shows the full window (settings and editor) or only the bell schedules, with the
    // editor on the scheme and weekday the clock runs on `today`; while a question waits the
    // window stays as it is.
    void showForm(bool full, const QDate &today);

    // Applies the bell source (local files or the server) again: the tray's "Обновить".
    void applyBellSource();

signals:
    // Local files (`local`) or the server became the bell source.
    void bellSourceEntered(bool local);
    // loadSettings has put every stored setting into the controls.
    void settingsLoaded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Starts over from the template after the database could not be read (the offer of the
    // message about it): the broken file is kept beside under another name.
    void startSettingsOver();
    // The source switch shows the stored source, which is then stored and applied.
    void showSourceOnSwitch();
    void storeAndApplyBellSource();
    // The editor's lesson numbers follow the zero lesson's setting.
    void renumberLessons();
    // The database at start; one that cannot be read leaves the run on the template's settings.
    void openSettingsDatabase();
    void runOnTemplateSettings(const QString &what);
    void showSettingsProblem(const QString &what);
    // Music during breaks: listed once, at creation.
    void listMusic();
    // What closing the full window applies: the server address, the clock on the scheme it
    // is on, the bell source.
    void applyOnClose();
    void storeServerAddressIfChanged();
    void restartClockOnItsScheme();
    void buildFrame();
    void buildUpperBand();
    void buildSoundBoxes(QWidget *parent);
    void buildOtherColumn();
    void buildCalendarAndWarning();
    void buildEditor();
    void buildOverlay();
    void connectHandlers();

    // The overlay's buttons.
    void answer(bool yes);
    void answerYes();
    void answerNo();

    // Handlers of the settings controls: the effect at once, then the cell stored.
    void setAnnouncementsOn(bool on);
    void announceByVoice();
    void announceByBell();
    void useWhiteText();
    void useBlackText();
    void setSidePanelShown(bool shown);
    void setClockShown(bool shown);
    void setMusicInBreaks(bool on);
    void setLessonZero(bool on);
    void setAutostart(bool on);
    void setSchemesInTurn(bool on);
    void setEndAsBreak(bool on);
    void openLog();
    // The window of the sound's outputs, the outputs there are asked for anew each time.
    void openSoundOutputs();
    void setAnnouncementVolume(int volume);
    void setMusicVolume(int volume);
    void setColumnWidth(int width);
    void openCalendar();

    // One sound box: its two radio buttons, chooser, preview, stored cells and announcement.
    struct SoundBox {
        QRadioButton *chosen;
        QRadioButton *random;
        QComboBox *chooser;
        PictureButton *preview;
        Setting randomSetting; // a random sound instead of the chosen one
        Setting indexSetting;  // the chosen sound
        Announcement event;    // whose voices it chooses from (their folder), as the clock lists them
    };
    SoundBox soundBox(int which) const;
    void chooseStoredSound(const SoundBox &box);
    void enableChooser(const SoundBox &box);
    void useChosenSound(int which);
    void useRandomSound(int which);
    void storeChosenSound(int which);
    void playPreview(int which);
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
    // The controls of the settings the admin set are disabled and say so.
    void showSettingsSetByAdmin();
    std::vector<QWidget *> controlsOf(Setting setting) const;

    // The scrolled area of the groups: the upper band and the column beside it, the editor below.
    QWidget *content_ = nullptr;
    QGridLayout *contentGrid_ = nullptr;

    // Upper band "Настройки".
    QGroupBox *settingsGroup_ = nullptr;
    QLineEdit *serverAddressEdit_ = nullptr;
    QLineEdit *serverPortEdit_ = nullptr;      // TCP
    QGroupBox *announcementKind_ = nullptr;
    QRadioButton *voiceButton_ = nullptr;      // "Голос"
    QRadioButton *bellButton_ = nullptr;       // "Звонок"
    QRadioButton *whiteTextButton_ = nullptr;  // "Белый"
    QRadioButton *blackTextButton_ = nullptr;  // "Черный"
    QGroupBox *sourceGroup_ = nullptr;         // "Загружать расписание"
    QSlider *announcementVolume_ = nullptr;
    QSlider *musicVolume_ = nullptr;
    QLabel *announcementVolumeLabel_ = nullptr;
    QLabel *musicVolumeLabel_ = nullptr;
    QCheckBox *announcementsBox_ = nullptr;    // "Оповещение"
    QSlider *columnWidth_ = nullptr;           // of the timetable
    QGroupBox *soundGroup_ = nullptr;          // "Звук"
    // Lesson start, break and end of lessons: the chosen sound or a random one, the chooser
    // and the preview.
    QRadioButton *beginChosenButton_ = nullptr, *beginRandomButton_ = nullptr;
    QRadioButton *breakChosenButton_ = nullptr, *breakRandomButton_ = nullptr;
    QRadioButton *endChosenButton_ = nullptr, *endRandomButton_ = nullptr;
    QComboBox *beginSoundChooser_ = nullptr, *breakSoundChooser_ = nullptr, *endSoundChooser_ = nullptr;
    PictureButton *beginSoundPreview_ = nullptr, *breakSoundPreview_ = nullptr, *endSoundPreview_ = nullptr;

    // Right-hand column "Прочее".
    QGroupBox *otherGroup_ = nullptr;
    QCheckBox *sidePanelBox_ = nullptr;   // side panel shown
    QCheckBox *clockShownBox_ = nullptr;  // clock widget shown
    QCheckBox *musicBox_ = nullptr;       // music during breaks
    QCheckBox *lessonZeroBox_ = nullptr;  // lesson 0 exists
    QCheckBox *endAsBreakBox_ = nullptr;  // end of a scheme announced as a break
    QCheckBox *autostartBox_ = nullptr;   // start with the system
    QPushButton *logButton_ = nullptr;    // "Журнал работы": the log in a window of its own
    QPushButton *soundOutputButton_ = nullptr; // "Устройства вывода звука"
    SoundOutputsDialog *soundOutputs_ = nullptr;
    class LogWindow *logWindow_ = nullptr; // made at the first click
    WarningBellBox *warningBell_ = nullptr;
    QPushButton *calendarButton_ = nullptr; // opens the calendar page
    CalendarPage *calendarPage_ = nullptr;

    // Around the editor: the bell source and the order of the schemes.
    QGroupBox *bellsGroup_ = nullptr;     // "Звонки"
    BellEditor *editor_ = nullptr;        // the bell schedule editor in it
    QCheckBox *inTurnBox_ = nullptr;      // schemes in turn
    ServerConnection *serverConnection_ = nullptr;

    // The yes/no overlay.
    QFrame *questionOverlay_ = nullptr;
    QLabel *questionTitle_ = nullptr;
    QLabel *questionText_ = nullptr;
    QPushButton *yesButton_ = nullptr;
    QPushButton *noButton_ = nullptr;
    Answered waitingAnswer_; // empty when no question waits
    bool placedOnScreen_ = false; // centred at the first opening

    // The preview player of the chosen sounds.
    MediaPlayer *previewPlayer_ = nullptr;

    ProgramContext &program_;
    QStringList badNumbers_; // settings that did not convert at load, reported once
    // The settings behind them, given their design values in the store once reported.
    std::vector<Setting> repairs_;
};

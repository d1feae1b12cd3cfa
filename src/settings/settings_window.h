#pragma once

#include "settings/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

class Program;

// The settings window: the user's settings in its upper band and right-hand column, the bell
// schedule editor below them, the settings store, and the yes/no overlay that asks questions.
class TForm3 final : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(Program &program);

    // Settings store: one cell read (never fails) and one cell written (a failure is shown).
    QString SchitDan(const QString &pole, const QString &tbl, const QString &id);
    bool ZapisDan(const QString &tbl, const QString &stlb, const QString &dan, const QString &id);

    // Asks a yes/no question in the overlay and returns "Да" or "Нет". The program keeps
    // running while it waits; a program that is ending answers "Нет".
    QString Dial(const QString &s);
    void ButtonSoob1Click();
    void ButtonSoob2Click();

    // Appends the full path of every file under `Path` to `mem`, staying responsive.
    void GetAllFiles(const QString &Path, QStringList &mem);

    // Loads every stored setting into the controls and applies it.
    void LoadSetting();

    // Upper band and its sound choosers.
    QGroupBox *sGroupBox2 = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QComboBox *ComboBox1 = nullptr; // lesson-start sound
    QComboBox *ComboBox2 = nullptr; // break sound
    QComboBox *ComboBox3 = nullptr; // end-of-lessons sound

    // Right-hand column "Прочее".
    QGroupBox *Rct_prochee = nullptr;
    QCheckBox *sCheckBox1 = nullptr; // side panel shown
    QCheckBox *CheckBox2 = nullptr;  // clock widget shown

    // The bell schedule editor.
    QGroupBox *sGroupBox5 = nullptr;

    // The yes/no overlay.
    QFrame *Rct_soobDlg = nullptr;
    QLabel *LabelSoob2 = nullptr;
    QLabel *LabelSoob1 = nullptr;
    QPushButton *ButtonSoob1 = nullptr;
    QPushButton *ButtonSoob2 = nullptr;
    QString resDial;

    // Hidden lists of full paths: music, and the three voice folders behind the choosers.
    QStringList Memo1, Memo2, Memo3, Memo4;

signals:
    void dialAnswered();

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FormCreate();
    void buildUpperBand();
    void buildProchee();
    void buildOverlay();

    Program &program_;
    SettingsStore store_;
};

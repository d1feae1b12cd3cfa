// The settings window's handlers: each applies its effect on this window at once and stores its
// one cell through the program's settings (the track bars store first). What a setting changes
// in another window (the text colour, the widget and the side panel shown, the music volume,
// the timetable's column width) follows the stored setting.

#include "settings/autostart_entry.h"
#include "settings_window/settings_window.h"

#include "platform/error_report.h"
#include "platform/event_log.h"
#include "platform/picture_button.h"
#include "settings_window/menu_access.h"
#include "model/program_context.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>

// Check boxes, sliders and choosers are wired to change signals, which also fire when code sets
// the control; the radio buttons use clicked, so checking one from code stores nothing. The
// controls must exist by now, which is why the constructor calls this after the build methods.
void SettingsWindow::connectHandlers()
{
    connect(CheckBox1, &QCheckBox::toggled, this, &SettingsWindow::CheckBox1Change);
    connect(sRadioButton3, &QRadioButton::clicked, this, &SettingsWindow::sRadioButton3Click);
    connect(sRadioButton4, &QRadioButton::clicked, this, &SettingsWindow::sRadioButton4Click);
    connect(sRadioButton1, &QRadioButton::clicked, this, &SettingsWindow::sRadioButton1Click);
    connect(sRadioButton2, &QRadioButton::clicked, this, &SettingsWindow::sRadioButton2Click);
    connect(sCheckBox1, &QCheckBox::toggled, this, &SettingsWindow::sCheckBox1Change);
    connect(CheckBox2, &QCheckBox::toggled, this, &SettingsWindow::CheckBox2Change);
    connect(CheckBox3, &QCheckBox::toggled, this, &SettingsWindow::CheckBox3Change);
    connect(CheckBox4, &QCheckBox::toggled, this, &SettingsWindow::CheckBox4Change);
    connect(CheckBox5, &QCheckBox::toggled, this, &SettingsWindow::CheckBox5Change);
    connect(CheckBox6, &QCheckBox::toggled, this, &SettingsWindow::CheckBox6Change);
    connect(CheckBox7, &QCheckBox::toggled, this, &SettingsWindow::CheckBox7Change);
    connect(ButtonLog, &QPushButton::clicked, this, &SettingsWindow::ButtonLogClick);
    connect(TrackBar1, &QSlider::valueChanged, this, &SettingsWindow::TrackBar1Change);
    connect(TrackBar2, &QSlider::valueChanged, this, &SettingsWindow::TrackBar2Change);
    connect(TrackBar3, &QSlider::valueChanged, this, &SettingsWindow::TrackBar3Change);
    connect(RadioButton1, &QRadioButton::clicked, this, &SettingsWindow::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &SettingsWindow::RadioButton2Click);
    connect(RadioButton3, &QRadioButton::clicked, this, &SettingsWindow::RadioButton3Click);
    connect(RadioButton4, &QRadioButton::clicked, this, &SettingsWindow::RadioButton4Click);
    connect(RadioButton5, &QRadioButton::clicked, this, &SettingsWindow::RadioButton5Click);
    connect(RadioButton6, &QRadioButton::clicked, this, &SettingsWindow::RadioButton6Click);
    // This signal also fires while a list is cleared and refilled, so chooserChange looks at
    // combo_vibor before it stores anything.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &SettingsWindow::ComboBox1Change);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &SettingsWindow::ComboBox2Change);
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, &SettingsWindow::ComboBox3Change);
    // The three preview buttons share one handler, and the object name given in buildSoundBoxes
    // tells it which one was pressed.
    for (PictureButton *preview : {Image5, Image6, Image7})
        connect(preview, &PictureButton::clicked, this, [this, preview] { Image5Click(preview->objectName()); });
}

void SettingsWindow::CheckBox1Change()
{
    // With announcements off, the sound boxes and the voice-or-bell choice both disappear; hiding
    // GroupBox3 first leaves only sGroupBox4 for the else branch.
    GroupBox3->hide();
    if (CheckBox1->isChecked()) {
        sGroupBox4->show();
        GroupBox3->show();
    } else {
        sGroupBox4->hide();
    }
    program_.settings.setFlag(Setting::announcementsOn, CheckBox1->isChecked());
}

// This button and sRadioButton4 write the two values of one flag: true for the voice, false for
// the bell.
void SettingsWindow::sRadioButton3Click()
{
    program_.settings.setFlag(Setting::voiceAnnouncements, true);
}

void SettingsWindow::sRadioButton4Click()
{
    program_.settings.setFlag(Setting::voiceAnnouncements, false);
}

void SettingsWindow::sRadioButton1Click()
{
    // A click has already checked the button; the call matters only when the handler is run
    // directly.
    sRadioButton1->setChecked(true);
    program_.settings.setFlag(Setting::whiteText, true);
}

void SettingsWindow::sRadioButton2Click()
{
    sRadioButton2->setChecked(true);
    program_.settings.setFlag(Setting::whiteText, false);
}

// Refuses to switch off the last control that opens the menu. Both boxes are read after the
// toggle, so hidesLastWayToMenu judges the state that is about to be stored; a box being switched
// on passes at once. On true the box is ticked again and the caller must return without storing.
bool SettingsWindow::keepsLastWayToMenu(QCheckBox *box, const QString &how)
{
    if (box->isChecked() || !hidesLastWayToMenu(program_.trayAvailable(), CheckBox2->isChecked(), sCheckBox1->isChecked()))
        return false;
    {
        // Without the blocker, setChecked would emit toggled and run the calling handler a second
        // time, which would store true. The inner braces lift the block before the message is
        // shown.
        const QSignalBlocker quiet(box);
        box->setChecked(true);
    }
    program_.showMessage(QStringLiteral("Без значка в трее меню открывается правой кнопкой мыши на часах "
                                        "или на боковой панели. ")
                         + how);
    return true;
}

void SettingsWindow::sCheckBox1Change()
{
    if (keepsLastWayToMenu(sCheckBox1, QStringLiteral("Чтобы скрыть панель, сначала включите "
                                                      "«Информация на панели задач».")))
        return;
    program_.settings.setFlag(Setting::sidePanelShown, sCheckBox1->isChecked());
}

void SettingsWindow::CheckBox2Change()
{
    if (keepsLastWayToMenu(CheckBox2, QStringLiteral("Чтобы скрыть часы, сначала включите "
                                                     "«Отображать боковую панель».")))
        return;
    program_.settings.setFlag(Setting::clockShown, CheckBox2->isChecked());
}

void SettingsWindow::CheckBox3Change()
{
    program_.settings.setFlag(Setting::musicInBreaks, CheckBox3->isChecked());
}

void SettingsWindow::CheckBox4Change()
{
    // The running state changes before the setting is stored, so whatever reacts to the store
    // already finds the new value.
    program_.state.lessonZero = CheckBox4->isChecked();
    program_.settings.setFlag(Setting::lessonZero, CheckBox4->isChecked());
}

// Built anew on each call from the program's path and folders, so making and removing the entries
// start from the same three values.
AutostartEntry SettingsWindow::autostartEntry() const
{
    return {QCoreApplication::applicationFilePath(), program_.state.programFolder, program_.state.autostartFolder};
}

// The entry in the program's folder is made first and then copied to autostart; if making it
// fails, nothing is copied and the error is shown.
void SettingsWindow::makeAutostartEntries()
{
    const AutostartEntry entry = autostartEntry();
    QString error;
    if (entry.makeFolderEntry(&error))
        entry.copyToAutostart();
    else
        ErrorReport::show(error);
}

void SettingsWindow::CheckBox5Change()
{
    if (CheckBox5->isChecked()) {
        makeAutostartEntries();
    } else {
        // Undoes both parts of makeAutostartEntries, the autostart copy first and then the folder
        // entry it came from.
        autostartEntry().removeAutostart();
        autostartEntry().removeFolderEntry();
    }
    program_.settings.setFlag(Setting::autostart, CheckBox5->isChecked());
}

// The log as written so far, in the desktop's text viewer.
void SettingsWindow::ButtonLogClick()
{
    // Lines still held by the open log must reach the file first, or the viewer would miss the
    // latest ones.
    EventLog::flushOpenLog();
    const QString file = EventLog::fileIn(program_.state.programFolder);
    if (!program_.openInViewer(file))
        ErrorReport::show(QStringLiteral("Журнал «%1» не удалось открыть.").arg(QDir::toNativeSeparators(file)));
}

void SettingsWindow::CheckBox6Change()
{
    program_.settings.setFlag(Setting::schemesInTurn, CheckBox6->isChecked());
}

void SettingsWindow::CheckBox7Change()
{
    program_.settings.setFlag(Setting::endAsBreak, CheckBox7->isChecked());
}

// With the slider's default tracking this runs at each step of a drag, so the values passed on the
// way are stored too.
void SettingsWindow::TrackBar1Change()
{
    program_.settings.setNumber(Setting::announcementVolume, TrackBar1->value());
    Label14->setText(QStringLiteral("Оповещение - ") + QString::number(TrackBar1->value()));
}

void SettingsWindow::TrackBar2Change()
{
    program_.settings.setNumber(Setting::musicVolume, TrackBar2->value());
    Label15->setText(QStringLiteral("Музыка - ") + QString::number(TrackBar2->value()));
}

void SettingsWindow::TrackBar3Change()
{
    program_.settings.setNumber(Setting::columnWidth, TrackBar3->value());
}

// Gathers the controls and setting keys of one sound box, so the methods below are written once
// for all three: 1 is the start of a lesson, 2 the break, and any other number the end of lessons.
// The member pointers are copied, so it must not be called before buildSoundBoxes has set them.
SettingsWindow::SoundBox SettingsWindow::soundBox(int which) const
{
    switch (which) {
    case 1:
        return {RadioButton1, RadioButton2, ComboBox1, Image5, Setting::randomBeginSound, Setting::beginSoundIndex};
    case 2:
        return {RadioButton3, RadioButton4, ComboBox2, Image6, Setting::randomBreakSound, Setting::breakSoundIndex};
    default:
        return {RadioButton5, RadioButton6, ComboBox3, Image7, Setting::randomEndSound, Setting::endSoundIndex};
    }
}

void SettingsWindow::enableChooser(const SoundBox &box)
{
    // A folder without sounds gives an empty chooser; with nothing to choose or play, both
    // controls stay disabled even in the chosen mode.
    const bool any = box.chooser->count() > 0;
    box.chooser->setEnabled(any);
    box.preview->setEnabled(any);
}

// Puts the chooser back on the stored sound. With 4 items, index 3 is selected and index 4 is
// ignored. If the selection moves while combo_vibor is 1, chooserChange runs and writes the same
// index back.
void SettingsWindow::chooseStoredSound(const SoundBox &box)
{
    program_.settings.reread(box.indexSetting);
    const StoredNumber index = program_.settings.number(box.indexSetting);
    // A damaged index, or one beyond the chooser's items, leaves the chooser as it is.
    if (!index.damaged && index.value >= 0 && index.value < box.chooser->count())
        box.chooser->setCurrentIndex(index.value);
}

void SettingsWindow::chosenClick(int which)
{
    const SoundBox box = soundBox(which);
    chooseStoredSound(box);
    enableChooser(box);
    program_.settings.setFlag(box.randomSetting, false);
}

// Leaves the stored index alone, so a later chosenClick finds the earlier choice again.
void SettingsWindow::randomClick(int which)
{
    const SoundBox box = soundBox(which);
    box.chooser->setEnabled(false);
    box.preview->setEnabled(false);
    program_.settings.setFlag(box.randomSetting, true);
}

void SettingsWindow::chooserChange(int which)
{
    // combo_vibor is 0 while fillSoundChoosers changes a list. Without this test the clearing
    // would store -1 and the first added item 0, losing the user's choice.
    if (program_.state.combo_vibor != 1)
        return;
    const SoundBox box = soundBox(which);
    // The stored value is a position in the list, not a file name, so it is tied to the order in
    // which fillSoundChoosers lists the folder.
    program_.settings.setNumber(box.indexSetting, box.chooser->currentIndex());
}

// Odd buttons pick the chosen sound and even ones the random sound; the argument is the box, so
// buttons 3 and 4 and ComboBox2 all belong to box 2.
void SettingsWindow::RadioButton1Click() { chosenClick(1); }
void SettingsWindow::RadioButton2Click() { randomClick(1); }
void SettingsWindow::RadioButton3Click() { chosenClick(2); }
void SettingsWindow::RadioButton4Click() { randomClick(2); }
void SettingsWindow::RadioButton5Click() { chosenClick(3); }
void SettingsWindow::RadioButton6Click() { randomClick(3); }
void SettingsWindow::ComboBox1Change() { chooserChange(1); }
void SettingsWindow::ComboBox2Change() { chooserChange(2); }
void SettingsWindow::ComboBox3Change() { chooserChange(3); }

// Plays the sound now shown in the chooser under the pressed button. With "a.mp3" selected in
// ComboBox2, the path is made from "sound/1/peremena/a.mp3". A name that is not in the table plays
// nothing.
void SettingsWindow::Image5Click(const QString &name)
{
    const struct {
        const char *name;
        const char *folder;
        QComboBox *chooser;
    } previews[] = {
        {"Image5", "sound/1/begin/", ComboBox1},
        {"Image6", "sound/1/peremena/", ComboBox2},
        {"Image7", "sound/1/end/", ComboBox3},
    };
    for (const auto &p : previews) {
        if (name != QLatin1String(p.name))
            continue;
        MediaPlayer1->clear();
        MediaPlayer1->setFileName(program_.path(QString::fromLatin1(p.folder) + p.chooser->currentText()));
        // The bar's 0 to 100 becomes 0.0 to 1.0, so 40 gives 0.4. Dividing by the whole number 100
        // would turn every value below 100 into 0.
        MediaPlayer1->setVolume(TrackBar1->value() / 100.0);
        MediaPlayer1->play();
    }
}

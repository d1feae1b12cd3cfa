// The settings window's handlers: each applies its effect on this window at once and stores its
// one cell through the program's settings (the track bars store first). What a setting changes
// in another window (the text colour, the widget and the side panel shown, the music volume,
// the timetable's column width) follows the stored setting.

#include "settings/autostart_entry.h"
#include "settings_ui/settings_window.h"

#include "log/event_log.h"
#include "model/program_context.h"
#include "settings_ui/log_window.h"
#include "settings_ui/menu_access.h"
#include "settings_ui/sound_outputs_dialog.h"
#include "sound/sound_process_player.h"
#include "widgets_ui/error_report.h"
#include "widgets_ui/picture_button.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>

// Radio buttons are connected by clicked, which setChecked does not send. The check boxes, sliders
// and choosers also signal when code changes their value, so filling them after this call runs
// their handlers and stores the value. It is meant to run once, as a second call would make the
// handlers run twice.
void SettingsWindow::connectHandlers()
{
    connect(announcementsBox_, &QCheckBox::toggled, this, &SettingsWindow::setAnnouncementsOn);
    connect(voiceButton_, &QRadioButton::clicked, this, &SettingsWindow::announceByVoice);
    connect(bellButton_, &QRadioButton::clicked, this, &SettingsWindow::announceByBell);
    connect(whiteTextButton_, &QRadioButton::clicked, this, &SettingsWindow::useWhiteText);
    connect(blackTextButton_, &QRadioButton::clicked, this, &SettingsWindow::useBlackText);
    connect(sidePanelBox_, &QCheckBox::toggled, this, &SettingsWindow::setSidePanelShown);
    connect(clockShownBox_, &QCheckBox::toggled, this, &SettingsWindow::setClockShown);
    connect(musicBox_, &QCheckBox::toggled, this, &SettingsWindow::setMusicInBreaks);
    // Slots run in the order they were connected, so the bell clock and the stored setting already
    // have the new value when renumberLessons runs.
    connect(lessonZeroBox_, &QCheckBox::toggled, this, &SettingsWindow::setLessonZero);
    connect(lessonZeroBox_, &QCheckBox::toggled, this, &SettingsWindow::renumberLessons);
    connect(autostartBox_, &QCheckBox::toggled, this, &SettingsWindow::setAutostart);
    connect(inTurnBox_, &QCheckBox::toggled, this, &SettingsWindow::setSchemesInTurn);
    connect(endAsBreakBox_, &QCheckBox::toggled, this, &SettingsWindow::setEndAsBreak);
    connect(logButton_, &QPushButton::clicked, this, &SettingsWindow::openLog);
    connect(soundOutputButton_, &QPushButton::clicked, this, &SettingsWindow::openSoundOutputs);
    connect(announcementVolume_, &QSlider::valueChanged, this, &SettingsWindow::setAnnouncementVolume);
    connect(musicVolume_, &QSlider::valueChanged, this, &SettingsWindow::setMusicVolume);
    connect(columnWidth_, &QSlider::valueChanged, this, &SettingsWindow::setColumnWidth);
    // Each lambda keeps its own copy of "which", the number that soundBox turns into the controls
    // of the lesson's start, the break or the end of lessons.
    for (int which = 1; which <= 3; ++which) {
        const SoundBox box = soundBox(which);
        connect(box.chosen, &QRadioButton::clicked, this, [this, which] { useChosenSound(which); });
        connect(box.random, &QRadioButton::clicked, this, [this, which] { useRandomSound(which); });
        connect(box.chooser, &QComboBox::currentIndexChanged, this, [this, which] { storeChosenSound(which); });
        connect(box.preview, &PictureButton::clicked, this, [this, which] { playPreview(which); });
    }
}

void SettingsWindow::setAnnouncementsOn(bool on)
{
    soundGroup_->hide();
    if (on) {
        announcementKind_->show();
        soundGroup_->show();
    } else {
        announcementKind_->hide();
    }
    program_.settings.setFlag(Setting::announcementsOn, on);
}

void SettingsWindow::announceByVoice()
{
    program_.settings.setFlag(Setting::voiceAnnouncements, true);
}

void SettingsWindow::announceByBell()
{
    program_.settings.setFlag(Setting::voiceAnnouncements, false);
}

void SettingsWindow::useWhiteText()
{
    whiteTextButton_->setChecked(true);
    program_.settings.setFlag(Setting::whiteText, true);
}

void SettingsWindow::useBlackText()
{
    blackTextButton_->setChecked(true);
    program_.settings.setFlag(Setting::whiteText, false);
}

// Called when the box has already changed, so isChecked() gives the new state. Without a tray and
// with the side panel off, unchecking the clock leaves both boxes off: the box is checked again,
// the message is shown and true tells the caller to store nothing. With a tray, or with the other
// box still on, it returns false and the change goes ahead.
bool SettingsWindow::keepsLastWayToMenu(QCheckBox *box, const QString &how)
{
    if (box->isChecked()
        || !hidesLastWayToMenu(program_.trayAvailable(), clockShownBox_->isChecked(), sidePanelBox_->isChecked()))
        return false;
    {
        // Without the blocker, checking the box again would send toggled and run the calling
        // handler a second time. The inner braces end the blocking before the message is shown.
        const QSignalBlocker quiet(box);
        box->setChecked(true);
    }
    program_.showMessage(QStringLiteral("Без значка в трее меню открывается правой кнопкой мыши на часах "
                                        "или на боковой панели. ")
                         + how);
    return true;
}

void SettingsWindow::setSidePanelShown(bool shown)
{
    // When the box was put back, the stored flag is left untouched and so still agrees with it.
    if (keepsLastWayToMenu(sidePanelBox_, QStringLiteral("Чтобы скрыть панель, сначала включите "
                                                        "«Информация на панели задач».")))
        return;
    program_.settings.setFlag(Setting::sidePanelShown, shown);
}

void SettingsWindow::setClockShown(bool shown)
{
    if (keepsLastWayToMenu(clockShownBox_, QStringLiteral("Чтобы скрыть часы, сначала включите "
                                                         "«Отображать боковую панель».")))
        return;
    program_.settings.setFlag(Setting::clockShown, shown);
}

void SettingsWindow::setMusicInBreaks(bool on)
{
    program_.settings.setFlag(Setting::musicInBreaks, on);
}

void SettingsWindow::setLessonZero(bool on)
{
    program_.bellClock->setLessonZero(on);
    program_.settings.setFlag(Setting::lessonZero, on);
}

AutostartEntry SettingsWindow::autostartEntry() const
{
    return {QCoreApplication::applicationFilePath(), program_.programFolder, program_.autostartFolder};
}

// The copy for autostart is made only once the folder entry exists; if that fails, the error is
// shown and nothing is copied.
void SettingsWindow::makeAutostartEntries()
{
    const AutostartEntry entry = autostartEntry();
    QString error;
    if (entry.makeFolderEntry(&error))
        entry.copyToAutostart();
    else
        ErrorReport::show(error);
}

void SettingsWindow::setAutostart(bool on)
{
    if (on) {
        makeAutostartEntries();
    } else {
        // The entries are removed in the reverse of the order in which makeAutostartEntries makes
        // them.
        autostartEntry().removeAutostart();
        autostartEntry().removeFolderEntry();
    }
    program_.settings.setFlag(Setting::autostart, on);
}

// The log in the program's own window, which follows it while shown.
void SettingsWindow::openLog()
{
    // Made on first use and kept afterwards, so reopening shows the lines already read. As a child
    // of this window it is destroyed together with it.
    if (!logWindow_)
        logWindow_ = new LogWindow(EventLog::fileIn(program_.programFolder), program_.openInViewer, this);
    logWindow_->show();
    // show() does nothing for a window that is already open behind others, so it is also raised
    // and activated.
    logWindow_->raise();
    logWindow_->activateWindow();
}

void SettingsWindow::openSoundOutputs()
{
    if (!soundOutputs_) {
        soundOutputs_ = new SoundOutputsDialog(program_, this);
        auto *outputs = new SoundOutputs(SoundProcessPlayer::defaultHelperProgram(), soundOutputs_);
        // Connected before list() is called, so that the result finds its receiver.
        connect(outputs, &SoundOutputs::listed, soundOutputs_, &SoundOutputsDialog::showOutputs);
        // This connection is made while the button's click is still being handled and does not
        // take part in that click, hence the direct call to list() below. Later clicks skip this
        // block and refresh the outputs through the connection.
        connect(soundOutputButton_, &QPushButton::clicked, outputs, &SoundOutputs::list);
        outputs->list();
    }
    soundOutputs_->show();
    soundOutputs_->raise();
    soundOutputs_->activateWindow();
}

void SettingsWindow::setSchemesInTurn(bool on)
{
    program_.settings.setFlag(Setting::schemesInTurn, on);
}

void SettingsWindow::setEndAsBreak(bool on)
{
    program_.settings.setFlag(Setting::endAsBreak, on);
}

void SettingsWindow::setAnnouncementVolume(int volume)
{
    program_.settings.setNumber(Setting::announcementVolume, volume);
    announcementVolumeLabel_->setText(QStringLiteral("Оповещение - ") + QString::number(volume));
}

void SettingsWindow::setMusicVolume(int volume)
{
    program_.settings.setNumber(Setting::musicVolume, volume);
    musicVolumeLabel_->setText(QStringLiteral("Музыка - ") + QString::number(volume));
}

void SettingsWindow::setColumnWidth(int width)
{
    program_.settings.setNumber(Setting::columnWidth, width);
}

// Gathers the controls, the two settings and the announcement of one sound, so the handlers below
// need no case for each. A number other than 1 or 2 gives the sound of the end of lessons.
SettingsWindow::SoundBox SettingsWindow::soundBox(int which) const
{
    switch (which) {
    case 1:
        return {beginChosenButton_, beginRandomButton_, beginSoundChooser_, beginSoundPreview_,
                Setting::randomBeginSound, Setting::beginSoundIndex, Announcement::LessonStart};
    case 2:
        return {breakChosenButton_, breakRandomButton_, breakSoundChooser_, breakSoundPreview_,
                Setting::randomBreakSound, Setting::breakSoundIndex, Announcement::BreakStart};
    default:
        return {endChosenButton_, endRandomButton_, endSoundChooser_, endSoundPreview_,
                Setting::randomEndSound, Setting::endSoundIndex, Announcement::LessonsEnd};
    }
}

void SettingsWindow::enableChooser(const SoundBox &box)
{
    // An empty chooser has nothing to pick or to play, so both controls stay disabled.
    const bool any = box.chooser->count() > 0;
    box.chooser->setEnabled(any);
    box.preview->setEnabled(any);
}

void SettingsWindow::chooseStoredSound(const SoundBox &box)
{
    program_.settings.reread(box.indexSetting);
    const StoredNumber index = program_.settings.number(box.indexSetting);
    // A damaged index, or one beyond the chooser's items, leaves the chooser as it is.
    if (!index.damaged && index.value >= 0 && index.value < box.chooser->count())
        box.chooser->setCurrentIndex(index.value);
}

void SettingsWindow::useChosenSound(int which)
{
    const SoundBox box = soundBox(which);
    // The stored sound is brought back before the chooser is enabled, so the user meets it with
    // the right item selected.
    chooseStoredSound(box);
    enableChooser(box);
    program_.settings.setFlag(box.randomSetting, false);
}

void SettingsWindow::useRandomSound(int which)
{
    const SoundBox box = soundBox(which);
    // The chooser keeps its item and the stored index is not touched, so useChosenSound can return
    // to the same sound later.
    box.chooser->setEnabled(false);
    box.preview->setEnabled(false);
    program_.settings.setFlag(box.randomSetting, true);
}

void SettingsWindow::storeChosenSound(int which)
{
    const SoundBox box = soundBox(which);
    // A chooser that has been emptied gives -1; chooseStoredSound passes over that number when it
    // reads it back.
    program_.settings.setNumber(box.indexSetting, box.chooser->currentIndex());
}

// The chosen sound, played at the announcement volume.
void SettingsWindow::playPreview(int which)
{
    const SoundBox box = soundBox(which);
    previewPlayer_->clear();
    previewPlayer_->setOutput(program_.config.bellOutput);
    // The file is found by the text of the chosen item, so the items have to be file names from
    // the voice folder of this announcement.
    previewPlayer_->setFileName(program_.path(voiceFolder(box.event) + QLatin1Char('/') + box.chooser->currentText()));
    // The volume comes from the slider as it stands now, scaled from percent: 45 becomes 0.45.
    // Dividing by 100.0 and not by 100 keeps the fraction.
    previewPlayer_->setVolume(announcementVolume_->value() / 100.0);
    previewPlayer_->play();
}

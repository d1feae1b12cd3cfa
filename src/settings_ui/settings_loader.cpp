// showStoredSettings: every stored setting shown in the controls, in a fixed order. The program
// took the settings in at start (repairs, the bell source, the autostart entry); setting a check
// box, track bar or chooser to its stored value runs its handler, as a user's change would,
// which stores nothing new.

#include "settings_ui/settings_window.h"

#include "editor_ui/bell_editor.h"
#include "model/program_context.h"
#include "server/ip_address.h"
#include "server_ui/server_connection.h"
#include "settings_ui/menu_access.h"
#include "timetable_ui/timetable_grid.h"
#include "widgets_ui/picture_button.h"

void SettingsWindow::showStoredSettings()
{
    loadAnnouncements();
    loadServerAddress();
    loadTextColour();
    loadVisibility();
    loadVolumes();
    loadSoundChoices();
    loadSchemeOptions();
    renumberLessons();
    showSettingsSetByAdmin();
}

// A stored integer, or its design value when the cell is damaged (the program has named it).
int SettingsWindow::storedNumber(Setting setting) const
{
    return program_.settings.number(setting).value;
}

void SettingsWindow::loadAnnouncements()
{
    soundGroup_->hide();
    const bool on = program_.settings.flag(Setting::announcementsOn);
    announcementsBox_->setChecked(on);
    if (on) {
        announcementKind_->show();
        soundGroup_->show();
    } else {
        announcementKind_->hide();
    }
    const bool voice = program_.settings.flag(Setting::voiceAnnouncements);
    (voice ? voiceButton_ : bellButton_)->setChecked(true);
}

// The address and port the link uses, as the program took them from the settings.
void SettingsWindow::loadServerAddress()
{
    serverAddressEdit_->setText(program_.source.serverAddress());
    serverPortEdit_->setText(program_.source.serverPort());
}

void SettingsWindow::loadTextColour()
{
    const bool white = program_.settings.flag(Setting::whiteText);
    (white ? whiteTextButton_ : blackTextButton_)->setChecked(true);
}

void SettingsWindow::loadVisibility()
{
    const Settings &settings = program_.settings;
    sidePanelBox_->setChecked(settings.flag(Setting::sidePanelShown));
    // Both hidden on a desktop without a tray: the program has brought the widget back, also
    // where the database would not store it so.
    const QSignalBlocker quiet(clockShownBox_);
    clockShownBox_->setChecked(settings.flag(Setting::clockShown)
                               || hidesLastWayToMenu(program_.trayAvailable(), false, sidePanelBox_->isChecked()));
    musicBox_->setChecked(settings.flag(Setting::musicInBreaks));
}

void SettingsWindow::loadVolumes()
{
    announcementVolume_->setValue(storedNumber(Setting::announcementVolume));
    musicVolume_->setValue(storedNumber(Setting::musicVolume));
    columnWidth_->setValue(columnWidthOnStep(storedNumber(Setting::columnWidth)));
    lessonZeroBox_->setChecked(program_.settings.flag(Setting::lessonZero));
}

void SettingsWindow::loadSoundChoices()
{
    for (int which = 1; which <= 3; ++which) {
        const SoundBox box = soundBox(which);
        if (program_.settings.flag(box.randomSetting)) {
            box.random->setChecked(true);
            box.chooser->setEnabled(false);
            box.preview->setEnabled(false);
            continue;
        }
        const int index = storedNumber(box.indexSetting);
        if (index >= 0 && index < box.chooser->count())
            box.chooser->setCurrentIndex(index);
        box.chosen->setChecked(true);
        enableChooser(box);
    }
}

void SettingsWindow::loadSchemeOptions()
{
    const Settings &settings = program_.settings;
    // The program brought the entry in line at start: showing the box changes no file.
    const QSignalBlocker quiet(autostartBox_);
    autostartBox_->setChecked(settings.flag(Setting::autostart));
    inTurnBox_->setChecked(settings.flag(Setting::schemesInTurn));
    endAsBreakBox_->setChecked(settings.flag(Setting::endAsBreak));
    showSourceOnSwitch();
}

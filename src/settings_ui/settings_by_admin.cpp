// The settings the school's admin set for every account of the computer: their controls show
// the admin's value, disabled, and say who set it.

#include "settings_ui/settings_window.h"

#include "model/program_context.h"

namespace {

const QString &setByAdminNote()
{
    static const QString note = QStringLiteral("Задано администратором");
    return note;
}

} // namespace

// Gives the controls in which this window shows a setting. A flag shown as a pair of radio buttons
// returns both, so that neither can be clicked, and localSource returns a whole group, whose
// children are disabled along with it. The grid settings give an empty list, which the caller's
// loop passes over. A new Setting with a control here needs a line in this switch.
std::vector<QWidget *> SettingsWindow::controlsOf(Setting setting) const
{
    switch (setting) {
    case Setting::serverAddress: return {serverAddressEdit_};
    case Setting::serverPort: return {serverPortEdit_};
    case Setting::announcementsOn: return {announcementsBox_};
    case Setting::voiceAnnouncements: return {voiceButton_, bellButton_};
    case Setting::localSource: return {sourceGroup_};
    case Setting::whiteText: return {whiteTextButton_, blackTextButton_};
    case Setting::sidePanelShown: return {sidePanelBox_};
    case Setting::announcementVolume: return {announcementVolume_};
    case Setting::musicVolume: return {musicVolume_};
    case Setting::randomBeginSound: return {beginChosenButton_, beginRandomButton_};
    case Setting::beginSoundIndex: return {beginSoundChooser_};
    case Setting::randomBreakSound: return {breakChosenButton_, breakRandomButton_};
    case Setting::breakSoundIndex: return {breakSoundChooser_};
    case Setting::randomEndSound: return {endChosenButton_, endRandomButton_};
    case Setting::endSoundIndex: return {endSoundChooser_};
    case Setting::clockShown: return {clockShownBox_};
    case Setting::musicInBreaks: return {musicBox_};
    case Setting::lessonZero: return {lessonZeroBox_};
    case Setting::endAsBreak: return {endAsBreakBox_};
    case Setting::autostart: return {autostartBox_};
    case Setting::schemesInTurn: return {inTurnBox_};
    case Setting::columnWidth: return {columnWidth_};
    // This box is looked up by its object name, so the name has to match the one given where the
    // group is built: findChild returns null otherwise, and the caller uses the pointer unchecked.
    case Setting::localTimeOnServer: return {sourceGroup_->findChild<QCheckBox *>(QStringLiteral("serverTimeBox"))};
    case Setting::gridClasses:
    case Setting::gridLessons:
    case Setting::gridResetDate: break;
    }
    return {};
}

// Needs the controls to be built already. It only disables: a control whose setting the admin did
// not set is left in the state it has.
void SettingsWindow::showSettingsSetByAdmin()
{
    for (const SettingDefinition &definition : kSettingsTable) {
        if (!program_.settings.isSetByAdmin(definition.setting))
            continue;
        for (QWidget *control : controlsOf(definition.setting)) {
            control->setEnabled(false);
            control->setToolTip(setByAdminNote());
            control->setAccessibleDescription(setByAdminNote());
        }
    }
}

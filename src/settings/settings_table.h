#pragma once

#include <QString>

#include <climits>
#include <cstddef>

// Every cell of the settings database, declared once: where it is stored (column and row id of
// table "Setting"), what kind of value it holds, the value the program takes when the stored
// one is damaged, and the bounds of a number. Nothing else in the program names a cell.

enum class Setting {
    serverAddress,      // the school server's address, as typed
    serverPort,         // the server's TCP port, as typed
    announcementsOn,
    voiceAnnouncements, // a voice (on) or a bell (off) at lesson start and end
    localSource,        // schedules from the local folder (on) or from the server (off)
    whiteText,          // the clock's text white (on) or black (off)
    sidePanelShown,
    announcementVolume,
    musicVolume,
    randomBeginSound,   // a random lesson-start announcement instead of the chosen one
    beginSoundIndex,    // the chosen lesson-start announcement, an index into its chooser
    randomBreakSound,
    breakSoundIndex,
    randomEndSound,
    endSoundIndex,
    clockShown,
    musicInBreaks,
    lessonZero,         // the day has a lesson 0
    endAsBreak,         // the end of a scheme announced as a break
    autostart,          // the program starts with the system
    schemesInTurn,
    columnWidth,        // the timetable's column width
    gridClasses,        // class columns the timetable grid is built with at start
    gridLessons,        // lesson rows the timetable grid is built with at start
    gridResetDate,      // when the two grid sizes were last reset, in the configured date format
    localTimeOnServer,  // in server mode, this computer's own clock (on) instead of the server's (off)
};

enum class SettingType {
    Flag,   // "1" is on, anything else off
    Number, // a decimal integer
    Text,   // stored as it is
};

// What a number outside its bounds becomes.
enum class OutOfBounds {
    Clamp,   // the nearest bound, without a word
    Damaged, // the design value, reported like a number that does not convert
};

struct SettingDefinition final {
    Setting setting;
    const char *column;
    int id;
    SettingType type;
    int designValue; // a number's value when the stored text is damaged
    int lowest;
    int highest;
    OutOfBounds outOfBounds;
    const char *what; // a number's name in the message about damaged settings
};

constexpr int kAnyNumber = INT_MAX;

inline constexpr char kSettingsTableName[] = "Setting";

// Flags and texts have no design value or bounds of their own: a flag reads "off" unless it is
// "1", a text is taken as stored. A sound index is checked against its chooser's items.
inline constexpr SettingDefinition kSettingsTable[] = {
    {Setting::serverAddress, "set_1", 3, SettingType::Text, 0, 0, 0, OutOfBounds::Clamp, ""},
    {Setting::serverPort, "set_1", 4, SettingType::Text, 0, 0, 0, OutOfBounds::Clamp, ""},
    {Setting::announcementsOn, "set_1", 5, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    {Setting::voiceAnnouncements, "set_1", 6, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    {Setting::localSource, "set_1", 7, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    {Setting::whiteText, "set_1", 8, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    {Setting::sidePanelShown, "set_1", 9, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    // The volumes of the delivered template: a damaged volume must not silence the bells.
    {Setting::announcementVolume, "set_2", 1, SettingType::Number, 80, 0, 100, OutOfBounds::Clamp,
     "громкость оповещения"},
    {Setting::musicVolume, "set_2", 2, SettingType::Number, 40, 0, 100, OutOfBounds::Clamp, "громкость музыки"},
    {Setting::randomBeginSound, "set_2", 3, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    {Setting::beginSoundIndex, "set_2", 4, SettingType::Number, 0, -kAnyNumber, kAnyNumber, OutOfBounds::Clamp,
     "звук начала урока"},
    {Setting::randomBreakSound, "set_2", 5, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    {Setting::breakSoundIndex, "set_2", 6, SettingType::Number, 0, -kAnyNumber, kAnyNumber, OutOfBounds::Clamp,
     "звук перемены"},
    {Setting::randomEndSound, "set_2", 7, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    {Setting::endSoundIndex, "set_2", 8, SettingType::Number, 0, -kAnyNumber, kAnyNumber, OutOfBounds::Clamp,
     "звук окончания уроков"},
    {Setting::clockShown, "set_2", 9, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    {Setting::musicInBreaks, "set_3", 1, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    {Setting::lessonZero, "set_3", 2, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    {Setting::endAsBreak, "set_3", 3, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    {Setting::autostart, "set_3", 4, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    {Setting::schemesInTurn, "set_3", 5, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
    // The track bar's range; its step of 5 is the track bar's to keep.
    {Setting::columnWidth, "set_3", 6, SettingType::Number, 55, 55, 100, OutOfBounds::Clamp, "ширина колонок"},
    // The grid is built this large at every start: a damaged size must not build a giant one.
    {Setting::gridClasses, "set_3", 7, SettingType::Number, 17, 1, 500, OutOfBounds::Damaged,
     "число классов расписания"},
    {Setting::gridLessons, "set_3", 8, SettingType::Number, 6, 1, 50, OutOfBounds::Damaged,
     "число уроков расписания"},
    {Setting::gridResetDate, "set_3", 9, SettingType::Text, 0, 0, 0, OutOfBounds::Clamp,
     "дата сброса размеров расписания"},
    // Off (the cell the template leaves empty) follows the server's clock: on by default.
    {Setting::localTimeOnServer, "set_1", 2, SettingType::Flag, 0, 0, 1, OutOfBounds::Clamp, ""},
};

constexpr int kSettingCount = int(sizeof(kSettingsTable) / sizeof(kSettingsTable[0]));

constexpr const SettingDefinition &definitionOf(Setting setting)
{
    return kSettingsTable[std::size_t(setting)];
}

namespace settings_table_checks {

constexpr bool sameText(const char *a, const char *b)
{
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// Each row sits at its setting's place, and no two rows share a cell.
constexpr bool isWellFormed()
{
    for (int i = 0; i < kSettingCount; ++i) {
        if (int(kSettingsTable[i].setting) != i)
            return false;
        for (int j = 0; j < i; ++j)
            if (kSettingsTable[i].id == kSettingsTable[j].id
                && sameText(kSettingsTable[i].column, kSettingsTable[j].column))
                return false;
    }
    return true;
}

} // namespace settings_table_checks

static_assert(settings_table_checks::isWellFormed(), "a setting out of place, or two settings in one cell");
static_assert(kSettingCount == int(Setting::localTimeOnServer) + 1, "every setting has its row");

// A number as read from its stored text: the design value when it does not convert (or lies
// outside bounds that mark it damaged), else the value brought within its bounds.
struct StoredNumber final {
    int value = 0;
    bool damaged = false;
};
StoredNumber readNumber(const SettingDefinition &definition, const QString &stored);

// What the user knows a setting by: the caption of its control in the settings window (its
// group's caption for a track bar or a pair of radio buttons), or for a setting without a
// control what it holds.
QString captionOf(Setting setting);

// The text a flag is stored as.
QString flagText(bool on);

// The columns of the table, for checking that a database has them all.
QString settingsColumnList();

#pragma once

#include "clock/bell_times.h"
#include "clock/school_day.h"
#include "clock/warning_bell.h"

#include <QString>

// The program-wide state that the windows share: the program folder, the clock's flags, the
// scheme list texts, the settings held in globals and the server link's credentials.
// One instance lives in the Program; nothing of it is a namespace-level global.
struct AppState final {
    // Program folder and the folders derived from it.
    QString programFolder;               // current directory at start; every file lies below it
    QString autostartFolder;          // the folder the desktop starts programs from at log-on
    QString sourceFolder = QStringLiteral("local"); // "local" or "server": where the schemes are

    // Clock.
    BellTimes bellTimes;                 // the current scheme's times
    SchemeFields editedScheme;               // the editor's working copy of the selected scheme
    int schemeJustLoaded = 0;        // 1 after a scheme load: the next state is taken silently
    int lastState = 0;       // the state the tick last acted on
    int lastLesson = 0;      // the lesson of that state
    int holdListRefresh = 0;   // 1 while a bell is less than two minutes away
    int currentScheme = 0;          // 1-based position of the current scheme in the list
    // The day has a lesson 0: lessons are counted from 0. Follows its check box for the run,
    // even when the settings database refuses to store it.
    bool lessonZero = false;
    SchoolDay schoolDay;       // the calendar and what today runs on
    WarningBell warningBell;   // the warning window last entered
    QString calendarReport;    // the calendar problems last reported, so each is told once
    bool clockTextCurrent = false; // the clock's text reports the day's state (the timetable's strip shows it)

    // The sound files, full paths in the order the choosers and the music follow.
    QStringList musicFiles;
    QStringList beginSounds, breakSounds, endSounds; // the voices of the three announcements

    // Scheme list texts.
    QString afterLessonsText, secondAfterLessonsText, beforeLessonsText, secondBeforeLessonsText;
    QString schemeToReselect;          // scheme to select again after a refresh

    // Settings kept in globals.
    bool localSource = true;   // the schedules come from the local folder, not from the server
    // The server in use: as stored when valid at start, as typed once the settings window stored it.
    QString serverAddress, serverPort;
    int lastMusicTrack = -1;      // music track played last
    int musicTrackCount = 0;       // number of music tracks
    int musicStage = 0;       // 1 a track is to start, 2 a track is playing

    // Tray menu and timetable window state.
    bool trayMenuOpen = false;
    int nextFrame = 0;
    int frameStep = 1;
};

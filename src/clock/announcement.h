#pragma once

#include "clock/clock_tick.h"

#include <QStringList>

#include <functional>

// Where an announcement's sound comes from: the settings the tick reads for it.
struct AnnouncementChoice final {
    bool random = false;   // "Случайное": a random file of the folder
    QString chosen;        // "Выбранное": the chooser's selected file name ("" when none)
    QStringList all;       // full paths of every file of the folder

    bool operator==(const AnnouncementChoice &other) const
    {
        return random == other.random && chosen == other.chosen && all == other.all;
    }
    bool operator!=(const AnnouncementChoice &other) const { return !(*this == other); }
};

struct AnnouncementSettings final {
    bool on = true;        // "Оповещение"
    bool voice = true;     // "Голос"; otherwise the bell files
    AnnouncementChoice begin, breakStart, end;
    bool breakInsteadOfEnd = false; // "Перемена вместо окончания уроков"

    bool operator==(const AnnouncementSettings &other) const
    {
        return on == other.on && voice == other.voice && begin == other.begin && breakStart == other.breakStart
            && end == other.end && breakInsteadOfEnd == other.breakInsteadOfEnd;
    }
    bool operator!=(const AnnouncementSettings &other) const { return !(*this == other); }
};

// The folder of the voices of `event` within the program folder: "sound/1/begin" for a lesson
// start, "sound/1/peremena" for a break, "sound/1/end" for the end of lessons.
QString voiceFolder(Announcement event);

// The full path of the file to play for `event`, "" for none. `isLastScheme` tells whether
// the current scheme is the last of the list; `randomIndex(n)` draws 0..n-1 uniformly.
QString announcementFile(Announcement event, const AnnouncementSettings &settings, bool isLastScheme,
                         const QString &programFolder, const std::function<int(int)> &randomIndex);

// The files to try for `event`, best first: the file of announcementFile, then, for a voice,
// up to `kOtherVoices` other files of the same folder, then the event's bell file. Empty when
// announcementFile gives none. A file that will not play gives way to the next.
constexpr int kOtherVoices = 3;
QStringList announcementFiles(Announcement event, const AnnouncementSettings &settings, bool isLastScheme,
                              const QString &programFolder, const std::function<int(int)> &randomIndex);

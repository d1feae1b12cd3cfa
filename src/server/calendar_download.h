#pragma once

#include <QString>

// The school calendar travels with the bell schedules but is optional: the answer to
// "/zvonok/calendar.ini" is kept as calendar.ini in the download's folder.

enum class CalendarAnswer {
    Stored,      // the server's calendar is in the folder
    Removed,     // the server has none (404, an empty answer): neither has the folder now
    Kept,        // the request failed: an earlier copy stays as it was
    WriteFailed, // the file could not be written or removed (the reason is in `error`)
};

// What one answer of that request does to `folder`. `answer` is as httpGet gives it: the
// text, "" for a status other than 200, "*error*" for a failure or a server error (5xx). A text is stored followed
// by CR LF in `codepage`, whole or not at all.
CalendarAnswer storeCalendarAnswer(const QString &folder, const QString &answer, const QString &codepage,
                                   QString *error);

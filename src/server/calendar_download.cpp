/*
 * Applies one calendar answer to the folder: the local file is kept, removed or replaced.
 */
#include "server/calendar_download.h"

#include "clock/calendar.h"
#include "files/text_file.h"
#include "server/http_downloader.h"

#include <QDir>
#include <QFile>

CalendarAnswer storeCalendarAnswer(const QString &folder, const QString &answer, const QString &codepage,
                                   QString *error)
{
    // Must come first: the error mark is not empty and would otherwise be stored as a calendar.
    if (answer == kHttpError)
        return CalendarAnswer::Kept;
    const QString path = QDir(folder).filePath(calendarFileName());
    if (answer.isEmpty()) {
        // A file that is already absent counts as removed.
        if (QFile::exists(path) && !QFile::remove(path)) {
            *error = QStringLiteral("Не удалось удалить файл ") + path;
            return CalendarAnswer::WriteFailed;
        }
        return CalendarAnswer::Removed;
    }
    return writeFileWhole(path, encodeText(answer + QStringLiteral("\r\n"), codepage), error)
        ? CalendarAnswer::Stored : CalendarAnswer::WriteFailed;
}

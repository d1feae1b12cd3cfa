/*
 * Fetches the scheme list, then the schemes it names one by one, then the calendar, into a staging
 * folder that is swapped in for the server folder. Control passes from answer to answer: `start`,
 * `listFetched`, then `fetchNextScheme` and `schemeFetched` in turn until `pendingNames_` is
 * empty, then `fetchCalendar` and `calendarFetched`. A list that was not stored or a failed scheme
 * leads straight to `finish`, which skips the swap. The steps share `report_`, which gathers the
 * outcome, and `deadline_`, which bounds them together.
 */
#include "server/schedule_download.h"

#include "clock/calendar.h"
#include "files/text_file.h"
#include "schemes/scheme_list.h"
#include "server/calendar_download.h"
#include "server/http_downloader.h"
#include "server/server_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

// The list itself is stored under its own name, so the writer only asks for a file name.
bool isPlainFileName(const QString &name)
{
    // An empty name would give the file ".ini", and the dot names stand for folders.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A separator or a colon would let the joined path leave the folder, or name a drive or a
    // stream on Windows.
    for (const QChar c : name)
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':') || c.isNull())
            return false;
    return true;
}

} // namespace

QStringList schemeNamesOfList(const QStringList &listLines)
{
    QStringList names;
    for (qsizetype i = 6; i < qMin<qsizetype>(listLines.size(), 16); ++i)
        if (!listLines.at(i).isEmpty())
            names.append(listLines.at(i));
    return names;
}

bool storeDownloadedFile(const QString &folder, const QString &name, const QString &text,
             const QString &codepage, QString *error)
{
    // Both refusals write to `error` unchecked, so the caller has to pass a valid pointer.
    if (!isPlainFileName(name)) {
        *error = QStringLiteral("Недопустимое имя файла: ") + name;
        return false;
    }
    if (!isKnownCodepage(codepage)) {
        *error = unknownCodepageMessage(codepage);
        return false;
    }
    const QString path = QDir(folder).filePath(name + QStringLiteral(".ini"));
    // The line end is added before the encoding, so it is written in the code page like the rest
    // of the text.
    return writeFileWhole(path, encodeText(text + QStringLiteral("\r\n"), codepage), error);
}

QString missingSchemeMessage(const QString &name, bool keptEarlierFile)
{
    const QString head = QStringLiteral("На сервере нет файла расписания «") + name + QStringLiteral(".ini»: ");
    if (keptEarlierFile)
        return head + QStringLiteral("расписание «") + name + QStringLiteral("» идёт по файлу прошлой загрузки.");
    return head + QStringLiteral("у расписания «") + name
        + QStringLiteral("» нет звонков, пока файл не появится на сервере.");
}

QString stagingFolderOf(const QString &serverFolder)
{
    // `cleanPath` drops a trailing slash: "app/server/" gives "app/server.download", a sibling of
    // the folder. Without it the result would be "app/server/.download", inside the very folder
    // that is to be renamed.
    return QDir::cleanPath(serverFolder) + QStringLiteral(".download");
}

QString replacedFolderOf(const QString &serverFolder)
{
    return QDir::cleanPath(serverFolder) + QStringLiteral(".old");
}

void recoverServerFolder(const QString &serverFolder)
{
    const QString replaced = replacedFolderOf(serverFolder);
    if (!QFileInfo::exists(serverFolder) && QFileInfo(replaced).isDir())
        QDir().rename(replaced, serverFolder);
    QDir(replaced).removeRecursively();
    QDir(stagingFolderOf(serverFolder)).removeRecursively();
}

// `stagingFolder_` is computed from the cleaned `serverFolder_`, so `serverFolder_` must stay
// declared before it in the class.
ScheduleDownload::ScheduleDownload(QString serverFolder, QString codepage, QString ip, QString httpPort,
                                   int totalMs, Fetch fetch)
    : serverFolder_(QDir::cleanPath(serverFolder)), stagingFolder_(stagingFolderOf(serverFolder_)),
      codepage_(std::move(codepage)), ip_(std::move(ip)), httpPort_(std::move(httpPort)), totalMs_(totalMs),
      fetch_(std::move(fetch))
{
}

int ScheduleDownload::remainingMs() const
{
    // Each request gets what is left of the total: with 60000 ms in all and 45000 gone, the next
    // one may take 15000. Once the time is up this is 0, not a negative number, and the chain
    // still runs through its remaining requests.
    return int(qMax<qint64>(0, deadline_.remainingTime()));
}

void ScheduleDownload::start(Finished finished)
{
    finished_ = std::move(finished);
    deadline_ = QDeadlineTimer(totalMs_);
    report_ = Report();
    // Files of an earlier attempt must not be swapped in together with those of this one.
    QDir(stagingFolder_).removeRecursively();
    if (!QDir().mkpath(stagingFolder_)) {
        report_.list.result = Result::WriteFailed;
        report_.list.error = QStringLiteral("Не удалось создать папку ") + stagingFolder_;
        report_.errors.append(report_.list.error);
        // Told from the event loop, as every other ending.
        QMetaObject::invokeMethod(this, &ScheduleDownload::finish, Qt::QueuedConnection);
        return;
    }
    fetch_(schemeListUrl(ip_, httpPort_), remainingMs(), this,
           [this](const std::optional<QString> &text, int) { listFetched(text); });
}

void ScheduleDownload::listFetched(const std::optional<QString> &fetched)
{
    // Without a text the result keeps its default, NotFetched, and the chain ends below with the
    // server folder untouched.
    if (fetched) {
        const QString text = withUnsavableNamesLeftOut(*fetched);
        report_.list.result = storeDownloadedFile(stagingFolder_, kSchemeListName, text, codepage_, &report_.list.error)
                                  ? Result::Stored : Result::WriteFailed;
    }
    report_.skipped = unsavable_;
    report_.refusals = refusals_;
    if (report_.list.result == Result::WriteFailed)
        report_.errors.append(report_.list.error);
    if (report_.list.result != Result::Stored) {
        finish();
        return;
    }
    const QString listPath = QDir(stagingFolder_).filePath(kSchemeListName + QStringLiteral(".ini"));
    // The names are read back from the stored file, not taken from the answer, so they are the
    // names as the code page holds them, with the refused lines already empty.
    pendingNames_ = schemeNamesOfList(readTextLines(listPath, codepage_).value_or(QStringList()));
    fetchNextScheme();
}

void ScheduleDownload::fetchNextScheme()
{
    // Refused names are passed over within the loop; the first plain one is requested and the
    // method returns. Its answer comes back through `schemeFetched`, which calls this method again
    // for the next name.
    while (!pendingNames_.isEmpty()) {
        const QString name = pendingNames_.takeFirst();
        if (!isPlainSchemeName(name)) {
            report_.skipped.append(name); // nothing requested or written
            continue;
        }
        fetch_(schemeUrl(ip_, httpPort_, name), remainingMs(), this,
               [this, name](const std::optional<QString> &text, int status) { schemeFetched(name, text, status); });
        return;
    }
    // A failed scheme does not stop the ones after it, so the report names every failure, but a
    // single one rules out the swap. Missing schemes are not in `failed` and do not hinder it.
    if (report_.failed.isEmpty())
        fetchCalendar();
    else
        finish();
}

void ScheduleDownload::schemeFetched(const QString &name, const std::optional<QString> &text, int status)
{
    noteScheme(name, storeScheme(name, text, status));
    fetchNextScheme();
}

ScheduleDownload::Step ScheduleDownload::storeScheme(const QString &name, const std::optional<QString> &text,
                                                     int status)
{
    Step step;
    // Tested before the general case: a 404 has no text either, and as NotFetched it would block
    // the swap.
    if (!text && status == 404)
        return keepEarlierFile(name);
    if (!text)
        return step;
    step.result = storeDownloadedFile(stagingFolder_, name, *text, codepage_, &step.error)
                      ? Result::Stored : Result::WriteFailed;
    return step;
}

void ScheduleDownload::noteScheme(const QString &name, const Step &step)
{
    // The name is noted whatever the result. NotFetched ends up in `failed` alone, while
    // WriteFailed also leaves its reason in `errors`; that includes an earlier file that could not
    // be copied.
    report_.names.append(name);
    if (step.result == Result::Missing)
        report_.missing.append({name, step.keptEarlierFile});
    else if (step.result != Result::Stored)
        report_.failed.append(name);
    if (step.result == Result::WriteFailed)
        report_.errors.append(step.error);
}

// Last, the optional calendar: told with the schemes when it cannot be stored.
void ScheduleDownload::fetchCalendar()
{
    fetch_(calendarUrl(ip_, httpPort_), remainingMs(), this,
           [this](const std::optional<QString> &text, int status) { calendarFetched(text, status); });
}

void ScheduleDownload::calendarFetched(const std::optional<QString> &text, int status)
{
    // A calendar that cannot be stored is only reported; the schemes are complete by now and are
    // swapped in all the same.
    const QString calendarError = storeCalendar(text, status);
    if (!calendarError.isEmpty())
        report_.errors.append(calendarError);
    QString error;
    report_.replaced = replaceServerFolder(&error);
    if (!report_.replaced)
        report_.errors.append(error);
    finish();
}

void ScheduleDownload::finish()
{
    // After a successful swap nothing is left under this name; in the other cases this discards
    // the partial download.
    QDir(stagingFolder_).removeRecursively();
    // The owner may let the download go in its callback: nothing of it is used after.
    const Report report = report_;
    // The callback is taken out of the member before the call, so it runs once per start, and a
    // `start` made from within it can set a new one that is not cleared afterwards.
    if (const Finished finished = std::exchange(finished_, nullptr))
        finished(report);
}

QString ScheduleDownload::withUnsavableNamesLeftOut(const QString &listText)
{
    unsavable_.clear();
    refusals_.clear();
    QStringList lines = splitLines(listText);
    for (qsizetype i = 6; i < qMin<qsizetype>(lines.size(), 16); ++i) {
        const QString message = unsavableNameMessage(lines.at(i), codepage_);
        if (message.isEmpty())
            continue;
        unsavable_.append(lines.at(i));
        refusals_.append(message);
        lines[i].clear();
    }
    // With nothing refused the text is returned untouched, its own line ends included; otherwise
    // the lines are joined anew with CR LF.
    return unsavable_.isEmpty() ? listText : lines.join(QStringLiteral("\r\n"));
}

ScheduleDownload::Step ScheduleDownload::keepEarlierFile(const QString &name)
{
    Step step;
    step.result = Result::Missing;
    const QString earlier = QDir(serverFolder_).filePath(name + QStringLiteral(".ini"));
    // Without an earlier file the result is still Missing, which lets the other schemes go on.
    if (!QFileInfo(earlier).isFile())
        return step;
    // The swap replaces the whole folder, so a file that is to survive it has to be copied into
    // the staging folder.
    if (!copyFileWhole(earlier, QDir(stagingFolder_).filePath(name + QStringLiteral(".ini")), &step.error)) {
        step.result = Result::WriteFailed;
        return step;
    }
    step.keptEarlierFile = true;
    return step;
}

QString ScheduleDownload::storeCalendar(const std::optional<QString> &text, int status)
{
    // A server without a calendar says 404; any other failure keeps the copy there is.
    const QString answer = text ? *text : status == 404 ? QString() : kHttpError;
    QString error;
    if (storeCalendarAnswer(stagingFolder_, answer, codepage_, &error) == CalendarAnswer::WriteFailed)
        return error;
    const QString kept = QDir(serverFolder_).filePath(calendarFileName());
    // Only a failed request carries the earlier calendar over. After a 404 it is not copied, and
    // it goes away with the old folder.
    if (answer == kHttpError && QFile::exists(kept)
        && !copyFileWhole(kept, QDir(stagingFolder_).filePath(calendarFileName()), &error))
        return error;
    return QString();
}

// Two renames: "server" aside, the staging folder in its place. A kill between them leaves
// no "server" but the one put aside, which recoverServerFolder brings back at the next start.
bool ScheduleDownload::replaceServerFolder(QString *error)
{
    const QString replaced = replacedFolderOf(serverFolder_);
    // A folder left at this path could make the rename below fail. Whatever is here gets deleted,
    // so `recoverServerFolder` has to undo an interrupted swap before a download runs.
    QDir(replaced).removeRecursively();
    // On the first download there is nothing to put aside, and nothing to bring back if the second
    // rename fails.
    const bool hadFolder = QFileInfo::exists(serverFolder_);
    if (hadFolder && !QDir().rename(serverFolder_, replaced)) {
        *error = QStringLiteral("Не удалось заменить папку ") + serverFolder_;
        return false;
    }
    if (!QDir().rename(stagingFolder_, serverFolder_)) {
        // The new folder did not get its place, so the old one returns to its own.
        if (hadFolder)
            QDir().rename(replaced, serverFolder_);
        *error = QStringLiteral("Не удалось заменить папку ") + serverFolder_;
        return false;
    }
    // The old folder goes only once the new one is in place.
    QDir(replaced).removeRecursively();
    return true;
}

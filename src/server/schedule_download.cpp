#include "server/schedule_download.h"

#include "clock/calendar.h"
#include "files/text_file.h"
#include "schemes/scheme_list.h"
#include "server/calendar_download.h"
#include "server/http_downloader.h"
#include "server/server_paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

// The list itself is stored under its own name, so the writer only asks for a file name.
bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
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
    if (!isPlainFileName(name)) {
        *error = QStringLiteral("Недопустимое имя файла: ") + name;
        return false;
    }
    if (!isKnownCodepage(codepage)) {
        *error = unknownCodepageMessage(codepage);
        return false;
    }
    const QString path = QDir(folder).filePath(name + QStringLiteral(".ini"));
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

ScheduleDownload::ScheduleDownload(QString serverFolder, QString codepage, QString ip, QString httpPort,
                                   int totalMs, Fetch fetch)
    : serverFolder_(QDir::cleanPath(serverFolder)), stagingFolder_(stagingFolderOf(serverFolder_)),
      codepage_(std::move(codepage)), ip_(std::move(ip)), httpPort_(std::move(httpPort)), totalMs_(totalMs),
      fetch_(std::move(fetch))
{
}

ScheduleDownload::Step ScheduleDownload::downloadList(int withinMs)
{
    Step step;
    const std::optional<QString> fetched = fetch_(schemeListUrl(ip_, httpPort_), withinMs, nullptr);
    if (!fetched)
        return step;
    const QString text = withUnsavableNamesLeftOut(*fetched);
    step.result = storeDownloadedFile(stagingFolder_, kSchemeListName, text, codepage_, &step.error)
                      ? Result::Stored : Result::WriteFailed;
    return step;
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
    return unsavable_.isEmpty() ? listText : lines.join(QStringLiteral("\r\n"));
}

ScheduleDownload::Step ScheduleDownload::downloadScheme(const QString &name, int withinMs)
{
    Step step;
    if (!isPlainSchemeName(name)) {
        step.result = Result::Skipped;
        return step;
    }
    int status = 0;
    const std::optional<QString> text = fetch_(schemeUrl(ip_, httpPort_, name), withinMs, &status);
    if (!text && status == 404)
        return keepEarlierFile(name);
    if (!text)
        return step;
    step.result = storeDownloadedFile(stagingFolder_, name, *text, codepage_, &step.error)
                      ? Result::Stored : Result::WriteFailed;
    return step;
}

ScheduleDownload::Step ScheduleDownload::keepEarlierFile(const QString &name)
{
    Step step;
    step.result = Result::Missing;
    const QString earlier = QDir(serverFolder_).filePath(name + QStringLiteral(".ini"));
    if (!QFileInfo(earlier).isFile())
        return step;
    if (!copyFileWhole(earlier, QDir(stagingFolder_).filePath(name + QStringLiteral(".ini")), &step.error)) {
        step.result = Result::WriteFailed;
        return step;
    }
    step.keptEarlierFile = true;
    return step;
}

ScheduleDownload::Report ScheduleDownload::downloadAll()
{
    const QDeadlineTimer deadline(totalMs_);
    const auto remainingMs = [&deadline] { return int(qMax<qint64>(0, deadline.remainingTime())); };
    Report report;
    QDir(stagingFolder_).removeRecursively();
    if (!QDir().mkpath(stagingFolder_)) {
        report.list.result = Result::WriteFailed;
        report.list.error = QStringLiteral("Не удалось создать папку ") + stagingFolder_;
        report.errors.append(report.list.error);
        return report;
    }
    report.list = downloadList(remainingMs());
    report.skipped = unsavable_;
    report.refusals = refusals_;
    if (report.list.result == Result::WriteFailed)
        report.errors.append(report.list.error);
    if (report.list.result == Result::Stored) {
        const QString listPath = QDir(stagingFolder_).filePath(kSchemeListName + QStringLiteral(".ini"));
        const QStringList names =
            schemeNamesOfList(readTextLines(listPath, codepage_).value_or(QStringList()));
        for (const QString &name : names) {
            const Step step = downloadScheme(name, remainingMs());
            if (step.result == Result::Skipped) {
                report.skipped.append(name);
                continue;
            }
            report.names.append(name);
            if (step.result == Result::Missing)
                report.missing.append({name, step.keptEarlierFile});
            else if (step.result != Result::Stored)
                report.failed.append(name);
            if (step.result == Result::WriteFailed)
                report.errors.append(step.error);
        }
        if (report.failed.isEmpty()) {
            // Last, the optional calendar: told with the schemes when it cannot be stored.
            const QString calendarError = downloadCalendar(remainingMs());
            if (!calendarError.isEmpty())
                report.errors.append(calendarError);
            QString error;
            report.replaced = replaceServerFolder(&error);
            if (!report.replaced)
                report.errors.append(error);
        }
    }
    QDir(stagingFolder_).removeRecursively();
    return report;
}

QString ScheduleDownload::downloadCalendar(int withinMs)
{
    int status = 0;
    const std::optional<QString> text = fetch_(calendarUrl(ip_, httpPort_), withinMs, &status);
    // A server without a calendar says 404; any other failure keeps the copy there is.
    const QString answer = text ? *text : status == 404 ? QString() : kHttpError;
    QString error;
    if (storeCalendarAnswer(stagingFolder_, answer, codepage_, &error) == CalendarAnswer::WriteFailed)
        return error;
    const QString kept = QDir(serverFolder_).filePath(calendarFileName());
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
    QDir(replaced).removeRecursively();
    const bool hadFolder = QFileInfo::exists(serverFolder_);
    if (hadFolder && !QDir().rename(serverFolder_, replaced)) {
        *error = QStringLiteral("Не удалось заменить папку ") + serverFolder_;
        return false;
    }
    if (!QDir().rename(stagingFolder_, serverFolder_)) {
        if (hadFolder)
            QDir().rename(replaced, serverFolder_);
        *error = QStringLiteral("Не удалось заменить папку ") + serverFolder_;
        return false;
    }
    QDir(replaced).removeRecursively();
    return true;
}

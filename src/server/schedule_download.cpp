#include "server/schedule_download.h"

#include "editor/scheme_list.h"
#include "platform/text_file.h"
#include "server/calendar_download.h"
#include "server/http_downloader.h"
#include "server/server_paths.h"

#include <QDir>

#include <utility>

namespace {

const QString kListName = QStringLiteral("spisok");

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

bool SaveWeb(const QString &folder, const QString &name, const QString &text,
             const QString &codepage, QString *error)
{
    if (!isPlainFileName(name)) {
        *error = QStringLiteral("Недопустимое имя файла: ") + name;
        return false;
    }
    const QString path = QDir(folder).filePath(name + QStringLiteral(".ini"));
    return writeFileWhole(path, encodeText(text + QStringLiteral("\r\n"), codepage), error);
}

ScheduleDownload::ScheduleDownload(QString serverFolder, QString codepage, QString ip,
                                   QString portHttp, Fetch fetch)
    : serverFolder_(std::move(serverFolder)), codepage_(std::move(codepage)), ip_(std::move(ip)),
      portHttp_(std::move(portHttp)), fetch_(std::move(fetch))
{
}

ScheduleDownload::Step ScheduleDownload::downloadList()
{
    Step step;
    const QString text = fetch_(urlSpisok(ip_, portHttp_));
    if (text == kHttpError)
        return step;
    QDir().mkpath(serverFolder_);
    step.result = SaveWeb(serverFolder_, kListName, text, codepage_, &step.error)
                      ? Result::Stored : Result::WriteFailed;
    return step;
}

ScheduleDownload::Step ScheduleDownload::downloadScheme(const QString &name)
{
    Step step;
    if (!isPlainSchemeName(name)) {
        step.result = Result::Skipped;
        return step;
    }
    const QString text = fetch_(urlShema(ip_, portHttp_, name));
    if (text == kHttpError)
        return step;
    step.result = SaveWeb(serverFolder_, name, text, codepage_, &step.error)
                      ? Result::Stored : Result::WriteFailed;
    return step;
}

ScheduleDownload::Report ScheduleDownload::downloadAll()
{
    Report report;
    report.list = downloadList();
    if (report.list.result != Result::Stored)
        return report;
    const QString listPath = QDir(serverFolder_).filePath(kListName + QStringLiteral(".ini"));
    const QStringList names = schemeNamesOfList(readTextLines(listPath, codepage_).value_or(QStringList()));
    for (const QString &name : names) {
        const Step step = downloadScheme(name);
        if (step.result == Result::Skipped) {
            report.skipped.append(name);
            continue;
        }
        report.names.append(name);
        if (step.result != Result::Stored)
            report.failed.append(name);
        if (step.result == Result::WriteFailed)
            report.errors.append(step.error);
    }
    // Last, the optional calendar: told with the schemes when it cannot be stored.
    QString calendarError;
    if (storeCalendarAnswer(serverFolder_, fetch_(urlCalendar(ip_, portHttp_)), codepage_, &calendarError)
        == CalendarAnswer::WriteFailed)
        report.errors.append(calendarError);
    return report;
}

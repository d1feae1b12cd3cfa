/*
 * Builds the address of a GET whose query carries this PC's state, and sends it through the shared
 * server client. One report is kept between sends: noteBell() stores the latest bell in it, and
 * send() fills in the rest and sends it. A bell must therefore be noted before the send that is to
 * tell of it, and later sends repeat it until another replaces it.
 */
#include "server/pc_report.h"

#include "server/server_client.h"
#include "server/server_paths.h"

#include <QSysInfo>
#include <QUrlQuery>

namespace {

// Writes neither a zone nor milliseconds.
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
// The server refuses longer texts.
constexpr qsizetype kMostHostName = 64;
constexpr qsizetype kMostVersion = 32;
constexpr qsizetype kMostEvent = 64;

} // namespace

QString pcReportAddress(const QString &serverAddress, const QString &httpPort, const PcReport &report)
{
    QStringList next;
    for (const QDateTime &time : report.nextBells.mid(0, 2))
        next << time.toString(kTimeFormat);
    QUrlQuery query;
    // The cut counts UTF-16 units before encoding: 64 Cyrillic letters pass whole and take 384
    // characters in the address.
    query.addQueryItem(QStringLiteral("host"), report.hostName.left(kMostHostName));
    query.addQueryItem(QStringLiteral("version"), report.version.left(kMostVersion));
    query.addQueryItem(QStringLiteral("offset"), QString::number(report.clockOffsetMs));
    // Without a valid due time all three bell fields are left out.
    if (report.bellDue.isValid()) {
        query.addQueryItem(QStringLiteral("event"), report.bellEvent.left(kMostEvent));
        query.addQueryItem(QStringLiteral("due"), report.bellDue.toString(kTimeFormat));
        // A bell 40 ms early is told as "0"; "-" keeps one that was not heard apart from one on
        // time.
        query.addQueryItem(QStringLiteral("late"), report.heard ? QString::number(qMax<qint64>(0, report.lateMs))
                                                                : QStringLiteral("-"));
    }
    if (!next.isEmpty())
        query.addQueryItem(QStringLiteral("next"), next.join(QLatin1Char(',')));
    // The address checked as every address of the server is: a port text that is more than a
    // port sends the report nowhere.
    QUrl url(serverUrl(serverAddress, httpPort, QStringLiteral("/report")));
    if (url.isEmpty())
        return QString();
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

bool isPcReportAddress(const QString &url)
{
    // Compares the path alone, so the query does not matter; DownloadLog relies on this to skip
    // reports.
    return QUrl(url).path() == QLatin1String("/report");
}

QString programVersion()
{
    return QStringLiteral(UROKOMER_VERSION);
}

PcReporter::PcReporter(ServerClient &server, QObject *parent)
    : QObject(parent), server_(server)
{
    report_.version = programVersion();
}

void PcReporter::noteBell(const QString &event, const QDateTime &due, bool heard, qint64 lateMs)
{
    report_.bellEvent = event;
    report_.bellDue = due;
    report_.heard = heard;
    report_.lateMs = lateMs;
}

void PcReporter::send(const QString &serverAddress, const QList<QDateTime> &nextBells, qint64 clockOffsetMs)
{
    report_.hostName = QSysInfo::machineHostName();
    if (report_.hostName.isEmpty())
        report_.hostName = QStringLiteral("localhost");
    report_.clockOffsetMs = clockOffsetMs;
    report_.nextBells = nextBells;
    const QString address = pcReportAddress(serverAddress, server_.httpPort(), report_);
    if (address.isEmpty())
        return; // the server has not greeted this PC yet, or gave no port to send to
    // The answer is dropped, so a failed report is not repeated from here.
    server_.get(address, this, [](const QString &) {});
}

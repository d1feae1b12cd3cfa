#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class ServerClient;

// What this PC tells the school server after each bell and each download, so that the
// school's admin sees every PC on the server's status page.
struct PcReport final {
    QString hostName;
    QString version;             // of the program
    qint64 clockOffsetMs = 0;    // this PC's clock ahead (+) or behind (-) the school's time
    QString bellEvent;           // the last bell, "" before the first
    QDateTime bellDue;
    bool heard = false;          // the last bell sounded, `lateMs` after it was due
    qint64 lateMs = 0;
    QList<QDateTime> nextBells;  // the next bells that will ring today, at most two
};

// The request that carries `report`: "http://<server>:<port>/report?host=...&version=...
// &offset=...&event=...&due=...&late=...&next=...", the texts cut to the server's bounds; ""
// when the address or port is not one (see serverUrl).
QString pcReportAddress(const QString &serverAddress, const QString &httpPort, const PcReport &report);

// True for the address of a report: not a download, and not logged as one.
bool isPcReportAddress(const QString &url);

// The program's version, as it is reported.
QString programVersion();

// Sends the reports through the program's one queue of requests. A report that waits there
// is replaced by a newer one, so a slow server is sent only the latest; the answer is not
// used (a server without a status page, a plain web server, answers 404 and loses nothing).
class PcReporter final : public QObject {
    Q_OBJECT
public:
    explicit PcReporter(ServerClient &server, QObject *parent = nullptr);

    // A bell has rung: the next report names it.
    void noteBell(const QString &event, const QDateTime &due, bool heard, qint64 lateMs);
    // Sends the report to `serverAddress` on the HTTP port the server gave, once it gave one;
    // `clockOffsetMs` is this PC's clock ahead (+) or behind (-) the school's time.
    void send(const QString &serverAddress, const QList<QDateTime> &nextBells, qint64 clockOffsetMs = 0);

private:
    ServerClient &server_;
    PcReport report_;
};

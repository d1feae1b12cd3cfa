#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <map>
#include <mutex>
#include <optional>

// The last report of each school PC: what its bell clock told the server after its last bell
// or download. A PC is known by its address; what it says of itself is bounded in size and
// shown escaped, and how often one address may report is bounded too.
struct PcReport final {
    QString address;              // the PC's IP address, as the server saw it
    QString hostName;             // as the PC calls itself
    QString version;              // of the program
    qint64 clockOffsetMs = 0;     // the PC's clock ahead (+) or behind (-) the school's time
    QString bellEvent;            // the last bell: what it announced, "" before the first
    QDateTime bellDue;            //   when it was due (the PC's local time)
    std::optional<qint64> lateMs; //   how late it was heard; nothing when it was not heard
    QList<QDateTime> nextBells;   // the next boundaries of the PC's day, at most two
    QDateTime seen;               // when the server took the report
};

// What the wire carries: the query of "GET /report?...", each field once:
//   host, version  text
//   offset         whole milliseconds, may be negative
//   event          the last bell's event, "" before the first bell
//   due            the last bell's time, "yyyy-MM-ddTHH:mm:ss"
//   late           whole milliseconds, or "-" for a bell that was not heard
//   next           up to two such times, comma-separated
// A field out of its bounds (a text longer than its limit or holding a control character, a
// number out of range, a time that does not parse, an unknown or repeated field) refuses the
// whole report, named in `error`.
std::optional<PcReport> parsePcReport(const QByteArray &query, QString *error);

// The bounds of the reports the server keeps.
struct PcReportLimits final {
    qsizetype mostPcs = 1000;          // the PC silent longest gives way to a new one
    qsizetype mostQueryBytes = 2048;   // a longer report is refused
    int burst = 6;                     // reports one address may send at once
    int refillSeconds = 10;            // and one more every this many seconds
};

// The last reports, safe to use from every thread of the server.
class PcReports final {
public:
    enum class Outcome { Stored, Malformed, TooLarge, TooOften };

    explicit PcReports(PcReportLimits limits = {}) : limits_(limits) {}

    // Takes a report from `address` at `now`; `error` says why one was refused as malformed.
    Outcome take(const QString &address, const QByteArray &query, const QDateTime &now, QString *error);
    // Every PC's last report, ordered by host name, then address.
    QList<PcReport> all() const;

    // The reports as the state file holds them, and back; a file that does not read gives
    // nothing and `error` says why.
    QByteArray saved() const;
    bool restore(const QByteArray &bytes, QString *error);

private:
    struct Entry final {
        PcReport report;
        double tokens = 0;
        QDateTime counted; // when the tokens were last refilled
    };
    void makeRoom();

    const PcReportLimits limits_;
    mutable std::mutex mutex_;
    std::map<QString, Entry> entries_;
};

// How a PC stands at `now` by its last report.
enum class PcMark {
    Fine,
    NotHeard,      // its last bell was not heard
    Missed,        // a boundary it named has passed without a report since
    SilentTwo,     // two boundaries it named have passed without a report since
};
// A boundary counts as passed this long after its minute, time for the bell and its report.
inline constexpr qint64 kReportGraceSeconds = 120;
PcMark markOf(const PcReport &report, const QDateTime &now);

// The status page: every PC's last report as an HTML table, everything that came from a PC
// escaped; the page reloads itself every `refreshSeconds` (a meta refresh, no script).
QByteArray statusPage(const QList<PcReport> &reports, const QDateTime &now, int refreshSeconds);

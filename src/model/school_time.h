#pragma once

#include "clock/school_clock.h"
#include "server/server_client.h"
#include "server/server_time.h"

#include <QObject>
#include <QTimer>

#include <vector>

class BellSource;
class ReportOnce;
class Settings;

// School time: in server mode every computer of the school rings by the school server's
// clock, unless the setting keeps it on its own (local mode always does). At every download
// (when the server gives its HTTP port) and every few minutes, a handful of exchanges of
// "GET /time" go through the program's one queue of requests; the one with the shortest round
// trip gives the offset the school clock adds to this computer's clock. A server without
// "/time" gives it by the "Date" header of its answers, to within a second, and such an
// estimate moves the clock only when it is off by more than that. An offset over 12 hours is
// refused with a message, and the clock stays as it was. The offset is logged when it moved by
// more than 20 ms since it was last logged.
//
// A change of the offset is a jump of the school clock, and the bell clock's tick takes it as
// it takes a jump of the computer's clock (`moved` tells it to align its tick again).
class SchoolTime final : public QObject {
    Q_OBJECT
public:
    struct Parts final {
        ServerClient &server;
        SchoolClock &clock;
        const BellSource &source;
        const Settings &settings;
        ReportOnce &problems;
    };

    static constexpr int kExchanges = 5;
    static constexpr int kEveryMs = 5 * 60 * 1000;
    static constexpr qint64 kLoggedChangeMs = 20;

    explicit SchoolTime(const Parts &parts, QObject *parent = nullptr);

    // Whether the school clock follows the server: server mode, and the setting allows it.
    bool isFollowing() const;
    // Starts the exchanges now, when following and the server has given its HTTP port; a
    // round under way begins anew.
    void measure();
    void setIntervalMs(int ms) { every_.setInterval(ms); }

    // The message of an offset that is refused.
    static QString refusedMessage(qint64 offsetMs);

signals:
    // The school clock moved (its offset changed).
    void moved();

private:
    // Server mode or the setting changed: follow the server, or go back to this computer's clock.
    void follow();
    void exchangeNext();
    void exchanged(const ServerClient::TimedAnswer &timed);
    void finish();
    void apply(const OffsetEstimate &estimate, bool fromDateHeader);
    void setOffset(qint64 offsetMs);

    Parts parts_;
    QTimer every_;
    int left_ = 0;                               // exchanges still to make in this round
    std::vector<TimeExchange> exchanges_;        // by the server's "/time"
    std::vector<TimeExchange> dateExchanges_;    // by the "Date" header of answers without it
    qint64 loggedMs_ = 0;
};

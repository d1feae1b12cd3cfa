#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The school server's clock as this computer sees it: a handful of exchanges of "GET /time",
// and from them the offset of the server's clock to this computer's (server minus local).

// One exchange, in milliseconds since the epoch: when the request went out and when its answer
// came by this computer's clock, and the server's clock in its answer.
struct TimeExchange final {
    qint64 sentMs = 0;
    qint64 serverMs = 0;
    qint64 receivedMs = 0;
};

struct OffsetEstimate final {
    qint64 offsetMs = 0;    // add to this computer's clock for the server's
    qint64 roundTripMs = 0; // of the exchange it came from
};

// The exchange with the shortest round trip wins: its answer waited least on the way, so the
// server read its clock closest to the middle of the round trip, and the offset is
// server + round trip / 2 - received. An exchange whose answer came before its request (the
// local clock was set back meanwhile) tells nothing and is left out. Nothing when none is left.
std::optional<OffsetEstimate> estimateOffset(const std::vector<TimeExchange> &exchanges);

// An offset larger than this (either way) is refused: a server whose clock is half a day
// off, or a computer whose clock is, needs its clock set, not followed.
constexpr qint64 kMaxServerOffsetMs = 12LL * 3600 * 1000;
bool isAcceptableOffset(qint64 offsetMs);

// The server's clock in the body of its "/time" answer: whole milliseconds since the epoch
// ("1766678400123", the reference server) or seconds with their fraction ("1766678400.123",
// nginx's $msec); white space around it is allowed. Nothing for any other body.
std::optional<qint64> serverMsecsOfBody(const QString &body);

// The server's clock from an HTTP "Date" header ("Fri, 25 Dec 2026 16:00:00 GMT"), for a
// server without "/time". The header counts whole seconds, so the middle of its second is
// taken: an offset from it is good to within half a second plus half the round trip.
std::optional<qint64> serverMsecsOfDateHeader(const QByteArray &value);
constexpr qint64 kDateHeaderPrecisionMs = 1000;

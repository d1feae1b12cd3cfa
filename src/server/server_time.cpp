#include "server/server_time.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

std::optional<OffsetEstimate> estimateOffset(const std::vector<TimeExchange> &exchanges)
{
    std::optional<OffsetEstimate> best;
    for (const TimeExchange &exchange : exchanges) {
        const qint64 roundTrip = exchange.receivedMs - exchange.sentMs;
        if (roundTrip < 0 || (best && roundTrip >= best->roundTripMs))
            continue;
        best = OffsetEstimate{exchange.serverMs + roundTrip / 2 - exchange.receivedMs, roundTrip};
    }
    return best;
}

bool isAcceptableOffset(qint64 offsetMs)
{
    return offsetMs >= -kMaxServerOffsetMs && offsetMs <= kMaxServerOffsetMs;
}

std::optional<qint64> serverMsecsOfBody(const QString &body)
{
    // Up to 15 digits of milliseconds reach the year 33658; more is not a clock.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,15})(?:\\.(\\d{1,3}))?\\s*$"));
    const QRegularExpressionMatch match = form.match(body);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 whole = match.captured(1).toLongLong();
    if (!match.hasCaptured(2))
        return whole;
    if (match.captured(1).size() > 12)
        return std::nullopt;
    const QString fraction = match.captured(2).leftJustified(3, QLatin1Char('0'));
    return whole * 1000 + fraction.toLongLong();
}

std::optional<qint64> serverMsecsOfDateHeader(const QByteArray &value)
{
    QDateTime date = QLocale::c().toDateTime(QString::fromLatin1(value).trimmed(),
                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!date.isValid())
        return std::nullopt;
    date.setTimeZone(QTimeZone::utc());
    return date.toMSecsSinceEpoch() + kDateHeaderPrecisionMs / 2;
}

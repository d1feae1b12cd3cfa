#include "server/ip_address.h"

#include <QStringList>

namespace {

// One part of the address: decimal digits only, value 0..255 (leading zeros allowed).
bool isAddressPart(const QString &part)
{
    if (part.isEmpty())
        return false;
    int value = 0;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
        if (value > 255)
            return false;
    }
    return true;
}

} // namespace

bool IpRes(const QString &s0)
{
    const QStringList parts = s0.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts)
        if (!isAddressPart(part))
            return false;
    return true;
}

#include "server/ip_address.h"

#include <QStringList>

namespace {

// One part of the address: a decimal number 0..255 written without leading zeros. The network
// layer reads a part with a leading zero as octal ("010" is 8) or not as an address at all
// ("0008", "009"), so such a text would reach another server than the one the user meant.
bool isAddressPart(const QString &part)
{
    if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(QLatin1Char('0'))))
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

bool isIpv4Address(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts)
        if (!isAddressPart(part))
            return false;
    return true;
}

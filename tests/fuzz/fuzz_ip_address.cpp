// The server address check on any text.

#include "fuzz_input.h"

#include "server/ip_address.h"

#include <QHostAddress>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    // Whatever passes must be an address the network layer takes.
    if (isIpv4Address(text) && QHostAddress(text).protocol() != QAbstractSocket::IPv4Protocol)
        __builtin_trap();
    return 0;
}

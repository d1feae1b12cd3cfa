#pragma once

#include <QString>

// True when `text` is a dotted IPv4 address: exactly four parts separated by three dots, each a
// decimal number from 0 to 255 without leading zeros. Empty parts, signs, spaces and other
// characters fail.
bool isIpv4Address(const QString &text);

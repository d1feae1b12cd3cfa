#pragma once

// The bytes a fuzzer hands in, as the program's readers see them.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

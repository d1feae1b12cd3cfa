// An HTTP answer's Content-Type and body: the first line is the header value, the rest the body.

#include "fuzz_input.h"

#include "server/http_downloader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const qsizetype end = bytes.indexOf('\n');
    const QByteArray contentType = end < 0 ? bytes : bytes.left(end);
    const QByteArray body = end < 0 ? QByteArray() : bytes.mid(end + 1);
    charsetOfContentType(contentType);
    httpBodyText(contentType, body);
    return 0;
}

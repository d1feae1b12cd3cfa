// The server's answer on the TCP link, whole and cut into pieces.

#include "fuzz_input.h"

#include "server/server_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    parseServerAnswer(bytes);
    ServerAnswerAccumulator answer(1000);
    // The first byte decides where the pieces are cut.
    const qsizetype piece = bytes.isEmpty() ? 1 : 1 + uint8_t(bytes.at(0)) % 16;
    qint64 now = 0;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        answer.append(bytes.mid(at, piece), now);
        answer.take(now);
        now += 300;
    }
    answer.take(now + 5000);
    return 0;
}

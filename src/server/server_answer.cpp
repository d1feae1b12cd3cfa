/*
 * Cuts the server's greeting answer into its fields and gathers it from the pieces the network
 * delivers. The caller feeds `append` and polls `take`, which hands the buffer to
 * `parseServerAnswer` once it is complete or overdue and then empties it.
 */
#include "server/server_answer.h"

namespace {

const QByteArray kPrefix = QByteArrayLiteral("conec");

} // namespace

std::optional<ServerAnswer> parseServerAnswer(const QByteArray &bytes)
{
    if (!bytes.startsWith(kPrefix))
        return std::nullopt;
    QByteArray rest = bytes.mid(kPrefix.size());
    QByteArray fields[kServerAnswerFields];
    for (QByteArray &field : fields) {
        // "conec$8080$" gives an empty `fields[0]` and "8080" in `fields[1]`, the port.
        const qsizetype end = rest.indexOf('$');
        if (end < 0)
            break; // this field and every later one stay empty
        field = rest.left(end);
        rest.remove(0, end + 1);
    }
    ServerAnswer answer;
    answer.httpPort = QString::fromUtf8(fields[1]);
    answer.httpLogin = QString::fromUtf8(fields[8]);
    answer.httpPassword = QString::fromUtf8(fields[9]);
    return answer;
}

void ServerAnswerAccumulator::append(const QByteArray &bytes, qint64 nowMs)
{
    if (bytes.isEmpty())
        return;
    // Later pieces do not move the deadline.
    if (buffer_.isEmpty())
        firstByteMs_ = nowMs;
    buffer_.append(bytes);
    dropWhatCannotBeAnAnswer();
}

void ServerAnswerAccumulator::dropWhatCannotBeAnAnswer()
{
    // Only the bytes present are compared: "con" is kept as a possible beginning, "cox" is
    // dropped.
    const qsizetype n = qMin(buffer_.size(), kPrefix.size());
    if (buffer_.left(n) != kPrefix.left(n) || (buffer_.size() > kLongestServerAnswer && !isComplete()))
        clear();
}

bool ServerAnswerAccumulator::isComplete() const
{
    return buffer_.startsWith(kPrefix) && buffer_.count('$') >= kServerAnswerFields;
}

std::optional<ServerAnswer> ServerAnswerAccumulator::take(qint64 nowMs)
{
    if (buffer_.isEmpty())
        return std::nullopt;
    // An overdue answer is taken with its missing fields empty.
    const bool due = nowMs - firstByteMs_ >= deadlineMs_;
    if (!isComplete() && !due)
        return std::nullopt;
    std::optional<ServerAnswer> answer = parseServerAnswer(buffer_);
    clear();
    return answer;
}

void ServerAnswerAccumulator::clear()
{
    buffer_.clear();
    firstByteMs_ = 0;
}

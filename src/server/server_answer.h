#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The school server's answer to the greeting on the TCP link: "conec" followed by eleven
// fields, each ended by "$". Field 2 is the HTTP port, field 9 the HTTP user name, field 10
// the password; the other fields are not used. Anything after the eleventh "$" is ignored.
struct ServerAnswer final {
    QString httpPort;
    QString httpLogin;
    QString httpPassword;
};

constexpr int kServerAnswerFields = 11;
// The longest answer taken: eleven fields of which only the port and the credentials hold
// anything need far less. Longer input is dropped as no answer.
constexpr qsizetype kLongestServerAnswer = 4096;

// The answer in `bytes`, or nothing when they do not begin with "conec". Fields that are
// missing (fewer than eleven "$") read as empty. The bytes are read as UTF-8, which is plain
// ASCII for every answer a server is meant to send.
std::optional<ServerAnswer> parseServerAnswer(const QByteArray &bytes);

// Collects the bytes of the answer as they arrive, since the network may cut it into pieces.
// The answer is taken once it holds its eleven fields, or, when the deadline (counted from the
// first byte of the answer) has passed, as far as it has arrived. Bytes that cannot be the
// start of an answer are dropped as soon as that is clear, and so is an answer that grows past
// kLongestServerAnswer without its eleven fields. Times are in milliseconds on any
// steady clock the caller chooses.
class ServerAnswerAccumulator final {
public:
    explicit ServerAnswerAccumulator(qint64 deadlineMs = 1000) : deadlineMs_(deadlineMs) {}

    void append(const QByteArray &bytes, qint64 nowMs);
    // The answer when it is complete or due; the collected bytes are then cleared.
    std::optional<ServerAnswer> take(qint64 nowMs);
    // True once the bytes hold "conec" and eleven "$".
    bool isComplete() const;
    void clear();

    const QByteArray &pending() const { return buffer_; }

private:
    void dropWhatCannotBeAnAnswer();

    qint64 deadlineMs_;
    QByteArray buffer_;
    qint64 firstByteMs_ = 0;
};

#pragma once

#include "server/server_answer.h"

#include <QElapsedTimer>
#include <QString>
#include <QTcpSocket>

#include <optional>

// The TCP link to the school server: connect with a short time-out, send the greeting, and
// collect the server's answer that carries the HTTP port and credentials. Reads never wait:
// the caller polls (every 200 ms) and gets the answer once it is whole. The socket holds at
// most kLinkReadBufferBytes unread, so a server that floods the link is held back by TCP
// instead of filling the program's memory.
class ServerLink final {
public:
    enum class Connect {
        Connected,   // connected now (or already was)
        Unreachable, // no connection within the time-out; try again later
        BadPort,     // the port text is not a whole number from 0 to 65535 (see `error`)
    };

    explicit ServerLink(int answerDeadlineMs = 1000);

    // Connects to `host`:`portText` unless already connected, waiting at most `timeoutMs`.
    Connect connectTo(const QString &host, const QString &portText, int timeoutMs, QString *error);
    bool isConnected() const;
    // Writes `text` + CR LF (ASCII). When not connected, or the write fails, the link is
    // closed and the result is false.
    bool writeLine(const QByteArray &text);
    // The server's answer once it holds its eleven fields, or, a while after its first byte,
    // as far as it has come; nothing until then. Bytes that cannot start an answer are dropped.
    // Bytes that came before the server closed the link are still read.
    std::optional<ServerAnswer> takeAnswer();
    // Closes the link and drops whatever input is pending.
    void disconnectFromServer();

    // "conecZvon", the greeting the client sends as soon as the link is open.
    static QByteArray greeting() { return QByteArrayLiteral("conecZvon"); }

private:
    QTcpSocket socket_;
    ServerAnswerAccumulator answer_;
    QElapsedTimer clock_;
};

constexpr qint64 kLinkReadBufferBytes = 64 * 1024;

// The port of a port text: a whole number from 0 to 65535 in decimal digits, else nothing.
std::optional<quint16> portOfText(const QString &portText);

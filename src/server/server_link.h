#pragma once

#include "server/server_answer.h"

#include <QElapsedTimer>
#include <QString>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

// The TCP link to the school server: connect with a short time-out, send the greeting, and
// collect the server's answer that carries the HTTP port and credentials. Nothing waits: the
// connect ends with `connectEnded`, and the caller polls (every 200 ms) for the answer, which
// it gets once it is whole. The socket holds at
// most kLinkReadBufferBytes unread, so a server that floods the link is held back by TCP
// instead of filling the program's memory.
class ServerLink final : public QObject {
    Q_OBJECT
public:
    enum class Connect {
        Connected,   // connected (already, or once the connect has ended so)
        Connecting,  // under way: `connectEnded` tells how it ended
        Unreachable, // no connection within the time-out; try again later
        BadPort,     // the port text is not a whole number from 0 to 65535 (see `error`)
    };

    explicit ServerLink(int answerDeadlineMs = 1000, QObject *parent = nullptr);

    // Connects to `host`:`portText` unless already connected or connecting, giving up after
    // `timeoutMs`. Connected when it already is, BadPort (with `error`) at once, else
    // Connecting, and `connectEnded` follows.
    Connect connectTo(const QString &host, const QString &portText, int timeoutMs, QString *error);
    bool isConnected() const;
    bool isConnecting() const { return connecting_; }
    // Writes `text` + CR LF (ASCII). When not connected, or the write fails, the link is
    // closed and the result is false.
    bool writeLine(const QByteArray &text);
    // The server's answer once it holds its eleven fields, or, a while after its first byte,
    // as far as it has come; nothing until then. Bytes that cannot start an answer are dropped.
    // Bytes that came before the server closed the link are still read.
    std::optional<ServerAnswer> takeAnswer();
    // Closes the link (or ends a connect under way, which then tells nothing) and drops
    // whatever input is pending.
    void disconnectFromServer();

    // "conecZvon", the greeting the client sends as soon as the link is open.
    static QByteArray greeting() { return QByteArrayLiteral("conecZvon"); }

signals:
    // The connect asked for has ended: Connected or Unreachable (with the reason in `error`).
    void connectEnded(ServerLink::Connect outcome, const QString &error);

private:
    void endConnect(Connect outcome, const QString &error);

    QTcpSocket socket_;
    QTimer connectTimeout_;
    bool connecting_ = false;
    ServerAnswerAccumulator answer_;
    QElapsedTimer clock_;
};

constexpr qint64 kLinkReadBufferBytes = 64 * 1024;

// The port of a port text: a whole number from 0 to 65535 in decimal digits, else nothing.
std::optional<quint16> portOfText(const QString &portText);

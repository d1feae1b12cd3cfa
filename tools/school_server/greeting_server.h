#pragma once

#include "school_server/connection_gate.h"
#include "school_server/host_log.h"
#include "school_server/server_options.h"

#include <QByteArray>
#include <QSet>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

// The TCP side of the school server: a client sends the line "conecZvon" (ended by CR LF or
// LF) and gets the answer "conec" + eleven fields each ended by "$", field 2 the HTTP port,
// field 9 the user name and field 10 the password, the other fields empty. The connection
// stays open for the client to close (it may greet again); idle connections are closed after
// ten minutes (--idle-seconds), and a client that sends a long line without an end is cut
// off. What one client can make the server hold is bounded: its open connections (the same
// per-host and total bounds as the files), its unread input, the answers it has not read
// (past 64 KB it is cut off) and the log lines (three greetings, then one count at the end,
// and per minute the host's summary).
//
// Changes. A client that sends the line "watchZvon" is told "watching" (a line ended by CR LF)
// and from then on, whenever a served folder changes, the line "changed <folder>" (zvonok,
// raspisanie or menu). Nothing is sent to a client that has not asked, so the greeting
// exchange is the same as without it. A watching connection counts among the host's
// connections like any other and is closed after thirty minutes (--watch-idle-seconds)
// without a line from it; the client renews it by sending "watchZvon" again, which is
// answered "watching" again.
class GreetingServer final {
public:
    GreetingServer(const ServerOptions &options, quint16 httpPort, HostLog &log);

    bool listen(QString *error);
    quint16 port() const { return server_.serverPort(); }

    // The answer for `httpPort`, `user` and `password`.
    static QByteArray answer(quint16 httpPort, const QString &user, const QString &password);
    static QByteArray watchLine() { return QByteArrayLiteral("watchZvon"); }
    static QByteArray watchingLine() { return QByteArrayLiteral("watching"); }
    static QByteArray changedLine(const QByteArray &folder) { return "changed " + folder; }

    // Tells every watching client that `folder` has changed.
    void tellChanged(const QByteArray &folder);

private:
    void acceptConnections();
    void serve(QTcpSocket *socket);
    void startWatch(QTcpSocket *socket, const std::string &peer);
    void waitForFiles();
    void admit(QTcpSocket *socket);

    const ServerOptions &options_;
    QByteArray answer_;
    HostLog &log_;
    ConnectionGate gate_;
    QTcpServer server_; // listens; the connections are taken by accepting_
    QSocketNotifier *accepting_ = nullptr;
    QTimer acceptAgain_;
    QSet<QTcpSocket *> watching_; // the connections that asked to be told of changes
    bool outOfFiles_ = false;     // said in the log; said again once a connection was taken
};

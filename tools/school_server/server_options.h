#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// What the school server is told at start: from an INI file (--config) and command-line
// options, the options winning over the file.
struct ServerOptions final {
    QString folder;                           // the served folder
    QString listen = QStringLiteral("0.0.0.0");
    quint16 tcpPort = 7777;                   // the greeting (0: any free port)
    quint16 httpPort = 8080;                  // the files (0: any free port)
    quint16 webServerPort = 0;                // the files are served by another web server on
                                              // this port (0: by this server on httpPort)
    QString user;
    QString password;
    QString charset = QStringLiteral("windows-1251");
    QList<QPair<QHostAddress, int>> allow;    // subnets that may connect; empty: everyone
    int perHostConnections = 16;              // open connections one client address may hold, per port
    int connections = 512;                    // open connections in all, per port
    int headSeconds = 5;                      // the whole head of a request must come within it
    int idleSeconds = 10 * 60;                // a greeting connection without a line is closed after it
    int watchIdleSeconds = 30 * 60;           // so is a connection that watches for changes
    QString statusUser;                       // the admin's login to /status; none: no status page
    QString statusPassword;
    QString stateFolder;                      // where the PCs' last reports are kept; "": in memory only
    bool checkOnly = false;                   // --check-config: check, say so and exit
};

// The options of `arguments` (argv as QCoreApplication gives it), or nothing with the reason
// in `error`. `help` is set when only the usage or the version was asked for. Wrong values
// from the --config file are named with their line.
std::optional<ServerOptions> parseServerOptions(const QStringList &arguments, QString *error,
                                                QString *help);

// True when `address` may use the server under `options`.
bool isAllowed(const ServerOptions &options, const QHostAddress &address);

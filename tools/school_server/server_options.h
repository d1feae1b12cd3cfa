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
};

// The options of `arguments` (argv as QCoreApplication gives it), or nothing with the reason
// in `error`. `help` is set when only the usage was asked for.
std::optional<ServerOptions> parseServerOptions(const QStringList &arguments, QString *error,
                                                QString *help);

// True when `address` may use the server under `options`.
bool isAllowed(const ServerOptions &options, const QHostAddress &address);

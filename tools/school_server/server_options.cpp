#include "school_server/server_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

struct Source final {
    const QCommandLineParser &parser;
    const QSettings *config;

    // The option's text from the command line, else from the INI file, else `fallback`.
    QString text(const QString &name, const QString &fallback = QString()) const
    {
        if (parser.isSet(name))
            return parser.value(name);
        if (config && config->contains(name)) {
            // An unquoted value with commas reads as a list; take it back as one text.
            const QVariant value = config->value(name);
            return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                            : value.toString();
        }
        return fallback;
    }
    bool has(const QString &name) const { return parser.isSet(name) || (config && config->contains(name)); }
};

std::optional<quint16> portOf(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return std::nullopt;
    return quint16(value);
}

// Credentials travel in the greeting answer, which clients read as ASCII and cut at "$".
bool isAnswerSafe(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char('$'))
            return false;
    return true;
}

bool isCharsetName(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && !QStringLiteral("-_.:").contains(c))
            return false;
    return true;
}

bool readPorts(const Source &source, ServerOptions *options, QString *error)
{
    for (auto [name, port] : {std::pair{QStringLiteral("tcp-port"), &options->tcpPort},
                              std::pair{QStringLiteral("http-port"), &options->httpPort},
                              std::pair{QStringLiteral("web-server-port"), &options->webServerPort}}) {
        if (!source.has(name))
            continue;
        const std::optional<quint16> value = portOf(source.text(name));
        if (!value) {
            *error = QStringLiteral("--%1: not a port number from 0 to 65535").arg(name);
            return false;
        }
        *port = *value;
    }
    return true;
}

bool readAllow(const QString &text, ServerOptions *options, QString *error)
{
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(item.trimmed());
        if (subnet.first.isNull()) {
            *error = QStringLiteral("--allow: not a subnet: ") + item;
            return false;
        }
        options->allow.append(subnet);
    }
    return true;
}

// The INI reader takes ";" as the start of a comment wherever it stands outside double
// quotes, so "password=abc;def" would read as "abc". A ";" after a space is a comment, as in
// "folder=/srv/school   ; the folder"; one right after a character of the value is taken for
// part of it, and the file is refused rather than read as something else.
bool checkSemicolons(const QString &file, QString *error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return true; // the INI reader says what it can
    int number = 0;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        ++number;
        const qsizetype equals = line.indexOf('=');
        if (line.trimmed().startsWith(';') || line.trimmed().startsWith('#') || equals < 0)
            continue;
        bool quoted = false;
        for (qsizetype i = equals + 1; i < line.size(); ++i) {
            const char c = line.at(i);
            if (c == '"')
                quoted = !quoted;
            if (c != ';' || quoted)
                continue;
            if (i > equals + 1 && line.at(i - 1) != ' ' && line.at(i - 1) != '\t') {
                *error = QStringLiteral("--config: line %1: \";\" inside the value of %2; put the value in "
                                        "double quotes, or a space before a comment")
                             .arg(number).arg(QString::fromUtf8(line.left(equals).trimmed()));
                return false;
            }
            break; // the rest of the line is a comment
        }
    }
    return true;
}

bool checkOptions(const ServerOptions &options, QString *error)
{
    if (options.folder.isEmpty() || !QFileInfo(options.folder).isDir()) {
        *error = QStringLiteral("--folder: no such folder: ") + options.folder;
        return false;
    }
    if (QHostAddress(options.listen).isNull()) {
        *error = QStringLiteral("--listen: not an IP address: ") + options.listen;
        return false;
    }
    if (!isAnswerSafe(options.user) || options.user.contains(QLatin1Char(':'))
        || !isAnswerSafe(options.password)) {
        *error = QStringLiteral("--user and --password may hold printable ASCII characters "
                                "except \"$\" (and \":\" in the user name)");
        return false;
    }
    if (!isCharsetName(options.charset)) {
        *error = QStringLiteral("--charset: not a character set name: ") + options.charset;
        return false;
    }
    return true;
}

void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Reference school server for the bell clock: answers the greeting on the TCP port with "
        "the HTTP port and credentials, and serves the bell schemes, timetables, room list and "
        "menu pages of one folder over HTTP with Basic authentication."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("config"), QStringLiteral("INI file with any of the options below (section [server])."), QStringLiteral("file")},
        {QStringLiteral("folder"), QStringLiteral("Folder with zvonok/, raspisanie/ and menu/."), QStringLiteral("folder")},
        {QStringLiteral("listen"), QStringLiteral("Address to listen on (default 0.0.0.0)."), QStringLiteral("address")},
        {QStringLiteral("tcp-port"), QStringLiteral("Port of the greeting (default 7777, 0 = any free port)."), QStringLiteral("port")},
        {QStringLiteral("http-port"), QStringLiteral("Port of the files (default 8080, 0 = any free port)."), QStringLiteral("port")},
        {QStringLiteral("web-server-port"), QStringLiteral("The files are served by another web server on this port: only the greeting is answered, naming that port."), QStringLiteral("port")},
        {QStringLiteral("user"), QStringLiteral("HTTP user name."), QStringLiteral("name")},
        {QStringLiteral("password"), QStringLiteral("HTTP password (better kept in the --config file)."), QStringLiteral("password")},
        {QStringLiteral("charset"), QStringLiteral("Code page of the served files (default windows-1251)."), QStringLiteral("name")},
        {QStringLiteral("allow"), QStringLiteral("Comma-separated subnets that may connect, e.g. 192.168.1.0/24 (default: everyone)."), QStringLiteral("subnets")},
    });
}

} // namespace

std::optional<ServerOptions> parseServerOptions(const QStringList &arguments, QString *error, QString *help)
{
    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        *help = parser.helpText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().constFirst();
        return std::nullopt;
    }

    std::optional<QSettings> config;
    QString configFolder = QDir::currentPath();
    if (parser.isSet(QStringLiteral("config"))) {
        const QString file = parser.value(QStringLiteral("config"));
        if (!QFileInfo(file).isFile()) {
            *error = QStringLiteral("--config: no such file: ") + file;
            return std::nullopt;
        }
        if (!checkSemicolons(file, error))
            return std::nullopt;
        config.emplace(file, QSettings::IniFormat);
        config->beginGroup(QStringLiteral("server"));
        configFolder = QFileInfo(file).absolutePath();
    }
    const Source source{parser, config ? &*config : nullptr};

    ServerOptions options;
    options.folder = source.text(QStringLiteral("folder"));
    if (!parser.isSet(QStringLiteral("folder")) && !options.folder.isEmpty())
        options.folder = QDir(configFolder).absoluteFilePath(options.folder); // relative to the INI file
    options.listen = source.text(QStringLiteral("listen"), options.listen);
    options.user = source.text(QStringLiteral("user"));
    options.password = source.text(QStringLiteral("password"));
    options.charset = source.text(QStringLiteral("charset"), options.charset);
    if (!readPorts(source, &options, error) || !readAllow(source.text(QStringLiteral("allow")), &options, error)
        || !checkOptions(options, error))
        return std::nullopt;
    return options;
}

bool isAllowed(const ServerOptions &options, const QHostAddress &address)
{
    if (options.allow.isEmpty())
        return true;
    bool ok = false;
    const QHostAddress v4(address.toIPv4Address(&ok)); // an IPv4 peer seen through an IPv6 socket
    for (const auto &subnet : options.allow)
        if (address.isInSubnet(subnet) || (ok && v4.isInSubnet(subnet)))
            return true;
    return false;
}

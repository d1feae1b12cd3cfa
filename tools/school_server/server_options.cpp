/*
 * Turns the command line and an optional INI file into one checked ServerOptions, or into the text
 * of the first thing found wrong. parseServerOptions drives it: the INI file is scanned twice as
 * raw text before QSettings opens it, then a Source looks settings up with the command line ahead
 * of the file and the file ahead of the default. The read functions turn text into numbers and
 * subnets, and checkOptions runs last because it compares finished fields. A step that fails
 * writes `error` and ends the parse. isAllowed later applies the gathered subnets to a peer's
 * address.
 */
#include "school_server/server_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>

#include <algorithm>
#include <tuple>

namespace {

// Borrows the parser and the settings but keeps its own copy of the line numbers, so it must be
// built after readConfigLines has filled them and must not outlive the other two.
struct Source final {
    const QCommandLineParser &parser;
    // Null when no --config was given; otherwise already inside the [server] group, so names are
    // looked up without a prefix.
    const QSettings *config;
    QMap<QString, int> lines; // the line of each key of the config file's [server] section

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
    // True also for a setting given with empty text, so "tcp-port=" in the file is refused as a
    // number instead of quietly leaving the default.
    bool has(const QString &name) const { return parser.isSet(name) || (config && config->contains(name)); }
    // Where a wrong value of the option stands: "--name", or its line of the config file.
    QString where(const QString &name) const
    {
        if (parser.isSet(name) || !lines.contains(name))
            return QStringLiteral("--") + name;
        return QStringLiteral("--config: line %1: %2").arg(lines.value(name)).arg(name);
    }
};

// The names a config file may use. A new setting must be added here as well as in addOptions, or a
// file that holds it is refused; check-config and config are left out, so they work on the command
// line alone.
const QStringList &knownKeys()
{
    static const QStringList keys{
        QStringLiteral("folder"), QStringLiteral("listen"), QStringLiteral("tcp-port"),
        QStringLiteral("http-port"), QStringLiteral("web-server-port"), QStringLiteral("user"),
        QStringLiteral("password"), QStringLiteral("charset"), QStringLiteral("allow"),
        QStringLiteral("per-host-connections"), QStringLiteral("connections"), QStringLiteral("head-seconds"),
        QStringLiteral("idle-seconds"), QStringLiteral("watch-idle-seconds"),
        QStringLiteral("status-user"), QStringLiteral("status-password"), QStringLiteral("state-folder")};
    return keys;
}

// The keys of the [server] section with their line numbers; a line that is neither a
// section, a comment, nor a known key is named in `error`.
bool readConfigLines(const QString &file, QMap<QString, int> *lines, QString *error)
{
    QFile in(file);
    // parseServerOptions tests the QSettings status afterwards and reports a file that cannot be
    // read.
    if (!in.open(QIODevice::ReadOnly))
        return true; // the INI reader says what it can
    bool inServer = false;
    int number = 0;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine().trimmed();
        // Counted before any line is skipped, so blank lines and comments keep the number in step
        // with what an editor shows.
        ++number;
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // The match is exact. Lines under any other section, or before the first one, are
            // passed over without being checked.
            inServer = line == "[server]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        const QString key = QString::fromUtf8(line.left(equals).trimmed());
        if (!inServer)
            continue;
        // A line without "=" has equals at -1 and is refused here, though not until the section
        // test above has let lines outside [server] go by.
        if (equals < 0 || !knownKeys().contains(key)) {
            *error = QStringLiteral("--config: line %1: not a setting of the server: %2")
                         .arg(number).arg(QString::fromUtf8(line.left(80)));
            return false;
        }
        // When a key stands twice, the later line number replaces the earlier one.
        lines->insert(key, number);
    }
    return true;
}

// A whole number from `least` to `most`, or nothing.
std::optional<int> numberOf(const QString &text, int least, int most)
{
    // Both ends are included, and empty or non-numeric text gives nothing: with bounds 1 and 60,
    // "60" passes while "0", "61" and "5s" do not.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < least || value > most)
        return std::nullopt;
    return value;
}

// Parsed into a wider type first, so that 65536 is seen as too large rather than wrapping to 0 in
// the cast. A negative number fails in toUInt, and 0 is accepted because it asks for any free
// port.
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
    // Empty text passes, so the user name and the password may both be left out.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char('$'))
            return false;
    return true;
}

// Takes ASCII letters and digits plus "-", "_", "." and ":", as in "windows-1251". An empty name
// is refused, which happens when "charset=" is written without a value.
bool isCharsetName(const QString &text)
{
    if (text.isEmpty())
        return false;
    // isLetterOrNumber() is also true of Cyrillic and other letters, hence the test against 0x80
    // beside it.
    for (const QChar c : text)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && !QStringLiteral("-_.:").contains(c))
            return false;
    return true;
}

// Overwrites the fields whose setting was given and leaves the rest at their defaults. The braced
// list needs pairs of one type, so the three fields must share the same integer type.
bool readPorts(const Source &source, ServerOptions *options, QString *error)
{
    for (auto [name, port] : {std::pair{QStringLiteral("tcp-port"), &options->tcpPort},
                              std::pair{QStringLiteral("http-port"), &options->httpPort},
                              std::pair{QStringLiteral("web-server-port"), &options->webServerPort}}) {
        if (!source.has(name))
            continue;
        const std::optional<quint16> value = portOf(source.text(name));
        if (!value) {
            *error = source.where(name) + QStringLiteral(": not a port number from 0 to 65535");
            return false;
        }
        *port = *value;
    }
    return true;
}

// The bounds of what one host and all hosts together may hold.
bool readLimits(const Source &source, ServerOptions *options, QString *error)
{
    for (auto [name, value, least, most] :
         {std::tuple{QStringLiteral("per-host-connections"), &options->perHostConnections, 1, 4096},
          std::tuple{QStringLiteral("connections"), &options->connections, 1, 4096},
          std::tuple{QStringLiteral("head-seconds"), &options->headSeconds, 1, 60},
          std::tuple{QStringLiteral("idle-seconds"), &options->idleSeconds, 1, 24 * 3600},
          std::tuple{QStringLiteral("watch-idle-seconds"), &options->watchIdleSeconds, 1, 24 * 3600}}) {
        if (!source.has(name))
            continue;
        const std::optional<int> number = numberOf(source.text(name), least, most);
        if (!number) {
            *error = source.where(name) + QStringLiteral(": not a whole number from %1 to %2").arg(least).arg(most);
            return false;
        }
        *value = *number;
    }
    // Compared after the loop, when both numbers are final, so it also holds when one of them is a
    // default: 16 per host against 8 in all is refused.
    if (options->perHostConnections > options->connections) {
        *error = source.where(QStringLiteral("per-host-connections"))
            + QStringLiteral(": more than connections (%1)").arg(options->connections);
        return false;
    }
    return true;
}

bool readAllow(const Source &source, ServerOptions *options, QString *error)
{
    const QString text = source.text(QStringLiteral("allow"));
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(item.trimmed());
        if (subnet.first.isNull()) {
            *error = source.where(QStringLiteral("allow")) + QStringLiteral(": not a subnet: ") + item;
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
        // In "password=abc;def" the "=" is at 8 and the ";" at 12, right after "c", so the line is
        // refused. In double quotes the same text passes, because `quoted` is true when the ";" is
        // reached.
        for (qsizetype i = equals + 1; i < line.size(); ++i) {
            const char c = line.at(i);
            if (c == '"')
                quoted = !quoted;
            if (c != ';' || quoted)
                continue;
            // A ";" directly after "=" counts as a comment too, which leaves the value empty.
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

// The admin's login to the status page: both or neither, Basic credentials in printable
// ASCII, and never the PCs' own, which every PC that greets the server is given.
bool checkStatusLogin(const Source &source, const ServerOptions &options, QString *error)
{
    const QString where = source.where(QStringLiteral("status-password"));
    if (options.statusUser.isEmpty() != options.statusPassword.isEmpty()) {
        *error = where + QStringLiteral(": set both status-user and status-password, or neither");
        return false;
    }
    // Wider than isAnswerSafe in that "$" is allowed. The login may not hold ":" because Basic
    // authentication joins login and password with one and splits at the first.
    const auto printable = [](const QString &text) {
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7e; });
    };
    if (!printable(options.statusUser) || !printable(options.statusPassword)
        || options.statusUser.contains(QLatin1Char(':'))) {
        *error = where + QStringLiteral(": the status login and password may hold printable ASCII characters "
                                        "(and no \":\" in the login)");
        return false;
    }
    // Compared only when a status login is set; otherwise two empty passwords would count as equal
    // and a server without either would be refused.
    if (!options.statusUser.isEmpty() && options.statusPassword == options.password) {
        *error = where + QStringLiteral(": must differ from password: the PCs are given that one");
        return false;
    }
    // Empty means the reports stay in memory, so only a folder that was named has to exist.
    if (!options.stateFolder.isEmpty() && !QFileInfo(options.stateFolder).isDir()) {
        *error = source.where(QStringLiteral("state-folder")) + QStringLiteral(": no such folder: ") + options.stateFolder;
        return false;
    }
    return true;
}

// Needs the fields already filled in and resolved to their final paths. It stops at the first
// fault, so the order of the tests decides which one the user hears of.
bool checkOptions(const Source &source, const ServerOptions &options, QString *error)
{
    if (!checkStatusLogin(source, options, error))
        return false;
    if (options.folder.isEmpty() || !QFileInfo(options.folder).isDir()) {
        *error = source.where(QStringLiteral("folder")) + QStringLiteral(": no such folder: ") + options.folder;
        return false;
    }
    // QHostAddress parses literal addresses and looks nothing up, so a host name such as
    // "localhost" is refused.
    if (QHostAddress(options.listen).isNull()) {
        *error = source.where(QStringLiteral("listen")) + QStringLiteral(": not an IP address: ") + options.listen;
        return false;
    }
    for (const QString &name : {QStringLiteral("user"), QStringLiteral("password")}) {
        const QString value = name == QLatin1String("user") ? options.user : options.password;
        if (!isAnswerSafe(value) || (name == QLatin1String("user") && value.contains(QLatin1Char(':')))) {
            *error = source.where(name) + QStringLiteral(": the user name and password may hold printable ASCII "
                                                         "characters except \"$\" (and \":\" in the user name)");
            return false;
        }
    }
    if (!isCharsetName(options.charset)) {
        *error = source.where(QStringLiteral("charset")) + QStringLiteral(": not a character set name: ") + options.charset;
        return false;
    }
    return true;
}

// The defaults in these descriptions are only words: the parser is handed none, and the values in
// force are those ServerOptions starts with. A changed default must be edited in both places.
void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Reference school server for the bell clock: answers the greeting on the TCP port with "
        "the HTTP port and credentials, and serves the bell schemes, timetables, room list and "
        "menu pages of one folder over HTTP with Basic authentication."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("check-config"), QStringLiteral("Check the options and the --config file, say what is wrong and with which line, and exit without serving.")},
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
        {QStringLiteral("per-host-connections"), QStringLiteral("Open connections one client address may hold on each port (default 16); its newer ones are refused."), QStringLiteral("number")},
        {QStringLiteral("connections"), QStringLiteral("Open connections in all on each port (default 512); when reached, the busiest host's newest one makes room."), QStringLiteral("number")},
        {QStringLiteral("head-seconds"), QStringLiteral("Seconds within which the whole head of a request must come (default 5)."), QStringLiteral("seconds")},
        {QStringLiteral("idle-seconds"), QStringLiteral("Seconds without a line after which a greeting connection is closed (default 600)."), QStringLiteral("seconds")},
        {QStringLiteral("watch-idle-seconds"), QStringLiteral("Seconds without a line after which a connection that watches for changes is closed (default 1800; the programs renew their watch every 25 minutes)."), QStringLiteral("seconds")},
        {QStringLiteral("status-user"), QStringLiteral("Login of the status page /status (default: no status page)."), QStringLiteral("name")},
        {QStringLiteral("status-password"), QStringLiteral("Password of the status page; must differ from --password (better kept in the --config file)."), QStringLiteral("password")},
        {QStringLiteral("state-folder"), QStringLiteral("Folder for the file of the PCs' last reports, kept over a restart (default: in memory only)."), QStringLiteral("folder")},
    });
}

} // namespace

// Gives the options, or nothing with either `error` or `help` filled; `help` carries text the user
// asked for, so the caller should not treat it as a failure. `arguments` starts with the program
// name, as QCommandLineParser expects.
std::optional<ServerOptions> parseServerOptions(const QStringList &arguments, QString *error, QString *help)
{
    QCommandLineParser parser;
    addOptions(parser);
    // parse() reports back, where process() would print and end the program itself.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Help and version are answered before the config file is touched, so they work even beside a
    // broken one.
    if (parser.isSet(QStringLiteral("help"))) {
        *help = parser.helpText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        *help = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
            + QLatin1Char('\n');
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().constFirst();
        return std::nullopt;
    }

    std::optional<QSettings> config;
    QMap<QString, int> lines;
    QString configFolder = QDir::currentPath();
    if (parser.isSet(QStringLiteral("config"))) {
        const QString file = parser.value(QStringLiteral("config"));
        if (!QFileInfo(file).isFile()) {
            *error = QStringLiteral("--config: no such file: ") + file;
            return std::nullopt;
        }
        // Both scans must come before the values are used, since QSettings would drop the text
        // after a ";" and accept unknown keys without a word.
        if (!checkSemicolons(file, error) || !readConfigLines(file, &lines, error))
            return std::nullopt;
        // Built in place because a QSettings object can be neither copied nor moved.
        config.emplace(file, QSettings::IniFormat);
        config->beginGroup(QStringLiteral("server"));
        configFolder = QFileInfo(file).absolutePath();
    }
    if (config && config->status() != QSettings::NoError) {
        *error = QStringLiteral("--config: cannot read ") + parser.value(QStringLiteral("config"));
        return std::nullopt;
    }
    const Source source{parser, config ? &*config : nullptr, lines};

    ServerOptions options;
    options.folder = source.text(QStringLiteral("folder"));
    // A path from the command line stays relative to the current directory; "folder=data" in
    // /etc/school/server.ini becomes /etc/school/data. Empty text is left alone, since
    // absoluteFilePath() would turn it into the config folder itself and checkOptions would no
    // longer notice that the folder is missing.
    if (!parser.isSet(QStringLiteral("folder")) && !options.folder.isEmpty())
        options.folder = QDir(configFolder).absoluteFilePath(options.folder); // relative to the INI file
    options.listen = source.text(QStringLiteral("listen"), options.listen);
    options.user = source.text(QStringLiteral("user"));
    options.password = source.text(QStringLiteral("password"));
    options.charset = source.text(QStringLiteral("charset"), options.charset);
    options.statusUser = source.text(QStringLiteral("status-user"));
    options.statusPassword = source.text(QStringLiteral("status-password"));
    options.stateFolder = source.text(QStringLiteral("state-folder"));
    if (!parser.isSet(QStringLiteral("state-folder")) && !options.stateFolder.isEmpty())
        options.stateFolder = QDir(configFolder).absoluteFilePath(options.stateFolder);
    options.checkOnly = parser.isSet(QStringLiteral("check-config"));
    // These run with --check-config too; checkOnly merely tells the caller not to serve.
    if (!readPorts(source, &options, error) || !readAllow(source, &options, error)
        || !readLimits(source, &options, error) || !checkOptions(source, options, error))
        return std::nullopt;
    return options;
}

// With no subnets everyone is let in; otherwise one matching subnet is enough.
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

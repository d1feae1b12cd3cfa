/*
 * Turns the admin's text file into pairs of a setting and its stored text, and hands them to the
 * settings. read() refuses a file it cannot take as a whole, parseBytes() decodes it and parse()
 * goes through its lines, looking each key up in one table whose row says how the value is checked
 * and converted. A bad line ends up in brokenLines with its reason, while a bad file leaves only
 * fileProblem set. The caller then uses applyTo() and logProblems() on the result.
 */
#include "model/admin_config.h"

#include "files/text_file.h"
#include "log/event_log.h"
#include "server/ip_address.h"
#include "settings/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

namespace {

// How the file's value of a key becomes the setting's stored text.
enum class AdminValue {
    Flag,         // yes/no
    InvertedFlag, // yes/no, stored as its opposite: "server_mode = yes" is the source "not local",
                  // "server_time = yes" is "not this computer's own clock"
    Number,       // an integer within the setting's bounds
    Address,      // a dotted IPv4 address
    Port,         // a TCP port, 1..65535
};

// One row of the key table. Keys must be in lower case here, since parse() lowers the key of a
// line before it looks for it.
struct AdminKey final {
    const char *key;
    Setting setting;
    AdminValue value;
};

// The keys people write in the file; they keep their spelling. The timetable's grid sizes and
// their reset date are the program's own bookkeeping and have none.
constexpr AdminKey kAdminKeys[] = {
    {"server_mode", Setting::localSource, AdminValue::InvertedFlag},
    {"server_address", Setting::serverAddress, AdminValue::Address},
    {"server_port", Setting::serverPort, AdminValue::Port},
    {"server_time", Setting::localTimeOnServer, AdminValue::InvertedFlag},
    {"announcements", Setting::announcementsOn, AdminValue::Flag},
    {"voice_announcements", Setting::voiceAnnouncements, AdminValue::Flag},
    {"white_text", Setting::whiteText, AdminValue::Flag},
    {"side_panel", Setting::sidePanelShown, AdminValue::Flag},
    {"announcement_volume", Setting::announcementVolume, AdminValue::Number},
    {"music_volume", Setting::musicVolume, AdminValue::Number},
    {"random_begin_sound", Setting::randomBeginSound, AdminValue::Flag},
    {"begin_sound", Setting::beginSoundIndex, AdminValue::Number},
    {"random_break_sound", Setting::randomBreakSound, AdminValue::Flag},
    {"break_sound", Setting::breakSoundIndex, AdminValue::Number},
    {"random_end_sound", Setting::randomEndSound, AdminValue::Flag},
    {"end_sound", Setting::endSoundIndex, AdminValue::Number},
    {"clock_shown", Setting::clockShown, AdminValue::Flag},
    {"music_in_breaks", Setting::musicInBreaks, AdminValue::Flag},
    {"lesson_zero", Setting::lessonZero, AdminValue::Flag},
    {"end_as_break", Setting::endAsBreak, AdminValue::Flag},
    {"autostart", Setting::autostart, AdminValue::Flag},
    {"schemes_in_turn", Setting::schemesInTurn, AdminValue::Flag},
    {"column_width", Setting::columnWidth, AdminValue::Number},
};

// Compares exactly and returns null for an unknown key. The pointer leads into the constant table,
// so it stays valid for the whole run.
const AdminKey *findKey(const QString &key)
{
    for (const AdminKey &known : kAdminKeys)
        if (key == QLatin1String(known.key))
            return &known;
    return nullptr;
}

std::optional<bool> readYesNo(const QString &value)
{
    // Lowering the value lets "Yes" and "ДА" match the words below.
    const QString word = value.toLower();
    for (const char *yes : {"yes", "true", "on", "1", "да"})
        if (word == QString::fromUtf8(yes))
            return true;
    for (const char *no : {"no", "false", "off", "0", "нет"})
        if (word == QString::fromUtf8(no))
            return false;
    // A word of neither list is no answer, so a misspelt "yse" is reported as a broken line
    // instead of being taken for "no".
    return std::nullopt;
}

// The stored text of `value` for `key`, or why the line cannot be used in `why`.
std::optional<QString> storedText(const AdminKey &key, const QString &value, QString *why)
{
    const SettingDefinition &definition = definitionOf(key.setting);
    switch (key.value) {
    case AdminValue::Flag:
    case AdminValue::InvertedFlag:
        // The comparison flips the answer for an inverted key: "server_mode = yes" gives true !=
        // true, so false is stored. For a plain flag true != false stays true.
        if (const std::optional<bool> on = readYesNo(value))
            return flagText(*on != (key.value == AdminValue::InvertedFlag));
        *why = QStringLiteral("ожидается yes или no");
        return std::nullopt;
    case AdminValue::Number: {
        bool ok = false;
        const int number = value.toInt(&ok);
        // toInt() returns 0 for text such as "12a", and 0 may lie within the bounds, so ok has to
        // be tested too. The number is then written out anew, which makes "007" into "7".
        if (ok && number >= definition.lowest && number <= definition.highest)
            return QString::number(number);
        *why = definition.lowest == -kAnyNumber
            ? QStringLiteral("ожидается целое число")
            : QStringLiteral("ожидается целое число от %1 до %2").arg(definition.lowest).arg(definition.highest);
        return std::nullopt;
    }
    case AdminValue::Address:
        // An address is stored as it was typed, without the quotes and spaces that parse() has
        // taken off.
        if (isIpv4Address(value))
            return value;
        *why = QStringLiteral("ожидается IPv4-адрес, например 192.168.1.10");
        return std::nullopt;
    case AdminValue::Port: {
        bool ok = false;
        const int port = value.toInt(&ok);
        if (ok && port >= 1 && port <= 65535)
            return QString::number(port);
        *why = QStringLiteral("ожидается номер порта от 1 до 65535");
        return std::nullopt;
    }
    }
    return std::nullopt;
}

// A value in double quotes is taken without them.
QString unquoted(const QString &value)
{
    // A lone quote both starts and ends with a quote; the size test keeps it from counting as a
    // pair.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2).trimmed();
    return value;
}

} // namespace

QString AdminConfig::path()
{
    const QString chosen = qEnvironmentVariable("UROKOMER_CONF");
    // A variable that is set but empty counts as not set.
    return chosen.isEmpty() ? systemPath() : chosen;
}

AdminConfig AdminConfig::parse(const QStringList &lines)
{
    AdminConfig config;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // A comment is known only by the first character of a line. In "begin_sound = 3 # bell"
        // the value is "3 # bell", which is no number, so the line is reported as broken.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        // The first "=" divides the line; later ones belong to the value. Without one, equals is
        // -1 and left() gives the whole line, so the key is looked up only after equals has been
        // tested.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed().toLower();
        const AdminKey *known = equals < 0 ? nullptr : findKey(key);
        QString why;
        std::optional<QString> text;
        if (equals < 0)
            why = QStringLiteral("нет знака «=»");
        else if (!known)
            why = QStringLiteral("неизвестная настройка «%1»").arg(key);
        else
            text = storedText(*known, unquoted(line.mid(equals + 1).trimmed()), &why);
        // text is set only by storedText(), which runs only for a known key, so known is not null
        // here. In the other branch the line and the reason go in through one arg() call, so a
        // "%3" inside the admin's line stays as written.
        if (text)
            config.values.emplace_back(known->setting, *text);
        else
            config.brokenLines << QStringLiteral("строка %1 («%2»): %3").arg(i + 1).arg(line, why);
    }
    return config;
}

AdminConfig AdminConfig::read(const QString &path)
{
    AdminConfig config;
    const QFileInfo info(path);
    // Returns with fileProblem empty, so logProblems() has nothing to say about a missing file.
    if (!info.exists())
        return config;
    QFile file(path);
    // The first problem found ends the chain. The size is tested before readAll(), so a file over
    // the limit is never brought into memory.
    if (info.isDir())
        config.fileProblem = QStringLiteral("на его месте папка");
    else if (!file.open(QIODevice::ReadOnly))
        config.fileProblem = QStringLiteral("не читается (") + file.errorString() + QLatin1Char(')');
    else if (file.size() > kMaxTextFileBytes)
        config.fileProblem = QStringLiteral("больше 1 МБ");
    if (!config.fileProblem.isEmpty())
        return config;
    return parseBytes(file.readAll());
}

AdminConfig AdminConfig::parseBytes(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // One invalid byte refuses the whole file, and no value from it is applied.
    if (utf8.hasError()) {
        AdminConfig config;
        config.fileProblem = QStringLiteral("не текст в UTF-8");
        return config;
    }
    return parse(splitLines(text));
}

void AdminConfig::applyTo(Settings &settings) const
{
    // Goes in file order, so the later of two lines with one key is handed over last.
    for (const auto &[setting, text] : values)
        settings.setByAdmin(setting, text);
}

void AdminConfig::logProblems(const QString &path) const
{
    // At most one of the two parts has something to log, since a file with a problem never reaches
    // parse().
    if (!fileProblem.isEmpty())
        logAdminConfigUnread(path, fileProblem);
    for (const QString &line : brokenLines)
        logAdminConfigLineSkipped(path, line);
}

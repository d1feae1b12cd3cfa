/*
 * Loads the program's settings from an INI file and writes the warning and sound output sections
 * back. load first has iniFileProblem examine the file; if that finds something, the defaults stay
 * and the finding is kept in fileProblem. Both store methods look at that field and refuse to
 * write while it is set, so a file that was not understood is not overwritten. A file that does
 * not exist counts as no problem: loading then yields defaults and storing goes ahead.
 */
#include "files/ini_file.h"
#include "files/text_file.h"
#include "settings/program_config.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>

namespace {

// The sections and keys of the file. People edit it by hand, so they keep their spelling.
const QString kPasswordKey = QStringLiteral("database/password");
const QString kCodepageKey = QStringLiteral("text/codepage");
const QString kDateFormatKey = QStringLiteral("text/date_format");
const QString kSchoolNameKey = QStringLiteral("school/organizac");
// Section and key are kept apart because storeIniValues takes the section once with bare keys,
// while QSettings reads by "section/key", which warningKey and outputKey put together.
const QString kWarningSection = QStringLiteral("warning");
const QString kWarningOnKey = QStringLiteral("on");
const QString kWarningMinutesKey = QStringLiteral("minutes");
const QString kWarningFileKey = QStringLiteral("file");
const QString kOutputSection = QStringLiteral("output");
const QString kBellOutputKey = QStringLiteral("bells");
const QString kWarningOutputKey = QStringLiteral("warning");
const QString kMusicOutputKey = QStringLiteral("music");
const QString kRaiseOutputKey = QStringLiteral("raise_for_bells");

QString warningKey(const QString &key)
{
    return kWarningSection + QLatin1Char('/') + key;
}

QString outputKey(const QString &key)
{
    return kOutputSection + QLatin1Char('/') + key;
}

} // namespace

// Returns the end of a sentence that callers put after the file name, or an empty string for a
// usable or absent file. The order matters: each check relies on the ones before it, and the first
// that fails names the trouble.
QString iniFileProblem(const QString &path)
{
    const QFileInfo info(path);
    // A symbolic link whose target is gone does not "exist" either, but it goes on to fail at
    // opening and is reported, not passed off as an absent file.
    if (!info.exists() && !info.isSymLink())
        return QString();
    if (info.isDir())
        return QStringLiteral("на его месте папка");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("не читается (") + file.errorString() + QLatin1Char(')');
    // Checked before readAll, so that a huge file is never taken into memory.
    if (file.size() > kMaxTextFileBytes)
        return QStringLiteral("больше 1 МБ: это не файл параметров программы");
    const QByteArray bytes = file.readAll();
    // A file of nothing but white space counts as empty too, and unlike an absent file it blocks
    // storing.
    if (bytes.trimmed().isEmpty())
        return QStringLiteral("пуст");
    // The bytes FF and FE never occur in valid UTF-8, so the check below would also reject such a
    // file, but only as damaged; testing here gives the more exact message.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("записан в UTF-16, а программа читает его только в UTF-8");
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works when its result is taken, and only then knows of an error.
    const QString decoded = utf8.decode(bytes);
    Q_UNUSED(decoded);
    // A zero byte is valid UTF-8 and raises no decoder error, hence the separate search.
    if (utf8.hasError() || bytes.contains('\0'))
        return QStringLiteral("повреждён: это не текст в UTF-8");
    // A temporary QSettings parses the file on construction, and its status tells whether the
    // lines could be read as INI.
    if (QSettings(path, QSettings::IniFormat).status() != QSettings::NoError)
        return QStringLiteral("повреждён: его строки не в формате INI");
    return QString();
}

QString configFileProblemMessage(const QString &problem)
{
    return QStringLiteral("Файл ") + ProgramConfig::fileName() + QStringLiteral(" в папке программы ") + problem
        + QStringLiteral(". Программа не изменяет его и до перезапуска работает с параметрами по умолчанию: "
                         "пароль файла настроек из дистрибутива, кодовая страница windows-1251, формат даты "
                         "dd.MM.yyyy, предупреждающий звонок выключен. Исправьте urokomer.ini или верните его "
                         "из дистрибутива программы и перезапустите её.");
}

ProgramConfig ProgramConfig::load(const QString &programFolder)
{
    ProgramConfig config;
    const QString path = programFolder + QLatin1Char('/') + fileName();
    // False for a folder of that name, which is then described by fileProblem.
    config.fileFound = QFileInfo(path).isFile();
    config.fileProblem = iniFileProblem(path);
    if (!config.fileProblem.isEmpty())
        return config;
    const QSettings ini(path, QSettings::IniFormat);
    // Each field's present value serves as the fallback, so a key that is absent keeps its
    // default. A key that is there but blank does replace it, which is why the password, codepage
    // and date format are looked at again below.
    config.dbPassword = ini.value(kPasswordKey, config.dbPassword).toString();
    config.codepage = ini.value(kCodepageKey, config.codepage).toString();
    config.dateFormat = ini.value(kDateFormatKey, config.dateFormat).toString();
    config.schoolName = ini.value(kSchoolNameKey, config.schoolName).toString();
    config.warningOn = ini.value(warningKey(kWarningOnKey), config.warningOn).toBool();
    // Kept within 1 to 5 minutes: 9 becomes 5, and 0 or text that is no number, which toInt turns
    // into 0, becomes 1.
    config.warningMinutes = qBound(1, ini.value(warningKey(kWarningMinutesKey), config.warningMinutes).toInt(), 5);
    config.warningFile = ini.value(warningKey(kWarningFileKey), config.warningFile).toString();
    // The output names have no fallback: an absent key gives an empty string.
    config.bellOutput = ini.value(outputKey(kBellOutputKey)).toString();
    config.warningOutput = ini.value(outputKey(kWarningOutputKey)).toString();
    config.musicOutput = ini.value(outputKey(kMusicOutputKey)).toString();
    config.raiseOutputForBells = ini.value(outputKey(kRaiseOutputKey), false).toBool();
    // A file that gives no password leaves the shipped one.
    if (config.dbPassword.isEmpty())
        config.dbPassword = shippedDatabasePassword();
    // Trimming serves the test only; a value that is not blank keeps any spaces around it.
    if (config.codepage.trimmed().isEmpty())
        config.codepage = QStringLiteral("windows-1251");
    if (config.dateFormat.trimmed().isEmpty())
        config.dateFormat = QStringLiteral("dd.MM.yyyy");
    return config;
}

// Writes the values this object holds now. The refusal rests on what load found, so a file mended
// while the program runs is still not written until the settings are loaded again. The refusal
// writes through `error` unchecked, so it must not be null.
bool ProgramConfig::storeWarning(const QString &programFolder, QString *error) const
{
    // Whatever is in a file that could not be read stays as it is, to be put right by hand.
    if (!fileProblem.isEmpty()) {
        *error = QStringLiteral("Параметры предупреждающего звонка действуют до перезапуска и не записаны: файл ")
            + fileName() + QLatin1Char(' ') + fileProblem + QLatin1Char('.');
        return false;
    }
    // The switch is written as a word that toBool in load reads back.
    return storeIniValues(programFolder + QLatin1Char('/') + fileName(), kWarningSection,
                          {{kWarningOnKey, warningOn ? QStringLiteral("true") : QStringLiteral("false")},
                           {kWarningMinutesKey, QString::number(warningMinutes)},
                           {kWarningFileKey, warningFile}},
                          error);
}

bool ProgramConfig::storeOutputs(const QString &programFolder, QString *error) const
{
    if (!fileProblem.isEmpty()) {
        *error = QStringLiteral("Выбор устройств вывода звука действует до перезапуска и не записан: файл ") + fileName()
            + QLatin1Char(' ') + fileProblem + QLatin1Char('.');
        return false;
    }
    // The four values go out together even when one has changed, so the object must hold the
    // loaded values of the others.
    return storeIniValues(programFolder + QLatin1Char('/') + fileName(), kOutputSection,
                          {{kBellOutputKey, bellOutput},
                           {kWarningOutputKey, warningOutput},
                           {kMusicOutputKey, musicOutput},
                           {kRaiseOutputKey, raiseOutputForBells ? QStringLiteral("true") : QStringLiteral("false")}},
                          error);
}

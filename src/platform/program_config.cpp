#include "platform/program_config.h"
#include "platform/ini_file.h"

#include <QFileInfo>
#include <QSettings>

namespace {

// The sections and keys of the file. People edit it by hand, so they keep their spelling.
const QString kPasswordKey = QStringLiteral("database/password");
const QString kCodepageKey = QStringLiteral("text/codepage");
const QString kDateFormatKey = QStringLiteral("text/date_format");
const QString kSchoolNameKey = QStringLiteral("school/organizac");
const QString kWarningSection = QStringLiteral("warning");
const QString kWarningOnKey = QStringLiteral("on");
const QString kWarningMinutesKey = QStringLiteral("minutes");
const QString kWarningFileKey = QStringLiteral("file");

QString warningKey(const QString &key)
{
    return kWarningSection + QLatin1Char('/') + key;
}

} // namespace

ProgramConfig ProgramConfig::load(const QString &programFolder)
{
    ProgramConfig config;
    const QString path = programFolder + QLatin1Char('/') + fileName();
    config.fileFound = QFileInfo(path).isFile();
    const QSettings ini(path, QSettings::IniFormat);
    config.dbPassword = ini.value(kPasswordKey, config.dbPassword).toString();
    config.codepage = ini.value(kCodepageKey, config.codepage).toString();
    config.dateFormat = ini.value(kDateFormatKey, config.dateFormat).toString();
    config.schoolName = ini.value(kSchoolNameKey, config.schoolName).toString();
    config.warningOn = ini.value(warningKey(kWarningOnKey), config.warningOn).toBool();
    config.warningMinutes = qBound(1, ini.value(warningKey(kWarningMinutesKey), config.warningMinutes).toInt(), 5);
    config.warningFile = ini.value(warningKey(kWarningFileKey), config.warningFile).toString();
    if (config.codepage.trimmed().isEmpty())
        config.codepage = QStringLiteral("windows-1251");
    if (config.dateFormat.trimmed().isEmpty())
        config.dateFormat = QStringLiteral("dd.MM.yyyy");
    return config;
}

bool ProgramConfig::storeWarning(const QString &programFolder, QString *error) const
{
    return storeIniValues(programFolder + QLatin1Char('/') + fileName(), kWarningSection,
                          {{kWarningOnKey, warningOn ? QStringLiteral("true") : QStringLiteral("false")},
                           {kWarningMinutesKey, QString::number(warningMinutes)},
                           {kWarningFileKey, warningFile}},
                          error);
}

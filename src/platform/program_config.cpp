#include "platform/program_config.h"
#include "platform/ini_file.h"

#include <QFileInfo>
#include <QSettings>

ProgramConfig ProgramConfig::load(const QString &programFolder)
{
    ProgramConfig config;
    const QString path = programFolder + QLatin1Char('/') + fileName();
    config.fileFound = QFileInfo(path).isFile();
    const QSettings ini(path, QSettings::IniFormat);
    config.dbPassword = ini.value(QStringLiteral("database/password"), config.dbPassword).toString();
    config.codepage = ini.value(QStringLiteral("text/codepage"), config.codepage).toString();
    config.dateFormat = ini.value(QStringLiteral("text/date_format"), config.dateFormat).toString();
    config.organizac = ini.value(QStringLiteral("school/organizac"), config.organizac).toString();
    config.warningOn = ini.value(QStringLiteral("warning/on"), config.warningOn).toBool();
    config.warningMinutes = qBound(1, ini.value(QStringLiteral("warning/minutes"), config.warningMinutes).toInt(), 5);
    config.warningFile = ini.value(QStringLiteral("warning/file"), config.warningFile).toString();
    if (config.codepage.trimmed().isEmpty())
        config.codepage = QStringLiteral("windows-1251");
    if (config.dateFormat.trimmed().isEmpty())
        config.dateFormat = QStringLiteral("dd.MM.yyyy");
    return config;
}

bool ProgramConfig::storeWarning(const QString &programFolder, QString *error) const
{
    return storeIniValues(programFolder + QLatin1Char('/') + fileName(), QStringLiteral("warning"),
                          {{QStringLiteral("on"), warningOn ? QStringLiteral("true") : QStringLiteral("false")},
                           {QStringLiteral("minutes"), QString::number(warningMinutes)},
                           {QStringLiteral("file"), warningFile}},
                          error);
}

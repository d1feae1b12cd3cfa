#include "settings/settings_recovery.h"

#include "platform/text_file.h"

#include <QDir>
#include <QFileInfo>

QString settingsProblemText(const SettingsProblem &problem)
{
    QString text = QStringLiteral("Не удалось прочитать файл настроек ") + problem.databasePath + QStringLiteral(": ")
        + problem.what + QStringLiteral(".\n\nФайл оставлен как есть. До перезапуска программа работает с "
                                        "настройками по умолчанию; их изменения не сохранятся.\n\n");
    if (!problem.configFound)
        return text + QStringLiteral("В папке программы нет файла urokomer.ini, в котором записан пароль "
                                     "файла настроек. Верните urokomer.ini из дистрибутива программы и "
                                     "перезапустите её.");
    if (!problem.templateOpens)
        return text + QStringLiteral("Шаблон data.000 с паролем из urokomer.ini тоже не открывается. "
                                     "Проверьте пароль в urokomer.ini (раздел [database], password) или "
                                     "верните data.000 и urokomer.ini из дистрибутива программы.");
    return text + QStringLiteral("Если пароль в urokomer.ini верен, можно начать заново с настроек шаблона "
                                 "data.000: прежний файл останется рядом как копия.");
}

QString brokenCopyPath(const QString &databasePath, const QDateTime &now)
{
    return databasePath + QStringLiteral(".broken-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

bool startOverFromTemplate(const QString &databasePath, const QString &templatePath, const QDateTime &now,
                           QString *keptAs, QString *error)
{
    *keptAs = brokenCopyPath(databasePath, now);
    const bool present = QFileInfo::exists(databasePath) || QFileInfo(databasePath).isSymLink();
    if (present && !QDir().rename(databasePath, *keptAs)) {
        *error = QStringLiteral("Не удалось переименовать ") + databasePath + QStringLiteral(" в ") + *keptAs;
        return false;
    }
    if (copyFileWhole(templatePath, databasePath, error))
        return true;
    if (present)
        QDir().rename(*keptAs, databasePath);
    return false;
}

/*
 * Words the advice for a settings database that could not be read, and swaps that file for the
 * template. The advice depends on the state of urokomer.ini first and on whether the template
 * opens second. The swap renames before it copies, so the old file is kept under a new name.
 */
#include "settings/settings_recovery.h"

#include "files/text_file.h"

#include <QDir>
#include <QFileInfo>

QString settingsProblemText(const SettingsProblem &problem)
{
    QString text = QStringLiteral("Не удалось прочитать файл настроек ") + problem.databasePath + QStringLiteral(": ")
        + problem.what + QStringLiteral(".\n\nФайл оставлен как есть. До перезапуска программа работает с "
                                        "настройками по умолчанию; их изменения не сохранятся.\n\n");
    // Without a password from urokomer.ini the shipped one was tried, and did not fit.
    QString why;
    // Tested before configFound, because a file with a problem is also a file that is there. The
    // problem text is a fragment that continues the sentence.
    if (!problem.configProblem.isEmpty())
        why = QStringLiteral("Файл urokomer.ini, в котором записан пароль файла настроек, ") + problem.configProblem
            + QStringLiteral("; пароль из дистрибутива программы к файлу настроек не подошёл. ");
    else if (!problem.configFound)
        why = QStringLiteral("В папке программы нет файла urokomer.ini, в котором записан пароль файла настроек; "
                             "пароль из дистрибутива программы к файлу настроек не подошёл. ");
    if (!why.isEmpty()) {
        text += why + QStringLiteral("Если пароль менялся, верните urokomer.ini с ним и перезапустите программу.");
        if (problem.templateOpens)
            text += QStringLiteral(" Можно и начать заново с настроек шаблона data.000: прежний файл останется "
                                   "рядом как копия.");
        return text;
    }
    // Reached only when urokomer.ini is there and usable. The template failing as well points to
    // the password or the template itself, so starting over is not offered.
    if (!problem.templateOpens)
        return text + QStringLiteral("Шаблон data.000 с паролем из urokomer.ini тоже не открывается. "
                                     "Проверьте пароль в urokomer.ini (раздел [database], password) или "
                                     "верните data.000 и urokomer.ini из дистрибутива программы.");
    return text + QStringLiteral("Если пароль в urokomer.ini верен, можно начать заново с настроек шаблона "
                                 "data.000: прежний файл останется рядом как копия.");
}

QString brokenCopyPath(const QString &databasePath, const QDateTime &now)
{
    // The name has no colons, which some file systems forbid, and its year-first order sorts the
    // copies by age.
    return databasePath + QStringLiteral(".broken-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// `keptAs` and `error` must not be null. `keptAs` is filled before anything is tried, so a name in
// it does not prove that a file was put aside.
bool startOverFromTemplate(const QString &databasePath, const QString &templatePath, const QDateTime &now,
                           QString *keptAs, QString *error)
{
    *keptAs = brokenCopyPath(databasePath, now);
    // exists() follows links and is false for a link whose target is gone; isSymLink() catches
    // that one, so it is moved aside too.
    const bool present = QFileInfo::exists(databasePath) || QFileInfo(databasePath).isSymLink();
    if (present && !QDir().rename(databasePath, *keptAs)) {
        *error = QStringLiteral("Не удалось переименовать ") + databasePath + QStringLiteral(" в ") + *keptAs;
        return false;
    }
    if (copyFileWhole(templatePath, databasePath, error))
        return true;
    // When nothing was put aside there is nothing to bring back.
    if (present)
        QDir().rename(*keptAs, databasePath);
    return false;
}

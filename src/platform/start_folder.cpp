#include "platform/start_folder.h"

#include "settings/program_config.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool hasData(const QString &folder)
{
    return !folder.isEmpty()
        && (QFileInfo::exists(folder + QLatin1Char('/') + kSettingsDatabaseFile)
            || QFileInfo::exists(folder + QLatin1Char('/') + kSettingsTemplateFile));
}

// What the user's folder takes from the installed one: the delivered files of a program
// folder. The executables, the marker and the school server's sample folder stay behind.
const QStringList kUserFolderEntries = {QStringLiteral("sound"), QStringLiteral("music"), QStringLiteral("local"),
                                        QStringLiteral("logo.ico"), ProgramConfig::fileName(),
                                        kSettingsDatabaseFile, kSettingsTemplateFile};

// The files of `entry` (a file or a folder of `from`), relative to `from`.
QStringList filesOf(const QString &from, const QString &entry)
{
    const QString path = from + QLatin1Char('/') + entry;
    if (QFileInfo(path).isFile())
        return {entry};
    QStringList files;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(from).relativeFilePath(it.next());
    return files;
}

} // namespace

StartFolderChoice chooseStartFolder(const StartFolderFacts &facts)
{
    if (facts.currentHasData && !facts.currentIsInstalled)
        return StartFolderChoice::Current;
    if (facts.ownIsInstalled) {
        if (facts.userHasData)
            return StartFolderChoice::User;
        return facts.ownHasData ? StartFolderChoice::UserFirstStart : StartFolderChoice::NotFound;
    }
    return facts.ownHasData ? StartFolderChoice::Own : StartFolderChoice::NotFound;
}

StartFolderFacts startFolderFacts(const StartFolders &folders)
{
    StartFolderFacts facts;
    facts.currentHasData = hasData(folders.current);
    facts.currentIsInstalled = QFileInfo::exists(folders.current + QLatin1Char('/') + kInstalledMarker);
    facts.ownHasData = hasData(folders.own);
    facts.ownIsInstalled = QFileInfo::exists(folders.own + QLatin1Char('/') + kInstalledMarker);
    facts.userHasData = hasData(folders.user);
    return facts;
}

QString userProgramFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : QDir::cleanPath(data + QStringLiteral("/urokomer"));
}

bool fillUserFolder(const QString &from, const QString &to, QString *error)
{
    if (to.isEmpty() || !QDir().mkpath(to)) {
        *error = QStringLiteral("папку не удалось создать");
        return false;
    }
    // The settings come last in the list: a fill that stops half-way leaves a folder without
    // them, which the next start fills again.
    QStringList files;
    for (const QString &entry : kUserFolderEntries)
        files += filesOf(from, entry);
    for (const QString &relative : files) {
        const QString target = to + QLatin1Char('/') + relative;
        if (QFileInfo::exists(target))
            continue;
        QFile copy(from + QLatin1Char('/') + relative);
        if (!QDir().mkpath(QFileInfo(target).path()) || !copy.copy(target)) {
            *error = QStringLiteral("файл «%1» не удалось скопировать (%2)")
                         .arg(QDir::toNativeSeparators(target), copy.errorString());
            return false;
        }
        // The installed files are read-only; the user's copies are the user's to change.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return true;
}

QString startFolderNotFoundText(const StartFolders &folders)
{
    return QStringLiteral("Не найдены файлы настроек программы (data.bcs или data.000) "
                          "ни в текущей папке «%1», ни в папке программы «%2».\n"
                          "Запустите программу из её папки.")
        .arg(QDir::toNativeSeparators(folders.current), QDir::toNativeSeparators(folders.own));
}

QString userFolderFailedText(const QString &folder, const QString &error)
{
    return QStringLiteral("Не удалось подготовить папку программы «%1»: %2.\n"
                          "Программа будет закрыта.")
        .arg(QDir::toNativeSeparators(folder), error);
}

QString executableFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString resolveStartFolder(const StartFolders &folders, QString *message)
{
    switch (chooseStartFolder(startFolderFacts(folders))) {
    case StartFolderChoice::Current:
        return folders.current;
    case StartFolderChoice::Own:
        return folders.own;
    case StartFolderChoice::User:
        return folders.user;
    case StartFolderChoice::UserFirstStart: {
        QString error;
        if (fillUserFolder(folders.own, folders.user, &error))
            return folders.user;
        *message = userFolderFailedText(folders.user, error);
        return QString();
    }
    case StartFolderChoice::NotFound:
        break;
    }
    *message = startFolderNotFoundText(folders);
    return QString();
}

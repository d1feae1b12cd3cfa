#include "settings/autostart_entry.h"

#include "platform/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString quotedExecArgument(const QString &path)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (const QChar c : path)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes)
        return path;
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString AutostartEntry::baseName() const
{
    return QFileInfo(programFile).completeBaseName();
}

QString AutostartEntry::folderEntry() const
{
    return programFolder + QLatin1Char('/') + baseName() + QStringLiteral(".desktop");
}

QString AutostartEntry::autostartEntry() const
{
    return autostartFolder.isEmpty() ? QString()
                                     : autostartFolder + QLatin1Char('/') + baseName() + QStringLiteral(".desktop");
}

QString AutostartEntry::desktopEntryText() const
{
    // Escapes of the desktop entry format for string values.
    const auto value = [](QString text) {
        return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    };
    QString exec = quotedExecArgument(programFile);
    exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Урокомер\n"
                          "Comment=Школьные звонки\n")
        + QStringLiteral("Exec=") + exec + QLatin1Char('\n')
        // A program removed since (the package uninstalled) is not started at log-on.
        + QStringLiteral("TryExec=") + value(programFile) + QLatin1Char('\n')
        + QStringLiteral("Path=") + value(programFolder) + QLatin1Char('\n')
        + QStringLiteral("Icon=") + value(programFolder + QStringLiteral("/logo.ico")) + QLatin1Char('\n')
        + QStringLiteral("Terminal=false\nX-GNOME-Autostart-enabled=true\n");
}

bool AutostartEntry::makeFolderEntry(QString *error) const
{
    return writeFileWhole(folderEntry(), desktopEntryText().toUtf8(), error);
}

void AutostartEntry::copyToAutostart() const
{
    const QString target = autostartEntry();
    if (target.isEmpty() || QFile::exists(target))
        return;
    QDir().mkpath(autostartFolder);
    QString error; // as before, a copy that fails is quiet: the entry is made again next start
    copyFileWhole(folderEntry(), target, &error);
}

void AutostartEntry::removeAutostart() const
{
    if (!autostartEntry().isEmpty())
        QFile::remove(autostartEntry());
}

void AutostartEntry::removeFolderEntry() const
{
    QFile::remove(folderEntry());
}

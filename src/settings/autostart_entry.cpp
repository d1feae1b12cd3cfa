/*
 * Builds the text of a desktop entry from the program's path and folder, writes it to the program
 * folder and copies that file to the autostart folder. The copy is taken from the file on disk, so
 * makeEntries writes first and copies only when the write succeeded. Names and paths are worked
 * out anew at each call from the three fields, and an empty autostart folder turns the autostart
 * steps into no-ops. An entry under the older name is removed only when the Path line inside it
 * leads to this program folder.
 */
#include "settings/autostart_entry.h"

#include "files/text_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString quotedExecArgument(const QString &path)
{
    // The percent sign is not among these: it asks for no quotes, and desktopEntryText doubles it
    // instead.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (const QChar c : path)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes)
        return path;
    QString quoted;
    for (const QChar c : path) {
        // Within double quotes only these four need a backslash: /opt/a $b becomes "/opt/a \$b",
        // while a space or an ampersand is covered by the quotes alone.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString AutostartEntry::baseName() const
{
    // Only the last suffix is cut: a program file named app-1.2 gives app-1.
    return QFileInfo(programFile).completeBaseName();
}

QString AutostartEntry::folderEntry() const
{
    return programFolder + QLatin1Char('/') + baseName() + QStringLiteral(".desktop");
}

QString desktopEntryValue(const QString &text, const QString &key)
{
    const QString prefix = key + QLatin1Char('=');
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The first matching line wins, whatever its section. The match starts at the line's
        // beginning and includes the equals sign, so Exec does not find TryExec.
        if (!line.startsWith(prefix))
            continue;
        QString value;
        for (int i = prefix.size(); i < line.size(); ++i) {
            QChar c = line.at(i);
            // One pass from left to right takes each backslash together with its follower, so an
            // escaped backslash followed by n stays a backslash and an n and does not become a
            // line break. A lone backslash at the end of the line is kept.
            if (c == QLatin1Char('\\') && i + 1 < line.size()) {
                const QChar next = line.at(++i);
                c = next == QLatin1Char('n') ? QLatin1Char('\n') : next == QLatin1Char('t') ? QLatin1Char('\t') : next;
            }
            value += c;
        }
        return value;
    }
    return QString();
}

namespace {

// A short key of the program folder for the entry's name: the same folder always gives the
// same key, two folders practically never one.
QString folderKey(const QString &folder)
{
    // The path is made absolute and cleaned first, so /a/b/ and /a/./b give one key. Symbolic
    // links are not resolved: a folder reached through a link gets another key. Changing this
    // calculation would orphan the copies already made under the old key.
    const QByteArray path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(8));
}

bool sameFolder(const QString &a, const QString &b)
{
    // An empty first path matches nothing, so an entry without a Path line is never taken for this
    // folder's.
    return !a.isEmpty() && QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

QString AutostartEntry::autostartEntry() const
{
    return autostartFolder.isEmpty() ? QString()
                                     : autostartFolder + QLatin1Char('/') + baseName() + QLatin1Char('-')
            + folderKey(programFolder) + QStringLiteral(".desktop");
}

QString AutostartEntry::olderAutostartEntry() const
{
    return autostartFolder.isEmpty() ? QString()
                                     : autostartFolder + QLatin1Char('/') + baseName() + QStringLiteral(".desktop");
}

bool AutostartEntry::olderEntryIsThisFolders() const
{
    const QString older = olderAutostartEntry();
    QFile file(older);
    if (older.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    return sameFolder(desktopEntryValue(QString::fromUtf8(file.read(64 * 1024)), QStringLiteral("Path")), programFolder);
}

QString AutostartEntry::desktopEntryText() const
{
    // Escapes of the desktop entry format for string values.
    const auto value = [](QString text) {
        // Backslashes go first; in the other order the backslash of a freshly made \n would be
        // doubled too, and desktopEntryValue would not give the line break back.
        return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    };
    // Exec is escaped twice, first as a quoted argument and then as a string value: a dollar sign
    // leaves quotedExecArgument with one backslash and stands in the file with two. A percent sign
    // is doubled because a single one begins a field code.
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
    // An entry that already says what it should is left as it is: no write at every start.
    const QByteArray text = desktopEntryText().toUtf8();
    QFile current(folderEntry());
    if (current.open(QIODevice::ReadOnly) && current.size() == text.size() && current.readAll() == text)
        return true;
    return writeFileWhole(folderEntry(), text, error);
}

bool AutostartEntry::makeEntries(QString *error) const
{
    if (!makeFolderEntry(error))
        return false;
    // The result tells of the program-folder entry alone; a failed copy still returns true.
    copyToAutostart();
    return true;
}

AutostartEntry AutostartEntry::ofThisProgram(const QString &programFolder, const QString &autostartFolder)
{
    return {QCoreApplication::applicationFilePath(), programFolder, autostartFolder};
}

void AutostartEntry::copyToAutostart() const
{
    const QString target = autostartEntry();
    if (target.isEmpty())
        return;
    // This comes before the check for an existing copy, so that the older entry goes even when the
    // new one is already there; both together would start the program twice at log-on.
    if (olderEntryIsThisFolders())
        QFile::remove(olderAutostartEntry());
    // An existing copy is neither compared nor overwritten, so a changed folder entry does not
    // reach it until removeAutostart has taken the old copy away.
    if (QFile::exists(target))
        return;
    QDir().mkpath(autostartFolder);
    QString error; // as before, a copy that fails is quiet: the entry is made again next start
    copyFileWhole(folderEntry(), target, &error);
}

void AutostartEntry::removeAutostart() const
{
    if (autostartEntry().isEmpty())
        return;
    QFile::remove(autostartEntry());
    if (olderEntryIsThisFolders())
        QFile::remove(olderAutostartEntry());
}

void AutostartEntry::removeFolderEntry() const
{
    QFile::remove(folderEntry());
}

#include "platform/file_listing.h"

#include <QDir>
#include <QFileInfo>

void listFilesDepthFirst(const QString &folder, QStringList &files,
                         const std::function<void()> &afterEntry)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        // A link to a folder is not followed, so a loop of links cannot make the listing endless.
        if (info.isDir() && !info.isSymLink())
            listFilesDepthFirst(path, files, afterEntry);
        else if (info.isFile())
            files.append(path);
        if (afterEntry)
            afterEntry();
    }
}

QString del_slesh(const QString &s)
{
#ifdef Q_OS_WIN
    const int cut = int(std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\'))));
#else
    const int cut = int(s.lastIndexOf(QLatin1Char('/')));
#endif
    return s.mid(cut + 1);
}

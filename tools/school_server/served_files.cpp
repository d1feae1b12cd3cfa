#include "school_server/served_files.h"

#include <QFileInfo>
#include <QList>

namespace {

// The served folders, named as the clients ask for them: the bell schemes, the timetables and
// the menu pages.
constexpr const char kBellFolder[] = "zvonok";
constexpr const char kTimetableFolder[] = "raspisanie";
constexpr const char kMenuFolder[] = "menu";
constexpr const char *kServedFolders[] = {kBellFolder, kTimetableFolder, kMenuFolder};

bool isServedPart(const QByteArray &part)
{
    return !part.isEmpty() && !part.startsWith('.') && !part.contains('\\') && !part.contains(':')
        && !part.contains('\0');
}

bool isServedFolder(const QByteArray &folder)
{
    for (const char *served : kServedFolders)
        if (folder == served)
            return true;
    return false;
}

// A link may lead from one served folder into another, never to the rest of the folder (the
// server's own settings may lie there) nor outside it.
bool isInServedFolder(const QString &root, const QString &canonical)
{
    for (const char *folder : kServedFolders)
        if (canonical.startsWith(root + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/')))
            return true;
    return false;
}

} // namespace

ServedFile findServedFile(const QString &root, const QByteArray &requestPath)
{
    ServedFile file;
    if (!requestPath.startsWith('/')) {
        file.status = 403;
        return file;
    }
    const QList<QByteArray> parts = requestPath.mid(1).split('/');
    for (const QByteArray &part : parts) {
        if (!isServedPart(part)) {
            file.status = 403;
            return file;
        }
    }
    if (parts.size() < 2 || !isServedFolder(parts.constFirst()))
        return file;

    const QFileInfo info(root + QLatin1Char('/') + QString::fromUtf8(requestPath.mid(1)));
    const QString canonical = info.canonicalFilePath(); // "" when it does not exist
    if (canonical.isEmpty())
        return file;
    if (!isInServedFolder(root, canonical)) {
        file.status = 403;
        return file;
    }
    if (!QFileInfo(canonical).isFile())
        return file;
    file.status = 200;
    file.path = canonical;
    file.mimeType = parts.constFirst() == kMenuFolder ? QByteArrayLiteral("text/html") : QByteArrayLiteral("text/plain");
    return file;
}

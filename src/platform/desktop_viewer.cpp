#include "platform/desktop_viewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool openInDesktopViewer(const QString &file)
{
    return QFileInfo(file).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

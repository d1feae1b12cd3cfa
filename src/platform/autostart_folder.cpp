#include "platform/autostart_folder.h"

#include <QDir>
#include <QStandardPaths>

QString autostartFolder()
{
#ifdef Q_OS_WIN
    const QString menu = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    return menu.isEmpty() ? QString() : QDir::cleanPath(menu + QStringLiteral("/Startup"));
#else
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString() : QDir::cleanPath(config + QStringLiteral("/autostart"));
#endif
}

#include "platform_ui/compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>

#include <qpa/qplatformnativeinterface.h>

bool screenCompositesWindows()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    // Qt's X11 platform follows the owner of the compositing manager's selection by the X
    // server's events (XFixes) and keeps the answer: asking it costs no round trip, so the
    // widget may ask every second without waking the X connection. Without XFixes Qt asks
    // the server itself.
    QPlatformNativeInterface *native = qGuiApp->platformNativeInterface();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return true;
    return native->nativeResourceForScreen(QByteArrayLiteral("compositingenabled"), screen) != nullptr;
}

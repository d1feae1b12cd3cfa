/*
 * Asks Qt for xcb when the environment shows a Wayland session and a connection attempt finds an X
 * server beside it.
 */
#include "platform_ui/platform_choice.h"

#include <xcb/xcb.h>

QByteArray chosenPlatform(const QProcessEnvironment &environment, const XServerProbe &xServerAnswers)
{
    const auto value = [&environment](const char *name) {
        return environment.value(QString::fromLatin1(name)).toLocal8Bit();
    };
    if (!value("QT_QPA_PLATFORM").isEmpty() || value("WAYLAND_DISPLAY").isEmpty())
        return {};
    const QByteArray display = value("DISPLAY");
    if (display.isEmpty() || !xServerAnswers(display))
        return {};
    return QByteArrayLiteral("xcb");
}

bool xServerAnswers(const QByteArray &display)
{
    // xcb_connect gives a connection object even on failure, so the error is asked for separately
    // and the disconnect must follow either way.
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

/*
 * Builds the flags of self-placed windows and switches stay-on-top on an existing window.
 */
#include "platform_ui/window_flags.h"

#include <QGuiApplication>
#include <QWidget>

Qt::WindowFlags placedWindowFlags()
{
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool;
    // The platform name alone would also match a plain X session.
    const bool onXWayland = QGuiApplication::platformName() == QLatin1String("xcb")
                            && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (onXWayland)
        flags |= Qt::X11BypassWindowManagerHint;
    return flags;
}

void setStayOnTop(QWidget *window, bool onTop)
{
    if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Read before the flag changes, because the change itself hides the window.
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        window->show();
}

#include "settings_ui/window_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

void resizeWithinScreen(QWidget &window, QSize wanted)
{
    // The frame is the platform window's, made now if the window has not been shown yet.
    window.winId();
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen && window.windowHandle()) {
        const QMargins frame = window.windowHandle()->frameMargins();
        const QSize room = screen->availableGeometry().size()
            - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        wanted = wanted.boundedTo(room);
    }
    window.resize(wanted);
}

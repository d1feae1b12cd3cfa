#include "widgets_ui/window_fit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QList>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

const QScreen *screenOf(const QWidget &window)
{
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

// The frame is the platform window's, made now if the window has not been shown yet.
QMargins frameOf(QWidget &window)
{
    window.winId();
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

} // namespace

QSize sizeWithin(QSize wanted, QSize available, QMargins frame)
{
    return wanted.boundedTo(available.shrunkBy(frame)).expandedTo(QSize(0, 0));
}

QPoint placedWithin(const QRect &area, QRect framed, bool centre)
{
    if (centre)
        framed.moveCenter(area.center());
    // The right and bottom edges first, so that a window as large as the area keeps its top left.
    framed.moveRight(std::min(framed.right(), area.right()));
    framed.moveBottom(std::min(framed.bottom(), area.bottom()));
    framed.moveLeft(std::max(framed.left(), area.left()));
    framed.moveTop(std::max(framed.top(), area.top()));
    return framed.topLeft();
}

void resizeWithinScreen(QWidget &window, QSize wanted)
{
    if (const QScreen *screen = screenOf(window))
        wanted = sizeWithin(wanted, screen->availableGeometry().size(), frameOf(window));
    window.resize(wanted);
}

void placeWithinScreen(QWidget &window, bool centre)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    // A window's position is that of its frame.
    const QRect framed(window.pos(), window.size().grownBy(frameOf(window)));
    window.move(placedWithin(screen->availableGeometry(), framed, centre));
}

void settleLayouts(QWidget &root)
{
    // Children come after their parents in the list: from its end, each is laid out before
    // the one that holds it asks its size.
    const QList<QWidget *> parts = root.findChildren<QWidget *>();
    for (auto part = parts.crbegin(); part != parts.crend(); ++part)
        if (QLayout *layout = (*part)->layout())
            layout->activate();
    if (QLayout *layout = root.layout())
        layout->activate();
}

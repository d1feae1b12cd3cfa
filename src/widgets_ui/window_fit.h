#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// How the program's windows keep to the screen: never larger than its available area (the
// screen less the task bar), placed within it, and what does not fit scrolls inside them.

// A window of `wanted` size made to fit an available area of `available` when its frame adds
// `frame` around it: never wider or higher than the area, never below nothing.
QSize sizeWithin(QSize wanted, QSize available, QMargins frame = {});
// Where a window whose frame is `framed` goes in the available area `area`: centred when
// `centre`, else where it is but moved only as far as it takes to lie within the area. A
// window larger than the area keeps its top-left corner in it, so its title bar stays
// reachable.
QPoint placedWithin(const QRect &area, QRect framed, bool centre);

// Gives `window` the size it wants, within the available area of the screen it opens on, less
// the frame the window has there (known once it has been shown).
void resizeWithinScreen(QWidget &window, QSize wanted);

// Moves `window` into the middle of its screen's available area (`centre`), or only as far as
// it takes for its frame to lie within that area.
void placeWithinScreen(QWidget &window, bool centre);

// Lays out `root` and every widget under it now, the innermost first, so that the sizes they
// ask for are those of what they show (a hidden window's layouts would settle only later, on
// the events of its showing).
void settleLayouts(QWidget &root);

#pragma once

#include <QSize>

class QWidget;

// Gives `window` the size it wants, within the available area of the screen it opens on, less
// the frame the window has there (known once it has been shown). What does not fit then
// scrolls inside the window.
void resizeWithinScreen(QWidget &window, QSize wanted);

// Lays out `root` and every widget under it now, the innermost first, so that the sizes they
// ask for are those of what they show (a hidden window's layouts would settle only later, on
// the events of its showing).
void settleLayouts(QWidget &root);

// Moves `window` into the middle of its screen's available area (`centre`), or only as far as
// it takes for its frame to lie within that area.
void placeWithinScreen(QWidget &window, bool centre);

#pragma once

#include <QSize>

class QWidget;

// Gives `window` the size it wants, within the available area of the screen it opens on, less
// the frame the window has there (known once it has been shown). What does not fit then
// scrolls inside the window.
void resizeWithinScreen(QWidget &window, QSize wanted);

#pragma once

class QWidget;

// Makes a top-level window stay on top of others or not. Qt re-creates the native window when
// its flags change, which hides it; a window that was visible is shown again. Nothing is done
// when the window already has the wanted state, so this is cheap to call every second.
void setStayOnTop(QWidget *window, bool onTop);

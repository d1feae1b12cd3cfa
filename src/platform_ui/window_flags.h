#pragma once

#include <Qt>

class QWidget;

// The flags of a window that stands at a place of its own choosing on top of the others (the
// clock widget, the side panel): borderless, stay-on-top, no taskbar entry. Under XWayland the
// Wayland compositor places managed X windows itself, so there such a window also bypasses the
// window manager and stands where it is put.
Qt::WindowFlags placedWindowFlags();

// Makes a top-level window stay on top of others or not. Qt re-creates the native window when
// its flags change, which hides it; a window that was visible is shown again. Nothing is done
// when the window already has the wanted state, so this is cheap to call every second.
void setStayOnTop(QWidget *window, bool onTop);

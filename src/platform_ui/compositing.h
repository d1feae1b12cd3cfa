#pragma once

// Whether the screen composites windows, so that a translucent window shows what lies behind
// it. On X11 that is so while a compositing manager owns the selection _NET_WM_CM_S<screen>;
// without one, the transparent parts of a window show as a black box. Other platforms
// (Wayland, Windows, the offscreen one of the tests) always composite.
bool screenCompositesWindows();

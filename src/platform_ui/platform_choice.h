#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

#include <functional>

// Answers whether an X server accepts a connection on that display (":0").
using XServerProbe = std::function<bool(const QByteArray &display)>;

// The Qt platform the program asks for: "xcb" in a Wayland session (WAYLAND_DISPLAY set) that
// also has an X server (XWayland on DISPLAY), unless the user chose a platform with
// QT_QPA_PLATFORM; empty, leaving the choice to Qt, otherwise. On Wayland a window cannot
// place itself, and the clock widget must stand at the bottom centre and the side panel at the
// left edge. The X server is asked only when the rest of the rule holds.
QByteArray chosenPlatform(const QProcessEnvironment &environment, const XServerProbe &xServerAnswers);

// Connects to the X server of `display` and disconnects at once.
bool xServerAnswers(const QByteArray &display);

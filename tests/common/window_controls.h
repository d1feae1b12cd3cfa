#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A control of a window found as a user finds it: by its object name, anywhere under the
// window. A test that asks for a control the window does not have stops at once and names it,
// since everything after would test nothing.
template <class Control>
Control *control(const QObject &window, const char *name)
{
    auto *found = window.findChild<Control *>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "FAIL: %s has no control named \"%s\" of the type asked for\n",
                     qPrintable(window.objectName()), name);
        std::abort();
    }
    return found;
}

// The one object of a type under the window (a window's part that is not a control, such as
// its server link), found the same way.
template <class Part>
Part *part(const QObject &window)
{
    auto *found = window.findChild<Part *>();
    if (!found) {
        std::fprintf(stderr, "FAIL: %s has no part of the type asked for\n", qPrintable(window.objectName()));
        std::abort();
    }
    return found;
}

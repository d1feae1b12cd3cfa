#include "platform/compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// The screen number of the display the program runs on (":0.1" is screen 1).
int defaultScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    char *host = nullptr;
    int number = 0;
    int screen = 0;
    if (display.isEmpty() || !xcb_parse_display(display.constData(), &host, &number, &screen))
        screen = 0;
    std::free(host);
    return screen;
}

// The atom of the compositing manager's selection. It stays the same for the connection, so it
// is asked once: each check is then one round trip to the X server instead of two.
xcb_atom_t compositingSelection(xcb_connection_t *connection)
{
    static xcb_connection_t *askedOn = nullptr;
    static xcb_atom_t selection = XCB_ATOM_NONE;
    if (connection == askedOn)
        return selection;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
                              nullptr),
        &std::free);
    if (!atom)
        return XCB_ATOM_NONE; // asked again next time
    askedOn = connection;
    selection = atom->atom;
    return selection;
}

bool compositingManagerRuns(xcb_connection_t *connection)
{
    const xcb_atom_t selection = compositingSelection(connection);
    if (selection == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

} // namespace
#endif

bool screenCompositesWindows()
{
#if QT_CONFIG(xcb)
    if (const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t *connection = x11->connection())
            return compositingManagerRuns(connection);
    }
#endif
    return true;
}

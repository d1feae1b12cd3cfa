#pragma once

// Where the desktop has no tray, the tray menu (settings, exit) opens only on a right click on
// the clock widget or on the side panel: hiding the one of them still shown would leave no way
// to the menu.
inline bool hidesLastWayToMenu(bool trayAvailable, bool widgetShown, bool panelShown)
{
    return !trayAvailable && !widgetShown && !panelShown;
}

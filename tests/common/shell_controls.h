#pragma once

// The clock widget, the side panel and the message window as a user reaches them: what they
// show, their arrows, tray menu entries and buttons, found by their object names.

#include "window_controls.h"

#include "shell_ui/clock_widget.h"
#include "shell_ui/message_window.h"
#include "shell_ui/program.h"
#include "shell_ui/side_panel.h"
#include "widgets_ui/picture_button.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

// The clock's two-line status text as the widget holds it (whole, whatever it paints).
inline QString clockText(const ClockWidget &widget)
{
    return control<QLabel>(widget, "statusLabel")->text();
}

// The text of the message window: the message shown last, also after the window closed.
inline QString shownMessage(const MessageWindow &window)
{
    return control<QLabel>(window, "messageLabel")->text();
}

// A click on the widget's left or right arrow, of the pair the text colour shows. With no
// arrow shown there is nothing to click: the test stops and says so.
inline void clickArrow(const ClockWidget &widget, bool right)
{
    const char *const names[] = {right ? "whiteRightArrow" : "whiteLeftArrow", right ? "blackRightArrow" : "blackLeftArrow"};
    for (const char *name : names) {
        PictureButton *arrow = control<PictureButton>(widget, name);
        if (arrow->isVisibleTo(&widget)) {
            QTest::mouseClick(arrow, Qt::LeftButton);
            return;
        }
    }
    std::fprintf(stderr, "FAIL: the clock widget shows no %s arrow to click\n", right ? "right" : "left");
    std::abort();
}

// An entry of the tray menu chosen: "settingsEntry", "refreshEntry", "ringBellEntry" (under
// "Звонки"), "timetableEntry", "menuEntry", "exitEntry".
inline void chooseTrayEntry(const ClockWidget &widget, const char *entry)
{
    control<QAction>(widget, entry)->trigger();
}

// A click on one of the side panel's buttons: "timetableButton", "menuButton", "bellsButton".
inline void clickPanelButton(const SidePanel &panel, const char *button)
{
    QTest::mouseClick(control<PictureButton>(panel, button), Qt::LeftButton);
}

// The settings window opened as a user opens it: the full form from the tray menu's
// "Настройка", the bell schedules alone from the side panel's bells button.
inline void openSettingsWindow(const Program &program, bool fullForm)
{
    if (fullForm)
        chooseTrayEntry(*program.clockWidget, "settingsEntry");
    else
        clickPanelButton(*program.sidePanel, "bellsButton");
}

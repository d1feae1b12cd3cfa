#pragma once

#include <QString>

// The canteen menu page of a date: an HTML document from the school server, shown as it comes.

// The window caption in menu mode: "Меню " and the school's name (the caption alone while the
// name is not set).
QString menuCaption(const QString &schoolName);

// The server marks a day without a menu by a page with this phrase (case-sensitive).
bool isEmptyMenu(const QString &page);

// The message when the browser could not show a menu page.
QString menuNotShownMessage();

// The window size while a menu page is shown.
constexpr int kMenuWindowWidth = 480;
constexpr int kMenuWindowHeight = 700;

// What a menu request brought. The page keeps every character of the answer.
struct MenuAnswer final {
    enum class Kind {
        RequestFailed, // hide the window and show `message`
        EmptyMenu,     // the empty-state panel with its animation, window size unchanged
        Page,          // show `page` (possibly empty) in the browser at the menu size
    };
    Kind kind = Kind::Page;
    QString page;
    QString message;
};
MenuAnswer readMenuAnswer(const QString &answer);

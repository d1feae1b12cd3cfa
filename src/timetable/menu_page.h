#pragma once

#include <QByteArray>
#include <QString>

// The canteen menu page of a date: an HTML document from the school server, shown as it comes.

// The window caption in menu mode: "Меню " and the school's name (the caption alone while the
// name is not set).
QString menuCaption(const QString &schoolName);

// The server marks a day without a menu by a page with this phrase (case-sensitive).
bool isEmptyMenu(const QString &page);

// The text of a menu page's bytes, by what tells which characters they are, as a browser
// reads a page: a byte order mark; else the charset the server names (`serverCharset`, from
// its Content-Type); else the charset the page names in a meta tag near its top; else UTF-8
// when the bytes are UTF-8; else `codePage`, the program's own. A charset no converter knows
// is passed over. A body of a lone LF is an empty page, as for every answer.
QString menuPageText(const QByteArray &body, const QString &serverCharset, const QString &codePage);

// The charset a page names in its first 1024 bytes, by `<meta charset=...>` or by the
// Content-Type of `<meta http-equiv=...>`; "" when it names none.
QString metaCharset(const QByteArray &body);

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

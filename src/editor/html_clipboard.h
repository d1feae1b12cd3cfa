#pragma once

#include "editor/time_grid.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QMimeData;

// HTML on the clipboard: the bell table of the shown weekday, the CF_HTML block that Windows
// programs read, and the one clipboard operation of the program.

// `text` with "&", "<" and ">" written as entities, for texts from files and the server.
QString htmlEscaped(const QString &text);

// Image9Click's table: a header row and one row per lesson 1..10 with its number, start, end,
// length and break as the grid shows them; a blank cell is "<td> </td>".
QString bellDayTable(const TimeGrid &grid);

// The same table as text: tab-separated cells, one line per row ("\n" between lines), a
// blank time as an empty cell; for programs that paste plain text only.
QString bellDayText(const TimeGrid &grid);

// A cell of a text table: tabs and line breaks inside it become spaces, so that it stays one
// cell of one row.
QString textCell(const QString &text);

// The largest CF_HTML block: its length has to fit the six digits of EndFragment.
constexpr int kMaxHtmlClipboardBlock = 999999;

// FormatHTMLClipboardHeader: the fragment bytes behind the 81-byte description (no
// surrounding document, StartHTML and EndHTML -1, StartFragment 81) and followed by CR LF;
// EndFragment is the whole block's length in six digits. Empty when the block would be longer
// than kMaxHtmlClipboardBlock.
QByteArray FormatHTMLClipboardHeader(const QByteArray &HTMLText);

// How HTML is offered on the clipboard: the bare fragment as "text/html" (what Linux desktop
// programs read), or the CF_HTML block with its terminating zero byte under the raw Windows
// format "HTML Format".
enum class HtmlClipboardForm { TextHtml, WindowsHtmlFormat };
HtmlClipboardForm nativeHtmlClipboardForm();

// The clipboard data for `html` in `form`, holding that one format only, and `text` as
// "text/plain" beside it when given. Null when the HTML is too long for the form.
std::unique_ptr<QMimeData> htmlMimeData(const QString &html, HtmlClipboardForm form, const QString &text = QString());

// StrToClipboard: puts `html` on the system clipboard in the native form. False, with the
// reason in `error`, when it could not.
bool StrToClipboard(const QString &html, QString *error);
// The same with `text` as the plain form beside the HTML.
bool StrToClipboard(const QString &html, const QString &text, QString *error);

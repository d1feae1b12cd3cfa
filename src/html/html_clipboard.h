#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QMimeData;

// The forms a table takes on the clipboard: HTML cells with their outside text escaped, plain
// text cells, the CF_HTML block that Windows programs read, and the clipboard data holding them.

// `text` with "&", "<" and ">" written as entities, for texts from files and the server.
QString htmlEscaped(const QString &text);

// A cell of a text table: tabs and line breaks inside it become spaces, so that it stays one
// cell of one row.
QString textCell(const QString &text);

// The largest CF_HTML block: its length has to fit the six digits of EndFragment.
constexpr int kMaxHtmlClipboardBlock = 999999;

// The CF_HTML block of `fragment`: its bytes behind the 81-byte description (no
// surrounding document, StartHTML and EndHTML -1, StartFragment 81) and followed by CR LF;
// EndFragment is the whole block's length in six digits. Empty when the block would be longer
// than kMaxHtmlClipboardBlock.
QByteArray cfHtmlBlock(const QByteArray &fragment);

// How HTML is offered on the clipboard: the bare fragment as "text/html" (what Linux desktop
// programs read), or the CF_HTML block with its terminating zero byte under the raw Windows
// format "HTML Format". The form of the running system is platform_ui/clipboard.h's.
enum class HtmlClipboardForm { TextHtml, WindowsHtmlFormat };

// The clipboard data for `html` in `form`, holding that one format only, and `text` as
// "text/plain" beside it when given. Null when the HTML is too long for the form.
std::unique_ptr<QMimeData> htmlMimeData(const QString &html, HtmlClipboardForm form, const QString &text = QString());

#pragma once

#include "html/html_clipboard.h"

#include <QString>

// The one clipboard operation of the program: HTML, with plain text beside it, in the form the
// running system's programs read.

// Windows: the CF_HTML block under "HTML Format"; elsewhere "text/html".
HtmlClipboardForm nativeHtmlClipboardForm();

// Puts `html` on the system clipboard in the native form. False, with the
// reason in `error`, when it could not.
bool copyHtmlToClipboard(const QString &html, QString *error);
// The same with `text` as the plain form beside the HTML.
bool copyHtmlToClipboard(const QString &html, const QString &text, QString *error);

#include "platform_ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

HtmlClipboardForm nativeHtmlClipboardForm()
{
#ifdef Q_OS_WIN
    return HtmlClipboardForm::WindowsHtmlFormat;
#else
    return HtmlClipboardForm::TextHtml;
#endif
}

bool copyHtmlToClipboard(const QString &html, QString *error)
{
    return copyHtmlToClipboard(html, QString(), error);
}

bool copyHtmlToClipboard(const QString &html, const QString &text, QString *error)
{
    QClipboard *clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    std::unique_ptr<QMimeData> data = htmlMimeData(html, nativeHtmlClipboardForm(), text);
    if (!clipboard || !data) {
        *error = clipboard ? QStringLiteral("Слишком большой текст для буфера обмена")
                           : QStringLiteral("Буфер обмена недоступен");
        return false;
    }
    clipboard->setMimeData(data.release());
    return true;
}

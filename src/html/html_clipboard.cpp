/*
 * Prepares table texts and a finished HTML fragment for the clipboard. htmlMimeData takes the HTML
 * as it is, so its texts must have been through htmlEscaped before; for Windows it wraps the
 * fragment with cfHtmlBlock and turns an empty block into null.
 */
#include "html/html_clipboard.h"

#include <QMimeData>

namespace {

// The lines before EndFragment take 13 + 14 + 12 + 22 = 61 bytes and its label 12 more, which
// gives 73. A change to the description moves this offset and the 81 in StartFragment.
constexpr int kEndFragmentDigitsAt = 73;
constexpr int kEndFragmentDigits = 6;

QString windowsHtmlFormatMime()
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"HTML Format\"");
}

} // namespace

QString htmlEscaped(const QString &text)
{
    // Qt's escape also writes '"' as "&quot;". These texts stand only between tags, where a
    // quote needs no entity, and the copies keep the quotes as they were typed.
    return text.toHtmlEscaped().replace(QStringLiteral("&quot;"), QStringLiteral("\""));
}

QString textCell(const QString &text)
{
    QString cell = text;
    for (QChar &c : cell)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return cell.trimmed();
}

QByteArray cfHtmlBlock(const QByteArray &fragment)
{
    QByteArray block = QByteArrayLiteral("Version:0.9\r\n"
                                         "StartHTML:-1\r\n"
                                         "EndHTML:-1\r\n"
                                         "StartFragment:000081\r\n"
                                         "EndFragment:000000\r\n");
    block += fragment;
    block += "\r\n";
    if (block.size() > kMaxHtmlClipboardBlock)
        return QByteArray();
    // A fragment of 10 bytes gives 81 + 10 + 2 = 93, written "000093". The padding keeps the
    // width, so the replacement shifts nothing.
    const QByteArray length = QByteArray::number(block.size()).rightJustified(kEndFragmentDigits, '0');
    block.replace(kEndFragmentDigitsAt, kEndFragmentDigits, length);
    return block;
}

std::unique_ptr<QMimeData> htmlMimeData(const QString &html, HtmlClipboardForm form, const QString &text)
{
    auto data = std::make_unique<QMimeData>();
    if (form == HtmlClipboardForm::TextHtml) {
        data->setHtml(html);
    } else {
        const QByteArray block = cfHtmlBlock(html.toUtf8());
        if (block.isEmpty())
            return nullptr;
        data->setData(windowsHtmlFormatMime(), block + '\0');
    }
    if (!text.isEmpty())
        data->setText(text);
    return data;
}

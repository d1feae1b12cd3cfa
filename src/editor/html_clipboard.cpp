/*
 * Renders a time grid as an HTML table and as tab-separated text, and puts HTML with optional
 * plain text on the system clipboard. Both renderings read the same boxes and differ in how they
 * show a blank time. On the clipboard path, StrToClipboard asks htmlMimeData for the platform's
 * form, which on Windows wraps the UTF-8 bytes with FormatHTMLClipboardHeader. An HTML block that
 * is too long travels back as an empty array, then a null pointer, then false with an error text.
 */
#include "editor/html_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

namespace {

// Offset of the EndFragment digits in the header: the four lines before it take 13 + 14 + 12 + 22
// = 61 bytes and "EndFragment:" 12 more. Any change to the header text must change this too.
constexpr int kEndFragmentDigitsAt = 73;
constexpr int kEndFragmentDigits = 6;

QString cell(const QString &text)
{
    return QStringLiteral("<td>") + htmlEscaped(text) + QStringLiteral("</td>");
}

// A time cell from an hour box and a minute box; blank when both are.
QString timeCell(const TimeGrid &grid, int i, int hourColumn, int minuteColumn)
{
    const QString time = grid(i, hourColumn) + QLatin1Char(':') + grid(i, minuteColumn);
    // Only two blank boxes give " : "; an hour "8" with a blank minute still appears as "8: ".
    return time == QStringLiteral(" : ") ? cell(blankItem()) : cell(time);
}

QString lessonRow(const TimeGrid &grid, int i)
{
    return QStringLiteral("<tr>") + cell(QString::number(i))
        + timeCell(grid, i, StartHour, StartMinute) + timeCell(grid, i, EndHour, EndMinute)
        + cell(grid(i, Length)) + cell(grid(i, Break)) + QStringLiteral("</tr>");
}

// A time as the grid shows it; empty when both boxes are blank.
QString timeText(const TimeGrid &grid, int i, int hourColumn, int minuteColumn)
{
    const QString time = grid(i, hourColumn) + QLatin1Char(':') + grid(i, minuteColumn);
    return time == QStringLiteral(" : ") ? QString() : time;
}

QString windowsHtmlFormatMime()
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"HTML Format\"");
}

} // namespace

// A single pass over the input, so the "&" of an entity just written is not escaped again: "a<b"
// becomes "a&lt;b". Quotes pass unchanged, so the result suits element text, not attribute values.
QString htmlEscaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

QString bellDayTable(const TimeGrid &grid)
{
    QString table = QStringLiteral("<table border=\"1\" style=\"border-collapse: collapse;\">"
                                   "<tr><td>№</td><td>Начало</td><td>Окончание</td>"
                                   "<td>Длительность</td><td>Перемена</td></tr>");
    for (int i = 1; i <= kLessons; ++i)
        table += lessonRow(grid, i);
    return table + QStringLiteral("</table>");
}

QString textCell(const QString &text)
{
    QString cell = text;
    for (QChar &c : cell)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    // Trimming also turns the blank item " " into an empty cell.
    return cell.trimmed();
}

QString bellDayText(const TimeGrid &grid)
{
    QStringList lines{QStringLiteral("№\tНачало\tОкончание\tДлительность\tПеремена")};
    for (int i = 1; i <= kLessons; ++i) {
        lines << QStringList{QString::number(i), timeText(grid, i, StartHour, StartMinute),
                             timeText(grid, i, EndHour, EndMinute), textCell(grid(i, Length)),
                             textCell(grid(i, Break))}
                     .join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray FormatHTMLClipboardHeader(const QByteArray &HTMLText)
{
    QByteArray block = QByteArrayLiteral("Version:0.9\r\n"
                                         "StartHTML:-1\r\n"
                                         "EndHTML:-1\r\n"
                                         "StartFragment:000081\r\n"
                                         "EndFragment:000000\r\n");
    block += HTMLText;
    block += "\r\n";
    if (block.size() > kMaxHtmlClipboardBlock)
        return QByteArray();
    // The size is taken after the closing CR LF, so 10 bytes of HTML give 81 + 10 + 2 = 93,
    // written "000093". Padding to six digits keeps the replacement from shifting the fragment.
    const QByteArray length = QByteArray::number(block.size()).rightJustified(kEndFragmentDigits, '0');
    block.replace(kEndFragmentDigitsAt, kEndFragmentDigits, length);
    return block;
}

HtmlClipboardForm nativeHtmlClipboardForm()
{
#ifdef Q_OS_WIN
    return HtmlClipboardForm::WindowsHtmlFormat;
#else
    return HtmlClipboardForm::TextHtml;
#endif
}

std::unique_ptr<QMimeData> htmlMimeData(const QString &html, HtmlClipboardForm form, const QString &text)
{
    auto data = std::make_unique<QMimeData>();
    if (form == HtmlClipboardForm::TextHtml) {
        data->setHtml(html);
    } else {
        // Converted to UTF-8 first because the header counts bytes, not characters.
        const QByteArray block = FormatHTMLClipboardHeader(html.toUtf8());
        if (block.isEmpty())
            return nullptr;
        // The zero byte is added after the length was written, so EndFragment does not count it.
        data->setData(windowsHtmlFormatMime(), block + '\0');
    }
    if (!text.isEmpty())
        data->setText(text);
    return data;
}

bool StrToClipboard(const QString &html, QString *error)
{
    return StrToClipboard(html, QString(), error);
}

bool StrToClipboard(const QString &html, const QString &text, QString *error)
{
    QClipboard *clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    std::unique_ptr<QMimeData> data = htmlMimeData(html, nativeHtmlClipboardForm(), text);
    // `error` must not be null here; it is written only on failure, and a missing clipboard takes
    // precedence over too long a text.
    if (!clipboard || !data) {
        *error = clipboard ? QStringLiteral("Слишком большой текст для буфера обмена")
                           : QStringLiteral("Буфер обмена недоступен");
        return false;
    }
    // The clipboard takes ownership of the data, hence the release.
    clipboard->setMimeData(data.release());
    return true;
}

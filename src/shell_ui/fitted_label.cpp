/*
 * Works out the label's text afresh at each paint: it is split into lines, measured against the
 * contents rectangle, shrunk, elided and drawn. The result isn't kept, so the label's own text and
 * font stay as set.
 */
#include "shell_ui/fitted_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>

namespace {

int widestLine(const QStringList &lines, const QFont &font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

QStringList linesOf(const QString &text)
{
    // "\r\n" comes first, or it would count as two breaks with an empty line between.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    return text.split(lineBreak);
}

bool fits(const QStringList &lines, const QFont &font, const QSize &room)
{
    return widestLine(lines, font) <= room.width() && QFontMetrics(font).height() * int(lines.size()) <= room.height();
}

} // namespace

FittedText fitText(const QString &text, const QFont &font, const QSize &room, qreal smallestPointSize)
{
    const QStringList lines = linesOf(text);
    const int width = room.width();
    QFont fitted = font;
    // A font sized in pixels reports -1 here: it keeps its size and is only elided.
    if (fitted.pointSizeF() > 0) {
        // The next size is tested before it is taken: from 10.2 with a limit of 7 the last is 7.2,
        // as 6.7 would be below.
        while (!fits(lines, fitted, room) && fitted.pointSizeF() - 0.5 >= smallestPointSize)
            fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    }
    const QFontMetrics metrics(fitted);
    QStringList shown;
    for (const QString &line : lines)
        shown << metrics.elidedText(line, Qt::ElideRight, std::max(width, 0));
    return {fitted, shown.join(QLatin1Char('\n'))};
}

FittedText FittedLabel::fitted() const
{
    return fitText(text(), font(), contentsRect().size(), kSmallestPointSize);
}

// Below the height of its lines at the smallest font the text is cut; any width will do, as
// lines too wide are cut off with "…".
QSize FittedLabel::minimumSizeHint() const
{
    QFont smallest = font();
    // A font already smaller than the limit counts as it is, since fitText never enlarges.
    if (smallest.pointSizeF() > 0)
        smallest.setPointSizeF(std::min(smallest.pointSizeF(), kSmallestPointSize));
    const QMargins margins = contentsMargins();
    return {0, QFontMetrics(smallest).height() * int(linesOf(text()).size()) + margins.top() + margins.bottom()};
}

void FittedLabel::paintEvent(QPaintEvent *)
{
    const FittedText shown = fitted();
    QPainter painter(this);
    painter.setFont(shown.font);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown.text,
                          foregroundRole());
}

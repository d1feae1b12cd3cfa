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

} // namespace

FittedText fitText(const QString &text, const QFont &font, int width, qreal smallestPointSize)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineBreak);
    QFont fitted = font;
    if (fitted.pointSizeF() > 0) {
        while (widestLine(lines, fitted) > width && fitted.pointSizeF() - 0.5 >= smallestPointSize)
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
    return fitText(text(), font(), contentsRect().width(), kSmallestPointSize);
}

void FittedLabel::paintEvent(QPaintEvent *)
{
    const FittedText shown = fitted();
    QPainter painter(this);
    painter.setFont(shown.font);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown.text,
                          foregroundRole());
}

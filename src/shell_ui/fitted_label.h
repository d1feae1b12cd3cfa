#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

// A text of one or more lines as it fits a given width: in a smaller font where the font may
// shrink, and with the lines still too wide cut off with "…".
struct FittedText final {
    QFont font;
    QString text; // lines joined by "\n"
};

// Shrinks `font` in half-point steps until the lines of `text` ("\r\n", "\n" or "\r" between
// lines) fit `room`, the widest in its width and all of them in its height, but not below
// `smallestPointSize`; lines that are still too wide are elided at their right end.
FittedText fitText(const QString &text, const QFont &font, const QSize &room, qreal smallestPointSize);

// A label that keeps its text whole (text() is what was set) but paints it fitted into its
// size, so a long text or a large font neither enlarges the window nor runs off its edges.
class FittedLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Below this the two lines of the clock are no longer read from across a classroom desk.
    static constexpr qreal kSmallestPointSize = 7;

    // What the label paints now.
    FittedText fitted() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

/*
 * Draws the switch and reports where a left click was released; the knob moves only when showLocal
 * is called, so a click that the receiver turns down leaves the picture as it was.
 */
#include "server_ui/source_switch.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kBarColour(0x3d, 0x8e, 0xe8);
constexpr int kKnobMargin = 2;
} // namespace

SourceSwitch::SourceSwitch(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sourceSwitch"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SourceSwitch::showLocal(bool local)
{
    local_ = local;
    update();
}

void SourceSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // The position is relative to the widget and can lie outside the bar when the button is let go
    // after dragging away.
    if (event->button() == Qt::LeftButton)
        emit released(int(event->position().x()));
}

// A bar with round ends and a round knob at the side of the source in use.
void SourceSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBarColour);
    const QRectF bar = rect();
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    // In a 56 by 22 bar the knob is 18 wide and starts at x = 36 for local files, at 2 for the
    // server.
    const qreal knob = bar.height() - 2 * kKnobMargin;
    const qreal x = local_ ? bar.width() - knob - kKnobMargin : kKnobMargin;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, kKnobMargin, knob, knob));
}

#include "server_ui/source_switch.h"

#include <QMouseEvent>

SourceSwitch::SourceSwitch(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("sourceSwitch"));
    setFixedSize(56, 22);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#sourceSwitch { background: #3d8ee8; border-radius: 11px; }"
                                 "#knob { background: white; border-radius: 9px; }"));
    knob_ = new QFrame(this);
    knob_->setObjectName(QStringLiteral("knob"));
    knob_->setGeometry(2, 2, 18, 18);
}

void SourceSwitch::showLocal(bool local)
{
    knob_->move(local ? width() - knob_->width() - 2 : 2, 2);
}

void SourceSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit released(int(event->position().x()));
}

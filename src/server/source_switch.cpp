#include "server/source_switch.h"

#include <QMouseEvent>

SourceSwitch::SourceSwitch(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Rectangle21"));
    setFixedSize(56, 22);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#Rectangle21 { background: #3d8ee8; border-radius: 11px; }"
                                 "#Circle1 { background: white; border-radius: 9px; }"));
    Circle1 = new QFrame(this);
    Circle1->setObjectName(QStringLiteral("Circle1"));
    Circle1->setGeometry(2, 2, 18, 18);
}

void SourceSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit released(int(event->position().x()));
}

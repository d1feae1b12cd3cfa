/*
 * Pushes an override cursor on construction and pops it on destruction, only where a QApplication
 * exists to hold it.
 */
#include "widgets_ui/busy_cursor.h"

#include <QApplication>
#include <QCursor>

BusyCursor::BusyCursor()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        active_ = true;
    }
}

BusyCursor::~BusyCursor()
{
    if (active_)
        QApplication::restoreOverrideCursor();
}

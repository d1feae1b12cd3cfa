#include "widgets_ui/error_report.h"

#include <QApplication>
#include <QMessageBox>

namespace ErrorReport {

namespace {

// The box with `text` that is still on screen, if any.
QMessageBox *openBoxWith(const QString &text)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (box && box->objectName() == QLatin1String("ErrorReport") && box->isVisible() && box->text() == text)
            return box;
    }
    return nullptr;
}

} // namespace

void show(const QString &text)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // The same fault met twice in a row (the start applies the source twice) is said once.
    if (QMessageBox *open = openBoxWith(text)) {
        open->raise();
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Ошибка"), text, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("ErrorReport"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->setModal(false);
    box->show();
}

} // namespace ErrorReport

#include "platform/error_report.h"

#include <QApplication>
#include <QMessageBox>

namespace ErrorReport {

void show(const QString &text)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Ошибка"), text, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("ErrorReport"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->setModal(false);
    box->show();
}

} // namespace ErrorReport

void ReportOnce::show(const QString &key, const QString &text)
{
    if (shown_.contains(key))
        return;
    shown_.insert(key);
    qWarning("%s", qUtf8Printable(text));
    ErrorReport::show(text);
}

#pragma once

#include <QSet>
#include <QString>

// The application's general error report: an error that ends a user action is shown in a
// standard message box that does not block the clock; the program goes on.
namespace ErrorReport {
void show(const QString &text);
}

// Reports a lasting problem (a missing file) once instead of at every tick, selection or bell
// that meets it again. A problem that is forgotten (the file is back) is reported again when
// it comes back.
class ReportOnce final {
public:
    // Shows `text` unless the problem `key` was shown and not forgotten since.
    void show(const QString &key, const QString &text);
    void forget(const QString &key) { shown_.remove(key); }

private:
    QSet<QString> shown_;
};

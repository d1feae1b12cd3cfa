#pragma once

#include <QSet>
#include <QString>

#include <functional>

// Reports a lasting problem (a missing file) once instead of at every tick, selection or bell
// that meets it again. A problem that is forgotten (the file is back) is reported again when
// it comes back.
class ReportOnce final {
public:
    // Shows `text` unless the problem `key` was shown and not forgotten since.
    void show(const QString &key, const QString &text);
    void forget(const QString &key) { shown_.remove(key); }

    // Where a report is shown besides the log of warnings; the program sets its message box.
    std::function<void(const QString &text)> report;

private:
    QSet<QString> shown_;
};

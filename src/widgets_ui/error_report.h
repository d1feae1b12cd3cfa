#pragma once

#include <QString>

// The application's general error report: an error that ends a user action is shown in a
// standard message box that does not block the clock; the program goes on.
namespace ErrorReport {
void show(const QString &text);
}

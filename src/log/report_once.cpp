/*
 * Remembers the keys it has shown and returns early on a repeated one.
 */
#include "log/report_once.h"

void ReportOnce::show(const QString &key, const QString &text)
{
    if (shown_.contains(key))
        return;
    shown_.insert(key);
    qWarning("%s", qUtf8Printable(text));
    if (report)
        report(text);
}

#include "clock/scheme_file.h"

namespace {

// Takes the text before the first colon of `rest` and drops it with the colon. Without a
// colon the field is empty and `rest` stays as it is.
QString takeField(QString &rest)
{
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return QString();
    const QString field = rest.left(colon);
    rest.remove(0, colon + 1);
    return field;
}

QString unsetIfSpace(const QString &field)
{
    return field == QLatin1String(" ") ? QString() : field;
}

// "H:MM" from an hour and a minute field; empty when the hour is unset.
QString takeTime(QString &rest)
{
    const QString hour = unsetIfSpace(takeField(rest));
    const QString minute = unsetIfSpace(takeField(rest));
    return hour.isEmpty() ? QString() : hour + QLatin1Char(':') + minute;
}

void readLessonLine(Zvon &zvon, int lesson, QString rest)
{
    int den = 1;
    // Text after the last colon and groups beyond the seventh are ignored.
    while (rest.contains(QLatin1Char(':')) && den <= kZvonEntries) {
        zvon(lesson, den++) = takeTime(rest);
        zvon(lesson, den++) = takeTime(rest);
        takeField(rest); // the lesson length: the clock works from start and end
        zvon(lesson, den++) = unsetIfSpace(takeField(rest));
    }
}

} // namespace

void readSchemeInto(Zvon &zvon, const QStringList &lines)
{
    for (int i = 1; i <= kLessons; ++i)
        readLessonLine(zvon, i, lines.value(i - 1));
}

#include "files/file_listing.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The run of digits of `text` from `i`, and where it ends.
QStringView digitRun(const QString &text, qsizetype i, qsizetype &end)
{
    end = i;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    return QStringView(text).mid(i, end - i);
}

// Compares two digit runs by their value; of equal values the one with more leading zeros
// comes first ("01" before "1").
int compareNumbers(QStringView a, QStringView b)
{
    const auto significant = [](QStringView run) {
        qsizetype zeros = 0;
        while (zeros < run.size() - 1 && run.at(zeros) == QLatin1Char('0'))
            ++zeros;
        return run.mid(zeros);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    if (const int order = x.compare(y))
        return order;
    return a.size() == b.size() ? 0 : (a.size() > b.size() ? -1 : 1);
}

// Natural order without regard to the locale: digit runs as numbers, letters without case.
// QCollator in numeric mode does not serve: in the C and POSIX locales (a machine without
// LANG, and the test runs) it leaves numeric mode aside and puts "10" before "2" and "track 10"
// before "track 9"; with ICU in ru_RU it holds "01" and "1", and "B" and "b", to be equal, so
// such names come in the order the folder gave them, and it puts "1" before "01 a.mp3".
int compareNaturally(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = 0;
            qsizetype endB = 0;
            if (const int order = compareNumbers(digitRun(a, i, endA), digitRun(b, j, endB)))
                return order;
            i = endA;
            j = endB;
            continue;
        }
        const QChar x = a.at(i).toCaseFolded();
        const QChar y = b.at(j).toCaseFolded();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b); // equal but for case: still a fixed order
}

} // namespace

void sortNaturally(QStringList &names)
{
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return compareNaturally(a, b) < 0; });
}

void listFilesDepthFirst(const QString &folder, QStringList &files)
{
    const QDir dir(folder);
    QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    sortNaturally(names);
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        // A link to a folder is not followed, so a loop of links cannot make the listing endless.
        if (info.isDir() && !info.isSymLink())
            listFilesDepthFirst(path, files);
        else if (info.isFile())
            files.append(path);
    }
}

/*
 * Turns the text lines of a bell scheme file into a fixed table of raw fields and back, and builds
 * the paths inside the scheme folder. Reading cuts each line at its colons; writing joins the
 * fields with colons again and hands the lines to the text file writer. The field texts are not
 * interpreted, so what an editor stored comes back as it was. A scheme's name is checked before
 * its file is read, written or removed.
 */
#include "schemes/scheme_file.h"

#include "files/text_file.h"

#include <QFile>

namespace {

// An index past the end gives an empty line, so a file of three lines still fills the table:
// lessons 4 to 10 get empty fields.
QString lineAt(const QStringList &lines, int index)
{
    return index < lines.size() ? lines.at(index) : QString();
}

// The fields of one line: the text before each colon; once no colon is left, empty fields.
std::array<QString, kSchemeFields> fieldsOfLine(const QString &line)
{
    std::array<QString, kSchemeFields> fields;
    qsizetype from = 0;
    for (QString &field : fields) {
        // Only text closed by a colon is a field: "8:30:9" gives "8" and "30", while the "9" is
        // dropped and fields 3 to 42 stay empty.
        const qsizetype colon = line.indexOf(QLatin1Char(':'), from);
        if (colon < 0)
            break;
        field = line.mid(from, colon - from);
        from = colon + 1;
    }
    return fields;
}

// Whether a line holds anything but colons and spaces.
bool holdsTime(const QString &line)
{
    for (const QChar c : line)
        if (c != QLatin1Char(':') && !c.isSpace())
            return true;
    return false;
}

QString lineOfFields(const std::array<QString, kSchemeFields> &fields)
{
    // The colon after the last field matters too: the reader takes only what stands before a colon
    // and would lose field 42 without it.
    QString line;
    for (const QString &field : fields)
        line += field + QLatin1Char(':');
    return line;
}

// The lines of a file; a missing file is no error, one that exists but cannot be read is.
std::optional<QStringList> readLinesOfExisting(const QString &path, const QString &codepage,
                                               QString *error)
{
    QString reason;
    std::optional<QStringList> lines = readTextLines(path, codepage, &reason);
    // For a missing file `error` stays untouched, so a caller that passed an empty text can tell
    // "no list yet" from "list unreadable".
    if (!lines && error && QFile::exists(path))
        *error = reason;
    return lines;
}

// Returns true when the name is refused. `error` is written without a null check, so callers must
// pass a real string.
bool refuseBadName(const QString &name, QString *error)
{
    if (isPlainSchemeName(name))
        return false;
    *error = badSchemeNameMessage() + QStringLiteral(": ") + name;
    return true;
}

} // namespace

SchemeFields schemeFilledWith(const QString &text)
{
    SchemeFields scheme;
    for (auto &line : scheme.field)
        line.fill(text);
    return scheme;
}

SchemeFields readSchemeLines(const QStringList &lines)
{
    SchemeFields scheme;
    for (int i = 0; i < kLessons; ++i)
        scheme.field[size_t(i)] = fieldsOfLine(lineAt(lines, i));
    for (int i = kLessons; i < lines.size(); ++i)
        if (holdsTime(lines.at(i)))
            scheme.lessonsPastTen.append(i + 1);
    return scheme;
}

QStringList schemeFileLines(const SchemeFields &scheme)
{
    QStringList lines;
    for (const auto &fields : scheme.field)
        lines.append(lineOfFields(fields));
    return lines;
}

QStringList emptySchemeLines()
{
    return schemeFileLines(schemeFilledWith(QStringLiteral(" ")));
}

QString schemeWithoutBellsMessage(const QString &path)
{
    return QStringLiteral("В файле расписания ") + path
        + QStringLiteral(" нет ни одного звонка: файл пуст или испорчен, звонки по нему не подаются.");
}

QString listWithoutSchemesMessage(const QString &path)
{
    return QStringLiteral("В списке расписаний ") + path
        + QStringLiteral(" нет ни одного расписания: файл пуст или обрезан, звонки не подаются.");
}

QString schemeListPath(const QString &folder)
{
    return schemeFilePath(folder, kSchemeListName);
}

// The name is not checked here; whoever passes a name from outside must call isPlainSchemeName
// first, as the functions below do.
QString schemeFilePath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".ini");
}

std::optional<SchemeList> readSchemeListFile(const QString &folder, const QString &codepage,
                                             QString *error)
{
    const std::optional<QStringList> lines = readLinesOfExisting(schemeListPath(folder), codepage, error);
    if (!lines)
        return std::nullopt;
    // A list cut off early is still returned, with `whole` false, so a value here does not mean a
    // complete list.
    return readSchemeList(*lines);
}

bool writeSchemeListFile(const QString &folder, const SchemeList &list, const QString &codepage,
                         QString *error)
{
    return writeTextLines(schemeListPath(folder), schemeListLines(list), codepage, error);
}

std::optional<SchemeFields> readSchemeFile(const QString &folder, const QString &name,
                                   const QString &codepage, QString *error)
{
    // This return leaves `error` untouched, unlike the refusal when writing.
    if (!isPlainSchemeName(name))
        return std::nullopt;
    const std::optional<QStringList> lines = readTextLines(schemeFilePath(folder, name), codepage, error);
    if (!lines)
        return std::nullopt;
    return readSchemeLines(*lines);
}

bool writeSchemeFile(const QString &folder, const QString &name, const SchemeFields &scheme,
                    const QString &codepage, QString *error)
{
    if (refuseBadName(name, error))
        return false;
    return writeTextLines(schemeFilePath(folder, name), schemeFileLines(scheme), codepage, error);
}

bool writeEmptySchemeFile(const QString &folder, const QString &name, const QString &codepage,
                         QString *error)
{
    return writeSchemeFile(folder, name, schemeFilledWith(QStringLiteral(" ")), codepage, error);
}

void removeSchemeFile(const QString &folder, const QString &name)
{
    if (isPlainSchemeName(name))
        QFile::remove(schemeFilePath(folder, name));
}

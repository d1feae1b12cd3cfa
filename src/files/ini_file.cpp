/*
 * Edits an INI file as a list of lines, so lines that set none of the given keys pass through as
 * they are. storeIniValues reads the bytes, withIniValues finds the section and changes its lines
 * in memory, and writeFileWhole puts the result in the file's place. Section and key names match
 * without regard to case.
 */
#include "files/ini_file.h"

#include "files/text_file.h"

#include <QFile>

namespace {

// Backslashes are doubled before the quotes get theirs; the other way round, the backslash put
// before a quote would be doubled too. The value a"b\c becomes "a\"b\\c".
QString quoted(const QString &value)
{
    QString text = value;
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool isSectionLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
}

QString sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

QString keyOf(const QString &line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const QString trimmed = line.trimmed();
    if (equals < 0 || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return QString();
    return line.left(equals).trimmed();
}

} // namespace

QStringList withIniValues(const QStringList &lines, const QString &section, const IniValues &values)
{
    QStringList out = lines;
    qsizetype begin = -1;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (isSectionLine(out.at(i)) && sectionName(out.at(i)).compare(section, Qt::CaseInsensitive) == 0) {
            begin = i;
            break;
        }
    if (begin < 0) {
        if (!out.isEmpty() && !out.last().trimmed().isEmpty())
            out.append(QString());
        out.append(QLatin1Char('[') + section + QLatin1Char(']'));
        begin = out.size() - 1;
    }
    qsizetype end = begin + 1;
    while (end < out.size() && !isSectionLine(out.at(end)))
        ++end;
    // New keys go after the section's last non-empty line, before the blank lines that part it
    // from the next section.
    qsizetype insertAt = end;
    // The bound stops at the header: where a section has only blank lines, new keys go right under
    // it.
    while (insertAt > begin + 1 && out.at(insertAt - 1).trimmed().isEmpty())
        --insertAt;
    for (const auto &[key, value] : values) {
        const QString line = key + QLatin1Char('=') + quoted(value);
        bool found = false;
        // The loop goes on after a match, so a key that stands twice in the section gets the new
        // value in both places.
        for (qsizetype i = begin + 1; i < end; ++i)
            if (keyOf(out.at(i)).compare(key, Qt::CaseInsensitive) == 0) {
                out[i] = line;
                found = true;
            }
        if (!found) {
            out.insert(insertAt, line);
            // Both bounds move with the inserted line: new keys keep their order, and a key given
            // twice in `values` is found and replaced the second time.
            ++insertAt;
            ++end;
        }
    }
    return out;
}

bool storeIniValues(const QString &path, const QString &section, const IniValues &values, QString *error)
{
    QByteArray bytes;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("Не удалось прочитать файл ") + path + QStringLiteral(": ") + file.errorString();
            return false;
        }
        bytes = file.readAll();
        file.close();
    }
    // One CR LF anywhere makes all line ends CR LF; a missing or empty file gets CR LF too.
    const QString eol = bytes.contains("\r\n") || bytes.isEmpty() ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QStringList lines = withIniValues(splitLines(QString::fromUtf8(bytes)), section, values);
    return writeFileWhole(path, (lines.join(eol) + eol).toUtf8(), error);
}

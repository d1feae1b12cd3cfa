/*
 * Reads small text files into lines and writes files back so that a failed save leaves the old one
 * in place. Reading goes from bounded bytes through an encoding to splitLines; readTextFile also
 * hands back the encoding it found, which the caller passes to writeTextLines to save the file as
 * it was. The text writers and copyFileWhole end in writeFileWhole, the one place that replaces a
 * target. The writing functions set `error` without testing it, so it must not be null there,
 * while the readers of lines accept null.
 */
#include "files/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

QString cannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") + reason;
}

} // namespace

bool isKnownCodepage(const QString &codepage)
{
    return QStringEncoder(codepage.toLatin1().constData()).isValid();
}

QString unknownCodepageMessage(const QString &codepage)
{
    return QStringLiteral("Неизвестная кодовая страница \"") + codepage
        + QStringLiteral("\" (параметр codepage в urokomer.ini). Списки и схемы звонков не записываются, "
                         "пока в urokomer.ini не указана верная кодовая страница, например windows-1251.");
}

QString decodeText(const QByteArray &bytes, const QString &codepage)
{
    QStringDecoder decoder(codepage.toLatin1().constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

// An unknown code page falls back to UTF-8 here, as in decodeText, so the two stay a pair for the
// round trip in charactersOutsideCodepage. The default flags write no byte order mark.
QByteArray encodeText(const QString &text, const QString &codepage)
{
    QStringEncoder encoder(codepage.toLatin1().constData(), QStringConverter::Flag::Default);
    if (!encoder.isValid())
        encoder = QStringEncoder(QStringEncoder::Utf8);
    return encoder.encode(text);
}

// A character fits when it comes back unchanged from encoding and decoding. The whole text is
// tried first, so the slow walk over single characters runs only when something was lost. For
// windows-1251 the text "Ω, Ω" gives "Ω".
QString charactersOutsideCodepage(const QString &text, const QString &codepage)
{
    if (decodeText(encodeText(text, codepage), codepage) == text)
        return QString();
    QString outside;
    // One character at a time, as code points, so that a pair of surrogates stays whole.
    for (const uint code : text.toUcs4()) {
        const char32_t point = code;
        const QString character = QString::fromUcs4(&point, 1);
        if (decodeText(encodeText(character, codepage), codepage) != character && !outside.contains(character))
            outside += character;
    }
    return outside;
}

// A line is added when its end is met, so "a\r\n\r\nb" gives "a", "" and "b". What is left after
// the last line end counts only if it is not empty: "a\n" gives just "a".
QStringList splitLines(const QString &text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

namespace {

// The bytes of a file of the program, at most kMaxTextFileBytes of them.
std::optional<QByteArray> readTextBytes(const QString &path, QString *error)
{
    // The first check that fails sets the reason and skips the rest, so the file is open exactly
    // when `reason` is still empty after the chain.
    QString reason;
    QFile file(path);
    if (!file.exists())
        reason = QStringLiteral("Файл не найден: ") + path;
    else if (QFileInfo(path).isDir())
        reason = QStringLiteral("Не удалось прочитать файл ") + path + QStringLiteral(": на его месте папка");
    else if (!file.open(QIODevice::ReadOnly))
        reason = QStringLiteral("Не удалось прочитать файл ") + path + QStringLiteral(": ") + file.errorString();
    else if (file.size() > kMaxTextFileBytes)
        reason = QStringLiteral("Файл ") + path + QStringLiteral(" больше 1 МБ и не читается: это не файл программы");
    if (reason.isEmpty()) {
        // A file may grow between the size check and the read: read no more than the bound.
        QByteArray bytes = file.read(kMaxTextFileBytes + 1);
        // The one byte asked for beyond the bound tells a file of exactly 1048576 bytes, which is
        // accepted, from one that has grown past it, which is refused rather than cut short.
        if (bytes.size() <= kMaxTextFileBytes && file.error() == QFileDevice::NoError)
            return bytes;
        reason = QStringLiteral("Не удалось прочитать файл ") + path;
    }
    if (error)
        *error = reason;
    return std::nullopt;
}

const QByteArray kUtf8ByteOrderMark("\xEF\xBB\xBF");

} // namespace

std::optional<QStringList> readTextLines(const QString &path, const QString &codepage, QString *error)
{
    const std::optional<QByteArray> bytes = readTextBytes(path, error);
    if (!bytes)
        return std::nullopt;
    return splitLines(decodeText(*bytes, codepage));
}

// Plain ASCII, an empty file included, keeps the program's code page, so letters added later are
// saved in that. "Да" in windows-1251 is C4 E0: C4 opens a two-byte UTF-8 sequence that E0 cannot
// continue, hence `codepage`. The same word in UTF-8 is D0 94 D0 B0 and decodes without error.
TextEncoding encodingOfText(const QByteArray &bytes, const QString &codepage)
{
    // The cast matters where char is signed: a byte such as 0xC4 would be negative there and pass
    // for ASCII.
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return {codepage, false};
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works when its result is taken, and only then knows of an error.
    const QString decoded = utf8.decode(bytes);
    Q_UNUSED(decoded);
    if (utf8.hasError())
        return {codepage, false};
    return {QStringLiteral("UTF-8"), bytes.startsWith(kUtf8ByteOrderMark)};
}

std::optional<TextFile> readTextFile(const QString &path, const QString &codepage, QString *error)
{
    const std::optional<QByteArray> bytes = readTextBytes(path, error);
    if (!bytes)
        return std::nullopt;
    const TextEncoding encoding = encodingOfText(*bytes, codepage);
    // The decoder leaves a byte order mark out of the text; the encoding remembers it.
    return TextFile{splitLines(decodeText(*bytes, encoding.codepage)), encoding};
}

bool writeFileWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile leaves the target alone until commit; a return before that drops the temporary
    // file with the object.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = cannotWrite(path, file.errorString());
        return false;
    }
    // A short write only fills the buffer: a full disk shows in the flush. The commit must not
    // follow a failed flush, because it would still put the short file in the target's place.
    const bool written = file.write(bytes) == bytes.size() && file.flush() && file.error() == QFileDevice::NoError;
    if (!written) {
        *error = cannotWrite(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = cannotWrite(path, file.errorString());
        return false;
    }
    return true;
}

bool copyFileWhole(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Не удалось прочитать файл ") + from + QStringLiteral(": ") + source.errorString();
        return false;
    }
    const QByteArray bytes = source.readAll();
    // readAll reports a failure only through error(). Without this check a half-read source would
    // replace a good target.
    if (source.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Не удалось прочитать файл ") + from + QStringLiteral(": ") + source.errorString();
        return false;
    }
    return writeFileWhole(to, bytes, error);
}

bool writeTextLines(const QString &path, const QStringList &lines, const QString &codepage,
                    QString *error)
{
    // Checked before encoding, because encodeText would quietly write UTF-8 for a name it does not
    // know.
    if (!isKnownCodepage(codepage)) {
        *error = unknownCodepageMessage(codepage);
        return false;
    }
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return writeFileWhole(path, encodeText(text, codepage), error);
}

// The mark has to be put in front by hand, since encodeText writes none. With byteOrderMark set
// the text goes out as UTF-8 whatever `codepage` says; encodingOfText sets the mark only together
// with "UTF-8".
bool writeTextLines(const QString &path, const QStringList &lines, const TextEncoding &encoding, QString *error)
{
    if (!encoding.byteOrderMark)
        return writeTextLines(path, lines, encoding.codepage, error);
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return writeFileWhole(path, kUtf8ByteOrderMark + text.toUtf8(), error);
}

void removeStaleSaveFiles(const QString &folder)
{
    // The ending must be one of the three kinds followed by a dot and exactly six letters or
    // digits: "a.ini.x7Kq2B" is removed, "a.ini" and "a.ini.bak" stay.
    static const QRegularExpression leftover(QStringLiteral("\\.(ini|bcs|desktop)\\.[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        if (leftover.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Files of the program: text files (scheme files, scheme lists, downloaded copies) in lines
// of a configurable 8-bit code page (ICU names such as "windows-1251") ended by CR LF, and the
// one way every file of the program is written, whole or not at all.

// The largest text file the program reads. Its files are a few kilobytes; anything this large
// is not one of them and would only cost time and memory at every read.
inline constexpr qint64 kMaxTextFileBytes = 1024 * 1024;

// True when `codepage` names a code page the converters know.
bool isKnownCodepage(const QString &codepage);
// What to tell the user about a code page setting no converter knows.
QString unknownCodepageMessage(const QString &codepage);

// The text of `bytes` in `codepage`; an unknown code page reads as UTF-8.
QString decodeText(const QByteArray &bytes, const QString &codepage);
// `text` in `codepage`; characters the code page cannot hold become the code page's
// substitute byte (0x1A for the windows code pages), so check names with the function below.
QByteArray encodeText(const QString &text, const QString &codepage);
// The characters of `text` that `codepage` cannot hold, each once, in their order; "" when
// the text can be written and read back as it is.
QString charactersOutsideCodepage(const QString &text, const QString &codepage);

// Splits text into lines at CR LF, lone LF or lone CR; a final line end adds no empty line.
QStringList splitLines(const QString &text);

// The lines of a file; nothing when the file does not exist, cannot be read or is larger than
// kMaxTextFileBytes, and then `error` (if given) names the file and says why.
std::optional<QStringList> readTextLines(const QString &path, const QString &codepage,
                                         QString *error = nullptr);

// What a file that people also write by hand is read in, and written back in.
struct TextEncoding final {
    QString codepage;           // an ICU name: the program's code page, or "UTF-8"
    bool byteOrderMark = false; // a UTF-8 file that begins with the byte order mark
    bool operator==(const TextEncoding &other) const
    {
        return codepage == other.codepage && byteOrderMark == other.byteOrderMark;
    }
};

// UTF-8 when `bytes` are valid UTF-8 and not plain ASCII (what an editor of today saves),
// else `codepage`: an 8-bit file of the code page is hardly ever valid UTF-8 by chance.
TextEncoding encodingOfText(const QByteArray &bytes, const QString &codepage);

struct TextFile final {
    QStringList lines;
    TextEncoding encoding;
};

// As readTextLines, in the encoding encodingOfText finds in the file.
std::optional<TextFile> readTextFile(const QString &path, const QString &codepage, QString *error = nullptr);

// The save helper: writes `bytes` to `path` whole or not at all. The bytes go to a temporary
// file beside the target, which is flushed and checked before it replaces the target; on any
// failure (a full disk among them) the temporary file is removed and the target stays as it
// was. False, with the file and the reason in `error`, when it failed.
bool writeFileWhole(const QString &path, const QByteArray &bytes, QString *error);

// Copies `from` to `to` through writeFileWhole.
bool copyFileWhole(const QString &from, const QString &to, QString *error);

// Writes `lines`, each followed by CR LF, in `codepage` through writeFileWhole. An unknown
// code page writes nothing: the names in the file would be lost.
bool writeTextLines(const QString &path, const QStringList &lines, const QString &codepage,
                    QString *error);
// The same in `encoding`, as a file was read by readTextFile.
bool writeTextLines(const QString &path, const QStringList &lines, const TextEncoding &encoding, QString *error);

// Removes what an interrupted save leaves behind in `folder`: the temporary files
// "<name>.XXXXXX" beside files of the kinds the program writes (".ini", ".bcs", ".desktop").
// Only for a folder no other running copy writes to.
void removeStaleSaveFiles(const QString &folder);

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Text files of the program (scheme files, scheme lists, downloaded copies): lines in a
// configurable 8-bit code page (ICU names such as "windows-1251") ended by CR LF.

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

// The lines of a file; nothing when the file does not exist or cannot be read.
std::optional<QStringList> readTextLines(const QString &path, const QString &codepage);

// Writes `lines`, each followed by CR LF, whole or not at all: an existing file is replaced
// only once the new one is complete. False, with the reason in `error`, when it failed.
bool writeTextLines(const QString &path, const QStringList &lines, const QString &codepage,
                    QString *error);

// Writes bytes whole or not at all, as above.
bool writeFileWhole(const QString &path, const QByteArray &bytes, QString *error);

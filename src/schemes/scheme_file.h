#pragma once

#include "schemes/scheme_fields.h"
#include "schemes/scheme_list.h"

#include <QString>
#include <QStringList>

#include <optional>

// A bell scheme file read and written (the one reader of its lines, for the editor and the
// clock alike), the list file on disk, and where both lie. `folder` is always the scheme folder of the current source, the program folder's
// "local" or "server".

// Every field of a scheme set to `text` (" " for "not set", "" for a cleared working copy).
SchemeFields schemeFilledWith(const QString &text);

// The editor's reading of a scheme file's lines: per line 42 fields, each the text before the
// next colon, verbatim; fields missing at the end of a short line (or of a missing line) are
// empty, text after the 42nd field is ignored; lines past the tenth that hold anything but
// colons and spaces are counted in `lessonsPastTen`.
SchemeFields readSchemeLines(const QStringList &lines);

// The ten lines of a scheme, each field followed by ":".
QStringList schemeFileLines(const SchemeFields &scheme);

// The ten lines of a new, empty scheme: " :" 42 times each.
QStringList emptySchemeLines();

// What to tell the user of a scheme file that holds no bell, and of a list file that is empty
// or cut off before its names: both name the file.
QString schemeWithoutBellsMessage(const QString &path);
QString listWithoutSchemesMessage(const QString &path);

QString schemeListPath(const QString &folder);
QString schemeFilePath(const QString &folder, const QString &name);

// The list file of `folder`; nothing when it does not exist, or when it cannot be read, and
// then `error` (if given) says why.
std::optional<SchemeList> readSchemeListFile(const QString &folder, const QString &codepage,
                                             QString *error = nullptr);
// Writes the list file whole (empty texts written as their defaults).
bool writeSchemeListFile(const QString &folder, const SchemeList &list, const QString &codepage,
                         QString *error);

// The scheme file of `name`; nothing when the name is no plain scheme name, or when
// the file is missing, cannot be read or is too large, and then `error` (if given) names the
// file and says why.
std::optional<SchemeFields> readSchemeFile(const QString &folder, const QString &name,
                                   const QString &codepage, QString *error = nullptr);
// Writes the scheme file of `name` whole; refuses a name that is no plain scheme name.
bool writeSchemeFile(const QString &folder, const QString &name, const SchemeFields &scheme,
                    const QString &codepage, QString *error);
// Writes the empty scheme file of `name`.
bool writeEmptySchemeFile(const QString &folder, const QString &name, const QString &codepage,
                    QString *error);
// Deletes the scheme file of `name`; a missing file or a failure is ignored, a name that is no
// plain scheme name deletes nothing.
void removeSchemeFile(const QString &folder, const QString &name);

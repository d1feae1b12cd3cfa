#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Small edits of an INI file that people also read and edit by hand: the keys given are set in
// their section, and every other line (comments, other sections, their order) stays as it was.

using IniValues = QList<QPair<QString, QString>>;

// The lines of an INI file with `values` set in `section`: a key's line is replaced where it
// stands, a missing key is added at the end of the section, a missing section at the end of the
// file. Values are written quoted, so commas, semicolons and spaces stay part of them.
QStringList withIniValues(const QStringList &lines, const QString &section, const IniValues &values);

// Reads `path` (UTF-8; a missing file is an empty one), sets `values` and writes it back whole
// or not at all, keeping its line ends. False, with the reason in `error`, when it failed.
bool storeIniValues(const QString &path, const QString &section, const IniValues &values, QString *error);

#pragma once

#include <QString>
#include <QStringList>

// Appends to `files` the full path of every file under `folder`, depth first: a subfolder is
// listed where it is met, before the entries after it. Entries come in natural order, as a file
// manager shows them ("2" before "10", letters without regard to case), so the same folder
// always lists the same way. Hidden and system entries count; folders themselves are not listed.
// A missing folder adds nothing.
void listFilesDepthFirst(const QString &folder, QStringList &files);

// Sorts file names in natural order: runs of digits compare as numbers, letters without case.
void sortNaturally(QStringList &names);

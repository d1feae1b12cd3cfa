#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Appends to `files` the full path of every file under `folder`, depth first: a subfolder is
// listed where it is met, before the entries after it. Entries come in natural order, as a file
// manager shows them ("2" before "10", letters without regard to case), so the same folder
// always lists the same way. Hidden and system entries count; folders themselves are not listed.
// `afterEntry`, when given, runs after each entry, folders included (for a caller that counts
// them). A missing folder adds nothing.
void listFilesDepthFirst(const QString &folder, QStringList &files,
                         const std::function<void()> &afterEntry = {});

// Sorts file names in natural order: runs of digits compare as numbers, letters without case.
void sortNaturally(QStringList &names);

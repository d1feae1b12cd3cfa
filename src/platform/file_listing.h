#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Appends to `files` the full path of every file under `folder`, depth first: a subfolder is
// listed where it is met, before the entries after it, in the order the file system returns
// them. Hidden and system entries count; folders themselves are not listed. `afterEntry` runs
// after each entry (the caller lets pending window events run there). A missing folder adds
// nothing.
void listFilesDepthFirst(const QString &folder, QStringList &files,
                         const std::function<void()> &afterEntry = {});

// The file name part of a full path: the text after the last path separator.
QString del_slesh(const QString &s);

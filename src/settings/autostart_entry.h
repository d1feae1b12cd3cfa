#pragma once

#include <QString>

// The start-with-the-system entry: a desktop entry "<name>.desktop" in the program folder that
// starts the program in that folder (so the program finds its files at log-on), and a copy of
// it in the desktop's autostart folder.
struct AutostartEntry final {
    QString programFile;    // full path of the program
    QString programFolder;  // the folder it works in
    QString autostartFolder;

    QString baseName() const;              // the program's file name without its extension
    QString folderEntry() const;           // the entry in the program folder
    QString autostartEntry() const;        // its copy in the autostart folder ("" without one)
    QString desktopEntryText() const;      // the entry's text

    // Writes the program-folder entry (replacing one of that name); false with `error` on failure.
    bool makeFolderEntry(QString *error) const;
    // Copies the program-folder entry to the autostart folder unless one is there already.
    void copyToAutostart() const;
    void removeAutostart() const;
    void removeFolderEntry() const;
};

// A path as one argument of a desktop entry's Exec line: quoted when it needs it.
QString quotedExecArgument(const QString &path);

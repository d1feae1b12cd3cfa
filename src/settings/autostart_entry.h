#pragma once

#include <QString>

// The start-with-the-system entry: a desktop entry "<name>.desktop" in the program folder that
// starts the program in that folder (so the program finds its files at log-on), and a copy of
// it in the desktop's autostart folder. The copy is named for its program folder
// ("<name>-<folder key>.desktop"), so that copies of the program in two folders of one user
// each keep their own. Older versions named it "<name>.desktop" whatever the folder: such an
// entry is taken as this folder's while its Path names this folder, and left alone otherwise.
struct AutostartEntry final {
    // The entry of this running program, working in `programFolder`.
    static AutostartEntry ofThisProgram(const QString &programFolder, const QString &autostartFolder);

    QString programFile;    // full path of the program
    QString programFolder;  // the folder it works in
    QString autostartFolder;

    QString baseName() const;              // the program's file name without its extension
    QString folderEntry() const;           // the entry in the program folder
    QString autostartEntry() const;        // its copy in the autostart folder ("" without one)
    QString olderAutostartEntry() const;   // the name older versions gave it ("" without a folder)
    bool olderEntryIsThisFolders() const;  // the older name is there and starts this folder
    QString desktopEntryText() const;      // the entry's text

    // Writes the program-folder entry (replacing one of that name) unless it already holds this
    // text; false with `error` on failure.
    bool makeFolderEntry(QString *error) const;
    // The program-folder entry written and copied to the autostart folder; false with `error`
    // (nothing copied) when the entry could not be written.
    bool makeEntries(QString *error) const;
    // Copies the program-folder entry to the autostart folder unless one is there already;
    // this folder's entry under the older name gives way to it.
    void copyToAutostart() const;
    // Removes this folder's autostart entry, under either name.
    void removeAutostart() const;
    void removeFolderEntry() const;
};

// The value of key `key` of a desktop entry's text, with its escapes undone; "" without one.
QString desktopEntryValue(const QString &text, const QString &key);

// A path as one argument of a desktop entry's Exec line: quoted when it needs it.
QString quotedExecArgument(const QString &path);

#pragma once

#include <QString>

// Which folder the program works in, decided once at start.
//
// A folder "has data" when it holds the settings `data.bcs` or their template `data.000`.
// The current folder wins when it has data, so a program folder started from its own folder
// (or a shortcut whose working folder is set) works as it always did. Otherwise the folder of
// the executable is taken, unless that folder is an installed, shared one (it holds the marker
// file `kInstalledMarker`): then every user works in a folder of their own, made and filled
// from the installed folder on the first start. The installed folder is never worked in, even
// when the program is started inside it.

inline const QString kInstalledMarker = QStringLiteral("installed.txt");
// The settings database and the template it is first copied from.
inline const QString kSettingsDatabaseFile = QStringLiteral("data.bcs");
inline const QString kSettingsTemplateFile = QStringLiteral("data.000");

struct StartFolderFacts final {
    bool currentHasData = false;
    bool currentIsInstalled = false; // started inside the installed folder itself
    bool ownHasData = false;      // the executable's folder
    bool ownIsInstalled = false;  // the executable's folder holds the marker
    bool userHasData = false;     // the user's own folder
};

enum class StartFolderChoice {
    Current,       // work in the current folder
    Own,           // work in the executable's folder
    User,          // work in the user's folder, which already has data
    UserFirstStart,// make and fill the user's folder, then work there
    NotFound,      // nowhere to work: tell the user and end
};

StartFolderChoice chooseStartFolder(const StartFolderFacts &facts);

struct StartFolders final {
    QString current;
    QString own;
    QString user;
};

// The facts of `folders` as they stand on disk.
StartFolderFacts startFolderFacts(const StartFolders &folders);

// The folder of the running executable, known before the application object is made.
QString executableFolder();

// The user's own folder of the installed program: $XDG_DATA_HOME/urokomer, by default
// ~/.local/share/urokomer.
QString userProgramFolder();

// Copies the delivered files of the installed folder `from` (settings template, INI file, icon,
// sounds, music, demo schemes) into `to` (made if missing) where they are not there yet; never
// replaces a file. False with the
// reason in `error` when the folder cannot be made or a file cannot be copied.
bool fillUserFolder(const QString &from, const QString &to, QString *error);

// The message for a start that found no folder to work in.
QString startFolderNotFoundText(const StartFolders &folders);
// The message for a user folder that could not be made.
QString userFolderFailedText(const QString &folder, const QString &error);

// The whole decision with its side effect: the folder to work in, or "" with the message to
// show in `message`.
QString resolveStartFolder(const StartFolders &folders, QString *message);

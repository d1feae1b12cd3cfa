#pragma once

#include <QString>

// The few settings that live outside the settings database, in "urokomer.ini" in the program
// folder: the database password, the text code page, the date format, the school's name and the warning bell.
// A missing file or key gives the default; the password has no default in the program itself,
// the shipped INI file carries it.
struct ProgramConfig final {
    QString dbPassword;
    QString codepage = QStringLiteral("windows-1251");
    QString dateFormat = QStringLiteral("dd.MM.yyyy");
    QString schoolName;
    bool fileFound = false; // "urokomer.ini" is there (without it the password is unknown)

    // The warning bell before each lesson start: off by default, 1 to 5 minutes ahead, a file
    // of "sound/3".
    bool warningOn = false;
    int warningMinutes = 2;
    QString warningFile;

    static QString fileName() { return QStringLiteral("urokomer.ini"); }
    static ProgramConfig load(const QString &programFolder);
    // Writes the warning bell's settings into the file, keeping everything else of it.
    bool storeWarning(const QString &programFolder, QString *error) const;
};

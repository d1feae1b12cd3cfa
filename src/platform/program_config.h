#pragma once

#include <QString>

// The few settings that live outside the settings database, in "urokomer.ini" in the program
// folder: the database password, the text code page, the date format and the school's name.
// A missing file or key gives the default; the password has no default in the program itself,
// the shipped INI file carries it.
struct ProgramConfig final {
    QString dbPassword;
    QString codepage = QStringLiteral("windows-1251");
    QString dateFormat = QStringLiteral("dd.MM.yyyy");
    QString organizac;
    bool fileFound = false; // "urokomer.ini" is there (without it the password is unknown)

    static QString fileName() { return QStringLiteral("urokomer.ini"); }
    static ProgramConfig load(const QString &programFolder);
};

#pragma once

#include <QString>

// The few settings that live outside the settings database, in "urokomer.ini" in the program
// folder: the database password, the text code page, the date format, the school's name and the warning bell.
// A missing file or key gives the default, the database password the one the program is
// shipped with. A file that is there and cannot be used (a folder, unreadable, empty, not
// UTF-8 text) gives the defaults too, and what is wrong with it is kept to be told; the
// program then writes nothing into it.
struct ProgramConfig final {
    QString dbPassword = shippedDatabasePassword();
    QString codepage = QStringLiteral("windows-1251");
    QString dateFormat = QStringLiteral("dd.MM.yyyy");
    QString schoolName;
    bool fileFound = false; // "urokomer.ini" is there
    QString fileProblem;    // what is wrong with the file that is there, "" when nothing is

    // The warning bell before each lesson start: off by default, 1 to 5 minutes ahead, a file
    // of "sound/3".
    bool warningOn = false;
    int warningMinutes = 2;
    QString warningFile;

    // The sound server's outputs the sounds go to, by their stable names ("" for the server's
    // default): the announcements and bells, the warning bell, the break music; and whether a
    // muted or quiet output is turned on and up for each bell ("Включать звук для звонков").
    QString bellOutput;
    QString warningOutput;
    QString musicOutput;
    bool raiseOutputForBells = false;

    static QString fileName() { return QStringLiteral("urokomer.ini"); }
    // The password of the settings template the program is shipped with.
    static QString shippedDatabasePassword() { return QStringLiteral("k7#Rwp2Lm_q"); }
    static ProgramConfig load(const QString &programFolder);
    // Writes the warning bell's settings into the file, keeping everything else of it; refused
    // for a file that could not be used.
    bool storeWarning(const QString &programFolder, QString *error) const;
    // The same for the outputs.
    bool storeOutputs(const QString &programFolder, QString *error) const;
};

// What is wrong with the INI file at `path` ("" for a missing file or one that can be used):
// a folder in its place, no permission, empty, UTF-16, not text.
QString iniFileProblem(const QString &path);

// The message about an urokomer.ini that could not be used (`problem` as iniFileProblem says
// it): the file, what is wrong, that the program runs on the defaults and leaves it as it is.
QString configFileProblemMessage(const QString &problem);

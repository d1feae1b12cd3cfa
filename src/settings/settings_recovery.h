#pragma once

#include <QDateTime>
#include <QString>

// What the program does when its settings database cannot be read: it leaves the file as it is
// (it may be a matter of the password, and it is what shows what went wrong), runs the run on
// the template's settings, tells the user once, and offers to start over from the template.

struct SettingsProblem final {
    QString databasePath;   // the file that could not be read
    QString what;           // what happened, from the store
    bool configFound = true; // urokomer.ini, which holds the password, is there
    QString configProblem;   // what is wrong with urokomer.ini, "" when nothing is
    bool templateOpens = false; // the template opens with the password: starting over helps
};

// The one message about the problem: the file, what happened, that this run goes on with the
// template's settings and keeps no changes, and what to do.
QString settingsProblemText(const SettingsProblem &problem);

// Where the broken file is kept: beside it, named for the moment it was put aside.
QString brokenCopyPath(const QString &databasePath, const QDateTime &now);

// Starts over: puts the broken file (or whatever is in its place) aside as brokenCopyPath and
// copies the template in its place. False, with why in `error`, when it could not; the broken
// file is then back in its place.
bool startOverFromTemplate(const QString &databasePath, const QString &templatePath, const QDateTime &now,
                           QString *keptAs, QString *error);

#pragma once

#include "settings/settings_table.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class Settings;

// The settings the school's admin sets for every account of a computer, in one file
// ("/etc/urokomer/urokomer.conf", written at install from the package's questions or by hand):
// lines "key = value", "#" or ";" comments and empty lines. What it sets takes the place of the
// user's own value while the program runs; the user's database keeps the user's value. A line
// that cannot be used (no "=", an unknown key, a value its setting cannot take) is skipped and
// named, and the rest of the file still applies; of two lines of one key the later wins.
struct AdminConfig final {
    std::vector<std::pair<Setting, QString>> values; // each as the settings store it ("1", "42")
    QStringList brokenLines; // "строка 3 («...»): why", in file order
    QString fileProblem;     // the file is there and cannot be read, "" when it can or is missing

    // The file the program reads: UROKOMER_CONF when it is set, else the system-wide one.
    static QString path();
    static QString systemPath() { return QStringLiteral("/etc/urokomer/urokomer.conf"); }

    // A missing file sets nothing.
    static AdminConfig read(const QString &path);
    // The file's bytes: UTF-8 text, or nothing but the problem.
    static AdminConfig parseBytes(const QByteArray &bytes);
    static AdminConfig parse(const QStringList &lines);

    // Every value into `settings`, before they are loaded.
    void applyTo(Settings &settings) const;
    // The log's lines about the file at `path`: each broken line once, or why it was not read.
    void logProblems(const QString &path) const;
};

// Makes the settings database template: runs a readable SQL file of defaults into a new
// SQLCipher database encrypted with the password from the program's INI file.
// Usage: make_settings_template <defaults.sql> <urokomer.ini> <output file>
// The output is written whole or not at all (a temporary file renamed at the end).

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTextStream>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "make_settings_template: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return fail(QStringLiteral("usage: make_settings_template <defaults.sql> <urokomer.ini> <output>"));

    QFile sqlFile(args[1]);
    if (!sqlFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + args[1]);
    const QByteArray sql = sqlFile.readAll();

    const QSettings ini(args[2], QSettings::IniFormat);
    const QByteArray password = ini.value(QStringLiteral("database/password")).toString().toUtf8();
    if (password.isEmpty())
        return fail(QStringLiteral("no database/password in ") + args[2]);

    const QString output = args[3];
    const QString temporary = output + QStringLiteral(".part");
    QFile::remove(temporary);

    sqlite3 *db = nullptr;
    const QByteArray tempName = QFile::encodeName(temporary);
    if (sqlite3_open_v2(tempName.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("cannot create ") + temporary);
    sqlite3_key(db, password.constData(), int(password.size()));
    char *error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "unknown error");
        sqlite3_free(error);
        sqlite3_close(db);
        QFile::remove(temporary);
        return fail(QStringLiteral("SQL failed: ") + message);
    }
    sqlite3_close(db);

    QFile::remove(output);
    if (!QFile::rename(temporary, output))
        return fail(QStringLiteral("cannot rename to ") + output);
    return 0;
}

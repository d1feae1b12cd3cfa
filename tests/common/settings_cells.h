#pragma once

// Reading and changing cells of a settings database around the program, for fixtures and
// checks: through the program's own store, or with raw SQL for what the program never writes.

#include "settings/program_config.h"
#include "settings/settings_store.h"

#include <sqlite3.h>

#include <QFile>

inline QString shippedPassword()
{
    return ProgramConfig::load(QStringLiteral(UROKOMER_APP_DIR)).dbPassword;
}

inline bool execRaw(const QString &path, const QString &password, const char *sql)
{
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray key = password.toUtf8();
    bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok && !key.isEmpty())
        sqlite3_key(db, key.constData(), int(key.size()));
    ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// One cell of the database file at `path`, read afresh.
inline QString cellOf(const QString &path, const char *column, int id)
{
    SettingsStore store;
    store.setDatabase(path, shippedPassword());
    return store.read(QString::fromLatin1(column), QStringLiteral("Setting"), QString::number(id));
}

inline bool setCell(const QString &path, const char *column, int id, const QString &value)
{
    SettingsStore store;
    store.setDatabase(path, shippedPassword());
    QString error;
    return store.write(QStringLiteral("Setting"), QString::fromLatin1(column), value, QString::number(id), &error);
}

#pragma once

#include <QString>

struct sqlite3;

// The encrypted settings database: one table "Setting" of nine rows (id 1..9) and three text
// columns set_1..set_3. A read never fails towards its caller; a failed write says why.
// The file is never created or rewritten here: it is a copy of the delivered template.
class SettingsStore final {
public:
    SettingsStore() = default;
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // Copies the template to the database path when no database exists yet. Never overwrites;
    // a failed copy (no template) is quiet.
    static void copyTemplateIfMissing(const QString &templatePath, const QString &databasePath);

    // Points the store at a database file and its password; the connection opens on the first
    // statement and stays open.
    void setDatabase(const QString &path, const QString &password);

    // The text of one cell; "" for anything that goes wrong (id not an integer, no database,
    // wrong password, unknown column, missing row, NULL cell).
    QString read(const QString &pole, const QString &tbl, const QString &id);

    // Stores `dan` unchanged in one cell. False, with the reason in `error`, when the write
    // failed; a row that does not exist changes nothing and is not an error.
    bool write(const QString &tbl, const QString &stlb, const QString &dan, const QString &id,
               QString *error);

private:
    bool ensureOpen(QString *error);
    void close();

    sqlite3 *db_ = nullptr;
    QString path_;
    QString password_;
};

#pragma once

#include <QString>

#include <thread>

struct sqlite3;

// The encrypted settings database: one table "Setting" of nine rows (id 1..9) and the three
// text columns of settings_table.h. A read never fails towards its caller; a failed write says why.
// The file is never created or rewritten here: it is a copy of the delivered template.
//
// Opening derives the key from the password, which costs a noticeable fraction of a second,
// so the file is opened once (on a thread of its own, while the windows are built) and kept
// open; a file that cannot be opened is not tried again on every read. When it cannot be
// read, the store can run on the template's defaults in memory for the rest of the run, and
// the file stays untouched.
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

    // Begins opening the database on a thread of its own, so that the key derivation runs
    // while the program builds its windows; the first statement, or open(), waits for it.
    void openInBackground();
    // The database file the store points at.
    QString databasePath() const { return path_; }

    // Opens the database now. False, with what happened in `error`, when it does not exist,
    // is no file, or cannot be read as a settings database (damaged, a wrong password, no
    // table "Setting"). The outcome holds until the next setDatabase.
    bool open(QString *error);

    // Runs on the settings made by `defaultsSql` in memory: reads and writes work for this
    // run, nothing reaches a file. False, with why in `error`, when the text does not run.
    bool useDefaults(const QByteArray &defaultsSql, QString *error);
    bool isOnDefaults() const { return onDefaults_; }

    // How often a database file was opened (each open derives the key once).
    int fileOpens() const { return fileOpens_; }

    // The text of one cell; "" for anything that goes wrong (id not an integer, no database,
    // wrong password, unknown column, missing row, NULL cell).
    QString read(const QString &column, const QString &table, const QString &id);

    // Stores `value` unchanged in one cell. False, with the reason in `error`, when the write
    // failed; a row that does not exist changes nothing and is not an error.
    bool write(const QString &table, const QString &column, const QString &value, const QString &id,
               QString *error);

    // Writes between these two go to the file in one transaction, begun by the first of them:
    // one durable write for all, none when nothing was written. finishTransaction is false,
    // with why in `error`, when writes of the transaction did not reach the file: its commit
    // failed, or a failed write took the whole transaction back.
    void holdWrites();
    bool finishTransaction(QString *error);

private:
    bool ensureOpen(QString *error);
    void waitForOpening();
    void noteRolledBack(const QString &why);
    // Opens and checks the file; "" when it is a readable settings database, else what happened.
    QString openFile();
    void close();

    std::thread opening_; // the open begun by openInBackground, until it is waited for
    sqlite3 *db_ = nullptr;
    QString path_;
    QString password_;
    QString openError_; // why the file could not be opened; "" before the first try
    bool onDefaults_ = false;
    int fileOpens_ = 0;
    bool holdingWrites_ = false;
    bool inTransaction_ = false; // a write began the held transaction
    QString lostWrites_;         // why the held transaction's writes did not all reach the file
};

#include "settings/settings_store.h"

#include <sqlite3.h>

#include "files/text_file.h"
#include "settings/settings_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <utility>

namespace {

// Table and column names go into the statement text; only plain identifiers are let through,
// so no text can change what a statement does. They are quoted with brackets: SQLite takes a
// double-quoted name that matches no column for a string literal, so a misspelt column would
// read back its own name instead of failing.
bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

bool toRowId(const QString &id, int *row)
{
    bool ok = false;
    *row = id.toInt(&ok, 10);
    return ok;
}

QString sqliteMessage(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("нет соединения");
}

// Why a write to the file at `path` failed, in words the user can act on: the file by its
// path and what would let the write through. The engine's own text only where no such words fit.
QString writeFailure(sqlite3 *db, int code, const QString &path)
{
    const QString file = QStringLiteral("файл настроек «%1»").arg(QDir::toNativeSeparators(path));
    switch (code & 0xff) {
    case SQLITE_READONLY:
        // A file that could not be written when it was opened stays read-only for the run.
        return file + (sqlite3_db_readonly(db, "main") == 1
                           ? QStringLiteral(" открыт только для чтения. Разрешите запись в этот файл и в его папку "
                                            "и перезапустите программу")
                           : QStringLiteral(" только для чтения. Разрешите запись в этот файл и в его папку"));
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("нет права на запись в ") + file
            + QStringLiteral(" или в его папку. Разрешите запись в них");
    case SQLITE_FULL:
        return QStringLiteral("на диске, где лежит ") + file + QStringLiteral(", нет места. Освободите место на диске");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return file + QStringLiteral(" занят другой программой. Закройте её и повторите");
    case SQLITE_IOERR:
        return file + QStringLiteral(" не удалось записать: ошибка диска");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return file + QStringLiteral(" повреждён");
    default:
        return file + QStringLiteral(" не удалось записать (") + sqliteMessage(db) + QLatin1Char(')');
    }
}

// True when SQLite finds every page of the file sound (a truncated file fails).
bool passesQuickCheck(sqlite3 *db)
{
    bool ok = false;
    const auto firstRow = [](void *result, int columns, char **values, char **) {
        *static_cast<bool *>(result) = columns == 1 && values[0] && std::strcmp(values[0], "ok") == 0;
        return 0;
    };
    return sqlite3_exec(db, "PRAGMA quick_check", firstRow, &ok, nullptr) == SQLITE_OK && ok;
}

// Finalizes a prepared statement on every way out.
class Statement final {
public:
    Statement(sqlite3 *db, const QByteArray &sql)
    {
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK)
            stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return stmt_; }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

// A statement that fails unless the file has the settings table with every column of it.
QByteArray columnCheck()
{
    return QStringLiteral("SELECT id, %1 FROM %2").arg(settingsColumnList(), QLatin1String(kSettingsTableName)).toUtf8();
}

} // namespace

SettingsStore::~SettingsStore()
{
    waitForOpening();
    close();
}

void SettingsStore::copyTemplateIfMissing(const QString &templatePath, const QString &databasePath)
{
    QString error; // quiet: the open that follows reports what is wrong
    if (!QFileInfo::exists(databasePath))
        copyFileWhole(templatePath, databasePath, &error);
}

void SettingsStore::setDatabase(const QString &path, const QString &password)
{
    waitForOpening();
    close();
    path_ = path;
    password_ = password;
    openError_.clear();
    onDefaults_ = false;
}

void SettingsStore::close()
{
    if (db_)
        sqlite3_close(db_); // takes back a transaction still open
    db_ = nullptr;
    inTransaction_ = false;
}

bool SettingsStore::open(QString *error)
{
    return ensureOpen(error);
}

void SettingsStore::openInBackground()
{
    waitForOpening();
    if (db_ || !openError_.isEmpty())
        return;
    // The thread alone touches the connection and the outcome until it is joined.
    opening_ = std::thread([this] { openError_ = openFile(); });
}

void SettingsStore::waitForOpening()
{
    if (opening_.joinable())
        opening_.join();
}

bool SettingsStore::ensureOpen(QString *error)
{
    waitForOpening();
    if (db_)
        return true;
    if (!openError_.isEmpty()) {
        *error = openError_;
        return false;
    }
    openError_ = openFile();
    *error = openError_;
    return openError_.isEmpty();
}

QString SettingsStore::openFile()
{
    const QFileInfo file(path_);
    if (path_.isEmpty() || !file.exists())
        return QStringLiteral("файл не найден");
    if (!file.isFile())
        return QStringLiteral("на его месте не файл, а папка или другой объект");
    ++fileOpens_;
    // Read-write when the file allows it; never creates a file.
    if (sqlite3_open_v2(QFile::encodeName(path_).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString why = sqliteMessage(db_);
        close();
        return QStringLiteral("файл не открывается (") + why + QLatin1Char(')');
    }
    const QByteArray key = password_.toUtf8();
    sqlite3_key(db_, key.constData(), int(key.size()));
    sqlite3_busy_timeout(db_, 2000);
    // The key is only checked when the first page is read. A wrong password, a file that is
    // not an encrypted settings database, an empty file and a cut-off one fail here; none of
    // these reads writes to the file.
    QString why;
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        why = QStringLiteral("файл повреждён или пароль к нему не подходит (") + sqliteMessage(db_) + QLatin1Char(')');
    else if (sqlite3_exec(db_, columnCheck().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        why = QStringLiteral("в файле нет таблицы настроек (") + sqliteMessage(db_) + QLatin1Char(')');
    else if (!passesQuickCheck(db_))
        why = QStringLiteral("файл повреждён (проверка целостности не пройдена)");
    if (!why.isEmpty())
        close();
    return why;
}

bool SettingsStore::useDefaults(const QByteArray &defaultsSql, QString *error)
{
    waitForOpening();
    close();
    openError_.clear();
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db_, defaultsSql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = QStringLiteral("Не удалось создать настройки по умолчанию: ") + sqliteMessage(db_);
        close();
        openError_ = *error;
        return false;
    }
    onDefaults_ = true;
    return true;
}

QString SettingsStore::read(const QString &column, const QString &table, const QString &id)
{
    int row = 0;
    QString error;
    if (!toRowId(id, &row) || !isPlainIdentifier(column) || !isPlainIdentifier(table) || !ensureOpen(&error))
        return QString();
    const QString sql = QStringLiteral("SELECT [%1] from [%2] where id = :id").arg(column, table);
    Statement statement(db_, sql.toUtf8());
    if (!statement.get())
        return QString();
    sqlite3_bind_int(statement.get(), 1, row);
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        return QString();
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement.get(), 0)) : QString();
}

bool SettingsStore::write(const QString &table, const QString &column, const QString &value,
                          const QString &id, QString *error)
{
    int row = 0;
    if (!toRowId(id, &row)) {
        *error = QStringLiteral("Неверный номер строки настроек: ") + id;
        return false;
    }
    if (!isPlainIdentifier(table) || !isPlainIdentifier(column)) {
        *error = QStringLiteral("Неверное имя таблицы или столбца настроек");
        return false;
    }
    if (!ensureOpen(error)) {
        *error = QStringLiteral("файл настроек «%1»: %2").arg(QDir::toNativeSeparators(path_), *error);
        return false;
    }
    if (holdingWrites_ && !inTransaction_) {
        if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            *error = writeFailure(db_, sqlite3_errcode(db_), path_);
            return false;
        }
        inTransaction_ = true;
    }
    const QString sql = QStringLiteral("UPDATE [%1] SET [%2] = :value WHERE id = :id").arg(table, column);
    Statement statement(db_, sql.toUtf8());
    if (!statement.get()) {
        *error = sqliteMessage(db_);
        return false;
    }
    const QByteArray utf8 = value.toUtf8();
    // No destructor: `utf8` outlives the statement's single step.
    sqlite3_bind_text(statement.get(), 1, utf8.constData(), int(utf8.size()), nullptr);
    sqlite3_bind_int(statement.get(), 2, row);
    const int result = sqlite3_step(statement.get());
    if (result != SQLITE_DONE) {
        *error = writeFailure(db_, result, path_);
        noteRolledBack(*error);
        return false;
    }
    return true;
}

void SettingsStore::holdWrites()
{
    holdingWrites_ = true;
}

// Some failures (a full disk, a disk error) take the whole open transaction back: the writes
// before this one are gone too, and the next write begins a new transaction.
void SettingsStore::noteRolledBack(const QString &why)
{
    if (inTransaction_ && sqlite3_get_autocommit(db_)) {
        inTransaction_ = false;
        lostWrites_ = why;
    }
}

bool SettingsStore::finishTransaction(QString *error)
{
    holdingWrites_ = false;
    *error = std::exchange(lostWrites_, QString());
    if (std::exchange(inTransaction_, false) && db_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = writeFailure(db_, sqlite3_errcode(db_), path_);
        // A commit that failed leaves the transaction open: nothing of it is kept.
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return error->isEmpty();
}

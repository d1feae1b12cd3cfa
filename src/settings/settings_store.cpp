#include "settings/settings_store.h"

#include <sqlite3.h>

#include <QFile>
#include <QRegularExpression>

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

} // namespace

SettingsStore::~SettingsStore()
{
    close();
}

void SettingsStore::copyTemplateIfMissing(const QString &templatePath, const QString &databasePath)
{
    if (!QFile::exists(databasePath))
        QFile::copy(templatePath, databasePath);
}

void SettingsStore::setDatabase(const QString &path, const QString &password)
{
    close();
    path_ = path;
    password_ = password;
}

void SettingsStore::close()
{
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
}

bool SettingsStore::ensureOpen(QString *error)
{
    if (db_)
        return true;
    if (path_.isEmpty() || !QFile::exists(path_)) {
        *error = QStringLiteral("Файл настроек не найден: ") + path_;
        return false;
    }
    const QByteArray file = QFile::encodeName(path_);
    // Read-write when the file allows it, read-only otherwise; never creates a file.
    if (sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *error = sqliteMessage(db_);
        close();
        return false;
    }
    const QByteArray key = password_.toUtf8();
    sqlite3_key(db_, key.constData(), int(key.size()));
    sqlite3_busy_timeout(db_, 2000);
    // The key is only checked when the first page is read: a wrong password or a file that is
    // not an encrypted settings database fails here.
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = QStringLiteral("Файл настроек повреждён или пароль неверен (") + sqliteMessage(db_)
            + QLatin1Char(')');
        close();
        return false;
    }
    return true;
}

QString SettingsStore::read(const QString &pole, const QString &tbl, const QString &id)
{
    int row = 0;
    QString error;
    if (!toRowId(id, &row) || !isPlainIdentifier(pole) || !isPlainIdentifier(tbl) || !ensureOpen(&error))
        return QString();
    const QString sql = QStringLiteral("SELECT [%1] from [%2] where id = :dan").arg(pole, tbl);
    Statement statement(db_, sql.toUtf8());
    if (!statement.get())
        return QString();
    sqlite3_bind_int(statement.get(), 1, row);
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        return QString();
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement.get(), 0)) : QString();
}

bool SettingsStore::write(const QString &tbl, const QString &stlb, const QString &dan,
                          const QString &id, QString *error)
{
    int row = 0;
    if (!toRowId(id, &row)) {
        *error = QStringLiteral("Неверный номер строки настроек: ") + id;
        return false;
    }
    if (!isPlainIdentifier(tbl) || !isPlainIdentifier(stlb)) {
        *error = QStringLiteral("Неверное имя таблицы или столбца настроек");
        return false;
    }
    if (!ensureOpen(error))
        return false;
    const QString sql = QStringLiteral("UPDATE [%1] SET [%2] = :dan WHERE id = :id").arg(tbl, stlb);
    Statement statement(db_, sql.toUtf8());
    if (!statement.get()) {
        *error = sqliteMessage(db_);
        return false;
    }
    const QByteArray value = dan.toUtf8();
    // No destructor: `value` outlives the statement's single step.
    sqlite3_bind_text(statement.get(), 1, value.constData(), int(value.size()), nullptr);
    sqlite3_bind_int(statement.get(), 2, row);
    if (sqlite3_step(statement.get()) != SQLITE_DONE) {
        *error = QStringLiteral("Не удалось сохранить настройку: ") + sqliteMessage(db_);
        return false;
    }
    return true;
}

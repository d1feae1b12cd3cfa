/*
 * Turns the program's events into lines of a size-bounded log file without making the logging
 * thread wait for the disk. The log functions word an event and send it to a Qt logging category;
 * handleMessage, installed by the open EventLog, stamps it and appends it to that log's queue, and
 * the log's own thread writes the queue out in batches. openLogMutex guards which log is open,
 * mutex_ guards one log's queue and flags. Where both are held, openLogMutex is taken first. A log
 * created as Holding collects lines until startWriting is called.
 */
#include "log/event_log.h"

#include <QDir>
#include <QFile>
#include <QUrl>

// handleMessage recognises these categories by the prefix "urokomer." and prints what follows it.
// A category without the prefix would go to the previous handler and not to the file.
Q_LOGGING_CATEGORY(lcProgram, "urokomer.program")
Q_LOGGING_CATEGORY(lcBell, "urokomer.bell")
Q_LOGGING_CATEGORY(lcScheme, "urokomer.scheme")
Q_LOGGING_CATEGORY(lcDownload, "urokomer.download")
Q_LOGGING_CATEGORY(lcSettings, "urokomer.settings")

namespace {

// The message handler is process-wide, so the log it feeds is too: one at a time.
std::mutex openLogMutex;
// Not owned: the log enters itself in its constructor and takes itself out in its destructor, both
// under openLogMutex.
EventLog *openLog = nullptr;
QtMessageHandler previousHandler = nullptr;

bool isLogCategory(const char *category)
{
    return category && qstrncmp(category, "urokomer.", 9) == 0;
}

// Runs on whichever thread logs. Messages of other categories, Qt's own among them, go on to the
// handler that was there before.
void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!isLogCategory(context.category)) {
        if (previousHandler)
            previousHandler(type, context, text);
        return;
    }
    // Taken before the lock, so the time is that of the event and not of the end of a wait.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const char *level = type == QtInfoMsg || type == QtDebugMsg ? "" : " ошибка:";
    // All four values go in with one call, so a "%1" inside `text` is not taken for a place to
    // fill. A warning in lcBell comes out as the stamp, then "bell ошибка:" and the text.
    const QString line = QStringLiteral("%1 %2%3 %4\n")
                             .arg(stamp, QLatin1String(context.category + 9), QString::fromUtf8(level), text);
    // Held through append, so the destructor cannot finish while a line is being handed over. The
    // mutex is not recursive: nothing may log to the program's categories while holding it.
    const std::lock_guard<std::mutex> lock(openLogMutex);
    if (openLog)
        openLog->append(line.toUtf8());
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The address never carries the credentials (they go in a header); user info is cut anyway.
QString shownUrl(const QString &url)
{
    return QUrl(url).toDisplayString(QUrl::RemoveUserInfo);
}

void logDownloaded(const QString &url, const QString &body)
{
    // Only the length of the body is logged, never its content. noquote keeps QDebug from putting
    // the line in quotes and escaping characters in it.
    qCInfo(lcDownload).noquote() << QStringLiteral("%1: получен, знаков: %2").arg(shownUrl(url)).arg(body.size());
}

} // namespace

// `due` is when the bell should have rung and `lateMs` how long after that the sound started: due
// at 08:30 with 120 gives "08:30 ..., запущен через 120 мс после звонка".
void logBell(const QDateTime &due, const QString &event, const QString &file, qint64 lateMs)
{
    qCInfo(lcBell).noquote() << QStringLiteral("%1 %2, файл %3, запущен через %4 мс после звонка")
                                    .arg(due.time().toString(QStringLiteral("HH:mm")), event, shown(file))
                                    .arg(lateMs);
}

void logBellSilent(const QDateTime &due, const QString &event, const QString &file, const QString &why)
{
    qCWarning(lcBell).noquote() << QStringLiteral("%1 %2, файл %3, не прозвучал: %4")
                                       .arg(due.time().toString(QStringLiteral("HH:mm")), event, shown(file), why);
}

// An empty `instead` means that nothing took the file's place, and the line then leaves that part
// out.
void logSoundSkipped(const QString &file, const QString &instead)
{
    if (instead.isEmpty())
        qCWarning(lcBell).noquote() << QStringLiteral("файл %1 не воспроизводится").arg(shown(file));
    else
        qCWarning(lcBell).noquote()
            << QStringLiteral("файл %1 не воспроизводится, вместо него %2").arg(shown(file), shown(instead));
}

void logTrackStarted(const QString &file)
{
    qCInfo(lcBell).noquote() << QStringLiteral("музыка: файл %1 запущен").arg(shown(file));
}

void logSoundOutput(const QString &text)
{
    qCWarning(lcBell).noquote() << text;
}

void logTrackSkipped(const QString &file, const QString &why)
{
    qCWarning(lcBell).noquote() << QStringLiteral("музыка: файл %1 пропущен: %2").arg(shown(file), why);
}

void logSchemeLoad(const QString &file, bool loaded)
{
    if (loaded)
        qCInfo(lcScheme).noquote() << QStringLiteral("загружена схема %1").arg(shown(file));
    else
        qCWarning(lcScheme).noquote() << QStringLiteral("файл схемы %1 не прочитан").arg(shown(file));
}

void logFileWithoutBells(const QString &file)
{
    qCWarning(lcScheme).noquote() << QStringLiteral("в файле %1 нет ни одного звонка").arg(shown(file));
}

void logSkippedSchemeName(const QString &name)
{
    qCWarning(lcDownload).noquote()
        << QStringLiteral("имя «%1» в списке сервера пропущено: это не имя файла схемы").arg(name);
}

void logSchemeMissingOnServer(const QString &url, bool keptFile)
{
    qCWarning(lcDownload).noquote() << QStringLiteral("%1: схемы нет на сервере, %2")
                                           .arg(shownUrl(url), keptFile ? QStringLiteral("оставлен прежний файл")
                                                                        : QStringLiteral("у схемы нет звонков"));
}

void logMoveOn(int number)
{
    qCInfo(lcScheme).noquote() << QStringLiteral("уроки окончены, переход к схеме %1 списка").arg(number);
}

// The order of the tests matters. "*error*" is a marker and not a body, so it is tested before the
// non-empty case. An empty result says nothing by itself, so the status decides: 200 is an empty
// answer, 404 a missing file, another non-zero code is shown as it is, and 0 leaves the cause
// open.
void logDownload(const QString &url, const QString &result, int status)
{
    if (result == QStringLiteral("*error*"))
        qCWarning(lcDownload).noquote() << QStringLiteral("%1: сервер не ответил или запрос не удался").arg(shownUrl(url));
    else if (!result.isEmpty())
        logDownloaded(url, result);
    else if (status == 200)
        qCInfo(lcDownload).noquote() << QStringLiteral("%1: получен пустой ответ").arg(shownUrl(url));
    else if (status == 404)
        qCWarning(lcDownload).noquote() << QStringLiteral("%1: файла нет на сервере (ответ 404)").arg(shownUrl(url));
    else if (status != 0)
        qCWarning(lcDownload).noquote() << QStringLiteral("%1: сервер ответил кодом %2").arg(shownUrl(url)).arg(status);
    else
        qCWarning(lcDownload).noquote() << QStringLiteral("%1: файла нет на сервере (или он пуст)").arg(shownUrl(url));
}

// Here an empty body is not a failure: `whole` holding "" is logged as received with 0 characters,
// and only nullopt leads to the warnings.
void logDownload(const QString &url, const std::optional<QString> &whole, int status)
{
    if (whole)
        logDownloaded(url, *whole);
    else if (status == 404)
        qCWarning(lcDownload).noquote() << QStringLiteral("%1: файла нет на сервере (ответ 404)").arg(shownUrl(url));
    else
        qCWarning(lcDownload).noquote()
            << QStringLiteral("%1: не получен целиком (нет ответа, ошибка или файла нет на сервере)").arg(shownUrl(url));
}

void logNoCalendarOnServer(const QString &url)
{
    // Logged as information, so the line carries no error mark: without a calendar the days simply
    // follow the list.
    qCInfo(lcDownload).noquote() << QStringLiteral("%1: календаря на сервере нет, дни идут по списку схем")
                                        .arg(shownUrl(url));
}

void logSettingsWriteFailed(const QString &setting, const QString &why)
{
    qCWarning(lcSettings).noquote() << QStringLiteral("настройка «%1» не сохранена: %2").arg(setting, why);
}

namespace {

// The sign is written apart from the number so that a plus shows too: 1500 gives "+1.500 с", -250
// gives "-0.250 с" and 0 gives "+0.000 с".
QString secondsText(qint64 ms)
{
    return QStringLiteral("%1%2 с").arg(ms < 0 ? QStringLiteral("-") : QStringLiteral("+")).arg(double(qAbs(ms)) / 1000.0, 0, 'f', 3);
}

} // namespace

void logSchoolTimeOffset(qint64 offsetMs, qint64 roundTripMs, bool fromDateHeader)
{
    qCInfo(lcProgram).noquote() << QStringLiteral("время по часам сервера: поправка %1 к часам компьютера (%2, запрос %3 мс)")
                                       .arg(secondsText(offsetMs),
                                            fromDateHeader ? QStringLiteral("по заголовку Date, с точностью до секунды")
                                                           : QStringLiteral("по /time"))
                                       .arg(roundTripMs);
}

// Only words the refusal; the 12 hours are part of the text and are not compared here, so the text
// has to change along with the caller's limit.
void logSchoolTimeRefused(qint64 offsetMs)
{
    qCWarning(lcProgram).noquote()
        << QStringLiteral("время сервера не принято: поправка %1 больше 12 часов").arg(secondsText(offsetMs));
}

void logSchoolTimeLocal()
{
    qCInfo(lcProgram).noquote() << QStringLiteral("время по часам компьютера");
}

void logAdminConfigLineSkipped(const QString &path, const QString &line)
{
    qCWarning(lcSettings).noquote() << QStringLiteral("%1, %2: строка пропущена, остальные действуют")
                                           .arg(shown(path), line);
}

void logAdminConfigUnread(const QString &path, const QString &why)
{
    // `why` follows the path with no colon between them, so it has to read as the rest of a
    // sentence about the file.
    qCWarning(lcSettings).noquote() << QStringLiteral("%1 %2: настройки администратора не действуют")
                                           .arg(shown(path), why);
}

void logStart(const QString &folder)
{
    qCInfo(lcProgram).noquote() << QStringLiteral("запуск, папка программы %1").arg(shown(folder));
}

void logEnd()
{
    qCInfo(lcProgram).noquote() << QStringLiteral("завершение работы");
}

// The thread starts even when another log is already open, so the destructor can join it in either
// case. The file is not opened here but at the first line written.
EventLog::EventLog(const QString &folder, qint64 maxBytes, Start start)
    : file_(fileIn(folder)), maxBytes_(maxBytes), out_(std::make_unique<QFile>(file_)), holding_(start == Start::Holding)
{
    thread_ = std::thread(&EventLog::run, this);
    const std::lock_guard<std::mutex> lock(openLogMutex);
    if (openLog)
        return; // one log at a time: this one stays empty
    openLog = this;
    previousHandler = qInstallMessageHandler(handleMessage);
}

// First the log is unhooked, so that no new line can reach it, then the thread is told to stop and
// joined. Lines still queued are written before the thread ends, unless the log is holding.
EventLog::~EventLog()
{
    {
        const std::lock_guard<std::mutex> lock(openLogMutex);
        if (openLog == this) {
            qInstallMessageHandler(previousHandler);
            previousHandler = nullptr;
            openLog = nullptr;
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex: otherwise the writer could test its condition, miss the change and
        // the notification, and sleep on while join waits for it.
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

QString EventLog::fileIn(const QString &folder)
{
    return folder + QStringLiteral("/urokomer.log");
}

// A full queue refuses the new line and keeps the older ones, so a slow disk costs lines but
// neither unbounded memory nor a stalled caller. Lines the writer has already taken out do not
// count towards the limit.
void EventLog::append(QByteArray line)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (dropping_ || queue_.size() >= kMaxQueuedLines)
            return;
        queue_.push_back(std::move(line));
    }
    wake_.notify_one();
}

void EventLog::startWriting()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
    }
    wake_.notify_one();
}

// Throws away what is queued and refuses what comes later. A batch the writer has already taken is
// still written.
void EventLog::dropLines()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    dropping_ = true;
    queue_.clear();
}

bool EventLog::flush(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A holding log would keep its lines however long the wait, so the answer is false at once.
    // After dropLines the queue is empty and there is nothing to wait for.
    if (holding_ && !dropping_)
        return false;
    // An empty queue is not enough, because the writer empties it before it writes; writing_
    // covers that time. True means the lines were dealt with, not that each reached the file,
    // since writeBatch may drop some.
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return queue_.empty() && !writing_; });
}

// The lock keeps the log alive during the wait and makes other threads that log wait as well. The
// writer thread must therefore not log to the program's categories, or it would block on this lock
// until the flush times out.
void EventLog::flushOpenLog()
{
    const std::lock_guard<std::mutex> lock(openLogMutex);
    if (openLog)
        openLog->flush();
}

void EventLog::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || (!holding_ && !queue_.empty()); });
        // Lines still held at the end were never meant for the file.
        if (stop_ && (queue_.empty() || holding_))
            break;
        // The whole queue is taken in one swap and written with the mutex released, so append does
        // not wait for the disk. writing_ is set before the release, so flush never sees an empty
        // queue and an idle writer too early.
        std::deque<QByteArray> batch;
        batch.swap(queue_);
        writing_ = true;
        lock.unlock();
        writeBatch(batch);
        lock.lock();
        writing_ = false;
        // Lines that came in during the write start another round, and flush is told only when
        // none are left.
        if (queue_.empty())
            idle_.notify_all();
    }
    out_->close();
}

// A return drops the rest of the batch. The next batch tries to open the file again, so logging
// resumes once the folder can be written.
void EventLog::writeBatch(std::deque<QByteArray> &batch)
{
    for (const QByteArray &line : batch) {
        if (!out_->isOpen() && !openFile())
            return; // the folder cannot be written now: these lines are dropped
        // With a bound of 1000 and 950 bytes in the file, a line of 50 still fits and one of 51
        // rotates first. An empty file takes a line of any length, as rotating would make no more
        // room for it.
        if (out_->size() > 0 && out_->size() + line.size() > maxBytes_) {
            rotate();
            if (!openFile())
                return;
        }
        if (!writeLine(line))
            out_->close(); // reopened for the next line, which may find room again
    }
}

// One line whole or not at all: a line cut off by a full disk is taken back.
bool EventLog::writeLine(const QByteArray &line)
{
    // The file is open for appending, so its size is where the line will start and where a partial
    // line is cut off again.
    const qint64 before = out_->size();
    if (out_->write(line) == line.size())
        return true;
    out_->resize(before);
    return false;
}

bool EventLog::openFile()
{
    // Unbuffered: a failed write leaves nothing behind to be written later by close().
    return out_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

// Leaves the file closed, so the caller has to open it again. One older file is kept, with ".1"
// added to the name.
void EventLog::rotate()
{
    out_->close();
    const QString older = file_ + QStringLiteral(".1");
    // QFile::rename does not replace an existing file, so the older log has to go first.
    QFile::remove(older);
    // Where the old file cannot be moved aside, it starts again empty: the bound holds.
    if (!QFile::rename(file_, older))
        QFile::resize(file_, 0);
}

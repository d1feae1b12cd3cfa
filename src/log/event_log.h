#pragma once

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The program's log of what it did, `urokomer.log` in the program folder, for the admin who
// wants to know the next morning whether a bell rang. Lines come through Qt's logging
// categories below ("urokomer.*"; QT_LOGGING_RULES can switch them off); the functions after
// them are the one-line calls the program makes.

Q_DECLARE_LOGGING_CATEGORY(lcProgram)
Q_DECLARE_LOGGING_CATEGORY(lcBell)
Q_DECLARE_LOGGING_CATEGORY(lcScheme)
Q_DECLARE_LOGGING_CATEGORY(lcDownload)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

// A bell due at `due` (the program's clock) whose sound started `lateMs` after it: `event` is
// what it announces, `file` what is played.
void logBell(const QDateTime &due, const QString &event, const QString &file, qint64 lateMs);
// A bell due at `due` that was not heard, and `why`.
void logBellSilent(const QDateTime &due, const QString &event, const QString &file, const QString &why);
// A sound file that does not play, and what is played instead ("" for nothing).
void logSoundSkipped(const QString &file, const QString &instead);
// A track of the break music started, or one that does not play (and `why`) and is skipped.
void logTrackStarted(const QString &file);
void logTrackSkipped(const QString &file, const QString &why);
// What was found out about the output a sound goes to, as a sentence ("устройство вывода ...").
void logSoundOutput(const QString &text);
// A scheme file made current, or one that could not be read.
void logSchemeLoad(const QString &file, bool loaded);
// A scheme file, or a scheme list, that was read and holds no bell at all.
void logFileWithoutBells(const QString &file);
// A name of the server's scheme list that is no scheme's file name: nothing is fetched for it.
void logSkippedSchemeName(const QString &name);
// A scheme the server's list names and the server does not have: `keptFile` when the copy of
// the last download stays in use, else the scheme has no times.
void logSchemeMissingOnServer(const QString &url, bool keptFile);
// Lessons ended and the clock moves on to scheme `number` of the list (its load follows).
void logMoveOn(int number);
// One HTTP download and its result ("*error*" failed, "" not on the server or empty, else the
// body) with the answer's HTTP status (0 for none, or not known), which tells an empty file
// (200) from a missing one.
void logDownload(const QString &url, const QString &result, int status = 0);
// A download that must come whole: its text, or nothing when it did not come whole.
void logDownload(const QString &url, const std::optional<QString> &whole, int status = 0);
// The server answered that it has no calendar (at `url`), which it need not have.
void logNoCalendarOnServer(const QString &url);
// A setting, by what the user knows it as, that could not be stored, and why (never its
// value: it may be a password).
void logSettingsWriteFailed(const QString &setting, const QString &why);
// The school clock follows the server's, `offsetMs` ahead of this computer's, measured over a
// round trip of `roundTripMs`, by "/time" or by the answers' "Date" header.
void logSchoolTimeOffset(qint64 offsetMs, qint64 roundTripMs, bool fromDateHeader);
// An offset to the server's clock that was too large to follow.
void logSchoolTimeRefused(qint64 offsetMs);
// The school clock is this computer's own again.
void logSchoolTimeLocal();
// The admin's file of settings for every account at `path`: a line of it that was skipped
// (`line` says which and why), or the whole file, unread, and `why`.
void logAdminConfigLineSkipped(const QString &path, const QString &line);
void logAdminConfigUnread(const QString &path, const QString &why);
void logStart(const QString &folder);
void logEnd();

// Writes the lines of the categories above to the log file of one folder while it exists.
// Lines are queued and written by a thread of its own, so a slow or stalled disk never holds
// the clock up; a line that cannot be written is dropped without a word (the log is not a
// reason to bother the user each second). The file is kept to `maxBytes`: when a line would
// pass it, the file becomes "urokomer.log.1" (replacing the older one) and a new one starts.
// One log is open at a time; another one made while it is open writes nothing.
//
// A log may start by holding its lines: the program logs from its first step, but only the
// copy that runs writes them. A second copy, refused because another one runs in the folder,
// drops them and leaves the running copy's log as it is.
class EventLog final {
public:
    static constexpr qint64 kMaxBytes = 1024 * 1024;
    static constexpr std::size_t kMaxQueuedLines = 2000; // more waiting lines are dropped

    enum class Start { Writing, Holding };
    explicit EventLog(const QString &folder, qint64 maxBytes = kMaxBytes, Start start = Start::Writing);
    ~EventLog();
    EventLog(const EventLog &) = delete;
    EventLog &operator=(const EventLog &) = delete;

    static QString fileIn(const QString &folder);
    QString fileName() const { return file_; }

    // A holding log: writes the lines it holds and those that follow.
    void startWriting();
    // A holding log: drops the lines it holds and those that follow; the file is not touched.
    void dropLines();

    // Waits (at most `timeoutMs`) until every queued line has been written or dropped; false
    // at once while the log holds its lines.
    bool flush(int timeoutMs = 2000);
    // Flushes the log that is open, if any.
    static void flushOpenLog();

    // Queues one line (called by the message handler, from any thread).
    void append(QByteArray line);

private:
    void run();
    void writeBatch(std::deque<QByteArray> &batch);
    bool writeLine(const QByteArray &line);
    bool openFile();
    void rotate();

    const QString file_;
    const qint64 maxBytes_;
    std::unique_ptr<class QFile> out_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<QByteArray> queue_;
    bool writing_ = false;
    bool holding_ = false;
    bool dropping_ = false;
    bool stop_ = false;
    std::thread thread_;
};

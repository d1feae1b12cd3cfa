#pragma once

#include "server/schedule_download.h"
#include "server/server_link.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class ChangePoll;
class ChangeWatch;
class PcReporter;
class ProgramContext;
class QCheckBox;
class QGroupBox;
class SourceSwitch;

// How long the link waits, in milliseconds.
struct LinkTimes final {
    int pollMs = 200;                // answerPoll: looks for the server's answer
    int retryMs = 10 * 1000;         // retryTimer after a failed connect
    int refreshMs = 25 * 60 * 1000;  // retryTimer after a successful connect: the next download
    int connectMs = 400;             // the longest wait for the connection
    int downloadMs = 15 * 1000;      // the whole download: the list and every scheme
    int firstRetryAfterFailedDownloadMs = 60 * 1000; // doubled after each failure, up to refreshMs
    int changePollMs = 60 * 1000;    // changePoll: the list and the calendar, when the server tells no changes
};

// retryTimer's wait after `failures` downloads in a row did not come whole: the first retry, then
// twice as long each time, never longer than the refresh.
int retryAfterFailedDownloadsMs(const LinkTimes &times, int failures);

// The first line of the widget's text (before the first CR LF), which names the current
// scheme while the clock runs; "" when the text has no CR LF.
QString schemeNameOnWidget(const QString &text);

// Where the bell schedules come from: local files, or the school server over the TCP link and
// HTTP. It owns the poll of the server's answer
// (answerPoll) and the retry and refresh timer (retryTimer), and runs the source switch of the
// settings window once that window is made. What the other windows do about the source
// (the editor edits local schemes only, the tray's timetable and menu entries ask the server)
// they do on its signals. Between two refreshes it holds one idle connection on which the
// server tells its changes (ChangeWatch): a change of the bell schemes, the list or the
// calendar refreshes at once, or as soon as no bell is near (noticeRefresh). A server that
// tells no changes (a plain web server behind the greeting) is asked every minute whether the
// list or the calendar changed (ChangePoll, its timer "changePoll").
//
// Everything runs on the user-interface thread and nothing waits: the connect ends with a
// signal of the link, and the download is a chain of requests driven by their answers
// (ScheduleDownload) through the program's one queue of requests (ServerClient), during which
// the timers go on firing (the clock keeps ticking) and the windows stay usable. While a
// download is under way the poll stops, the refresh waits for its next turn, and a connect
// asked for meanwhile (the settings window closed) follows once the download is done.
class ServerConnection final : public QObject {
    Q_OBJECT
public:
    explicit ServerConnection(ProgramContext &program);

    // Makes the source switch in `sourceGroup`, showing the current source.
    void placeSwitchIn(QGroupBox *sourceGroup);

    // Puts the knob on the side of the current source.
    void showSourceOnSwitch();
    // Stores the source and applies it.
    void storeAndApplyBellSource();
    // Applies the source: local files load at once, the server is connected.
    void applyBellSource();

    // Connects to the server unless connected and sends the greeting; a failed connect is
    // tried again after `retryMs`, a successful one refreshes after `refreshMs`.
    void connectToServer();
    // The poll: once the server's answer is whole, downloads the list and its schemes.
    void pollAnswer();
    // Retry and refresh, held back while a bell is near.
    void retryOrRefresh();

    void setTimes(const LinkTimes &times);
    bool isConnected() const;
    bool isDownloading() const { return download_ != nullptr; }

    // Stops the retry and refresh: nothing waits for the server any more.
    void stopRetry();

    // The held connection on which the server tells its changes; started by every download
    // unless turned off (then no refresh comes but the timer's and the ones asked for).
    ChangeWatch &changeWatch() { return *changeWatch_; }
    void setWatchesChanges(bool on);

    // In server mode, tells the server how this PC's bells go (after each bell and download).
    void reportToServer();

signals:
    // Local files (`local`) or the server became the source: told before the list is refilled
    // from local files, and before the server is connected.
    void sourceEntered(bool local);
    // The source has been applied (applyBellSource is done).
    void sourceApplied();
    // The source has been stored and applied (storeAndApplyBellSource is done).
    void sourceSwitched();
    // A download has ended; `loaded` when the list and every scheme came whole, replaced the
    // "server" folder and were loaded into the clock.
    void downloadFinished(bool loaded);

private:
    // The switch in the settings window, none until it is made; the timers are named
    // "answerPoll" and "retryTimer".
    QPointer<SourceSwitch> sourceSwitch_;
    QPointer<QCheckBox> serverTimeBox_; // the time by the server's clock in server mode
    QTimer *answerPoll_ = nullptr; // polls the server's answer
    QTimer *retryTimer_ = nullptr; // retry after a failed connect, refresh after a download
    QTimer *noticeRefresh_ = nullptr; // a refresh the server asked for, held back: tried again
    ChangeWatch *changeWatch_ = nullptr;
    ChangePoll *changePoll_ = nullptr;

    enum class Wait { Retry, Refresh, RetryDownload };

    // A click on the switch at `x`: the side it landed on becomes the source.
    void switchClickedAt(int x);
    // Sends one line; the link is closed when that fails.
    void sendLine(const QByteArray &text);
    // Closes the link and stops the poll.
    void closeLink();

    void enterLocalMode();
    void enterServerMode();
    void connectEnded(ServerLink::Connect outcome);
    // The link is open: the greeting goes out and the poll looks for the answer.
    void greetServer();
    void armRetryTimer(Wait wait);
    void showWaitingForServer();
    static QString waitingNote();
    void startDownload();
    void downloadEnded(const ScheduleDownload::Report &report);
    // What a download that has ended changes: true when it replaced "server" and was loaded.
    bool applyDownload(const ScheduleDownload::Report &report);
    void keepLastGoodSchedule();
    void showListMissing();
    void showRefusedNames(const QStringList &refusals);
    void logSkippedNames(const QStringList &skipped);
    void showMissingSchemes(const ScheduleDownload::Report &report);
    bool inServerMode() const;
    // Refreshes now unless a bell is near or a download is under way; false when held back.
    bool refreshUnlessHeld();
    void watchServer();
    // Polls the server for changes when the watch does not tell them, else stops polling.
    void pollUnlessWatched();
    void serverChanged(const QSet<QByteArray> &folders);
    void refreshForNotice();

    ServerLink &link();

    ProgramContext &program_;
    LinkTimes times_;
    Wait retryWait_ = Wait::Retry;
    ScheduleDownload *download_ = nullptr; // the download under way
    PcReporter *reporter_ = nullptr;
    bool connectAfterDownload_ = false;
    int failedDownloads_ = 0; // downloads in a row that did not come whole
    bool watchesChanges_ = true;
    QStringList shownRefusals_;
};

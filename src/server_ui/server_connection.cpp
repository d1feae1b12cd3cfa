#include "server_ui/server_connection.h"

#include "log/event_log.h"
#include "model/program_context.h"
#include "schemes/scheme_file.h"
#include "server/change_poll.h"
#include "server/change_watch.h"
#include "server/pc_report.h"
#include "server/schedule_download.h"
#include "server/server_client.h"
#include "server/server_paths.h"
#include "server_ui/source_switch.h"
#include "widgets_ui/error_report.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

QString schemeNameOnWidget(const QString &text)
{
    const qsizetype end = text.indexOf(QLatin1String("\r\n"));
    return end < 0 ? QString() : text.left(end);
}

namespace {

// A refresh told by the server but held back (a bell near, a download under way) is tried
// again this much later.
constexpr int kNoticeRefreshAgainMs = 1000;
const QByteArray kBellFolder = QByteArrayLiteral("zvonok");

} // namespace

int retryAfterFailedDownloadsMs(const LinkTimes &times, int failures)
{
    qint64 wait = times.firstRetryAfterFailedDownloadMs;
    for (int i = 1; i < failures && wait < times.refreshMs; ++i)
        wait *= 2;
    return int(qMin<qint64>(wait, times.refreshMs));
}

ServerConnection::ServerConnection(ProgramContext &program)
    : program_(program)
{
    answerPoll_ = new QTimer(this);
    answerPoll_->setObjectName(QStringLiteral("answerPoll"));
    answerPoll_->setInterval(times_.pollMs);
    connect(answerPoll_, &QTimer::timeout, this, &ServerConnection::pollAnswer);
    retryTimer_ = new QTimer(this);
    retryTimer_->setObjectName(QStringLiteral("retryTimer"));
    connect(retryTimer_, &QTimer::timeout, this, &ServerConnection::retryOrRefresh);
    connect(&link(), &ServerLink::connectEnded, this,
            [this](ServerLink::Connect outcome) { connectEnded(outcome); });
    connect(&program_.schemeLoader, &SchemeListLoader::localListLoading, this, &ServerConnection::stopRetry);
    changeWatch_ = new ChangeWatch(this);
    connect(changeWatch_, &ChangeWatch::changed, this, &ServerConnection::serverChanged);
    connect(changeWatch_, &ChangeWatch::watchingChanged, this, &ServerConnection::pollUnlessWatched);
    changePoll_ = new ChangePoll(
        [this](const QString &url, const HttpValidators &since, QObject *context, ServerClient::CheckAnswer done) {
            program_.server().getIfChanged(url, since, context, std::move(done));
        },
        [this](const QString &url) { return program_.server().lastFetched(url); }, this);
    connect(changePoll_, &ChangePoll::changed, this, &ServerConnection::refreshForNotice);
    noticeRefresh_ = new QTimer(this);
    noticeRefresh_->setObjectName(QStringLiteral("noticeRefresh"));
    noticeRefresh_->setSingleShot(true);
    noticeRefresh_->setInterval(kNoticeRefreshAgainMs);
    connect(noticeRefresh_, &QTimer::timeout, this, &ServerConnection::refreshForNotice);
    reporter_ = new PcReporter(program_.server(), this);
    if (program_.bellClock)
        connect(program_.bellClock.get(), &BellClock::bellRung, this,
                [this](const QString &event, const QDateTime &due, bool heard, qint64 lateMs) {
                    reporter_->noteBell(event, due, heard, lateMs);
                    reportToServer();
                });
}

void ServerConnection::reportToServer()
{
    if (!inServerMode() || program_.isEnding())
        return;
    const QList<QDateTime> next = program_.bellClock
        ? program_.bellClock->nextSoundingBells(program_.clock->now(), 2)
        : QList<QDateTime>();
    // The school clock runs ahead of this PC's by its offset, so this PC is behind by as much.
    reporter_->send(program_.source.serverAddress(), next, -program_.clock->aheadOfComputerMs());
}

void ServerConnection::placeSwitchIn(QGroupBox *sourceGroup)
{
    auto *column = new QVBoxLayout(sourceGroup);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    column->addLayout(row);
    sourceSwitch_ = new SourceSwitch(sourceGroup);
    row->addWidget(new QLabel(QStringLiteral("Сервер"), sourceGroup));
    row->addWidget(sourceSwitch_);
    row->addWidget(new QLabel(QStringLiteral("Локально"), sourceGroup));
    connect(sourceSwitch_, &SourceSwitch::released, this, &ServerConnection::switchClickedAt);
    // In server mode the time too comes from the server, unless this box is cleared.
    serverTimeBox_ = new QCheckBox(QStringLiteral("Время по часам сервера"), sourceGroup);
    serverTimeBox_->setObjectName(QStringLiteral("serverTimeBox"));
    column->addWidget(serverTimeBox_);
    connect(serverTimeBox_, &QCheckBox::toggled, this, [this](bool on) {
        // The cell holds the opposite, so that the template's empty cell follows the server.
        program_.settings.setFlag(Setting::localTimeOnServer, !on);
    });
    showSourceOnSwitch();
}

ServerLink &ServerConnection::link()
{
    return program_.server().link();
}

bool ServerConnection::isConnected() const
{
    return program_.server().link().isConnected();
}

void ServerConnection::setTimes(const LinkTimes &times)
{
    times_ = times;
    answerPoll_->setInterval(times_.pollMs);
    if (retryTimer_->isActive())
        armRetryTimer(retryWait_);
    if (changePoll_->isPolling())
        pollUnlessWatched();
}

void ServerConnection::switchClickedAt(int x)
{
    program_.source.setLocal(x > sourceSwitch_->width() / 2);
    showSourceOnSwitch();
    storeAndApplyBellSource();
}

void ServerConnection::showSourceOnSwitch()
{
    if (!sourceSwitch_)
        return;
    sourceSwitch_->showLocal(program_.source.isLocal());
    const QSignalBlocker quiet(serverTimeBox_);
    serverTimeBox_->setChecked(!program_.settings.flag(Setting::localTimeOnServer));
    // The admin's value stays locked whatever the source.
    serverTimeBox_->setEnabled(!program_.source.isLocal()
                               && !program_.settings.isSetByAdmin(Setting::localTimeOnServer));
}

void ServerConnection::storeAndApplyBellSource()
{
    program_.settings.setFlag(Setting::localSource, program_.source.isLocal());
    program_.clockStatus.stop();
    retryTimer_->stop();
    applyBellSource();
    emit sourceSwitched();
}

void ServerConnection::applyBellSource()
{
    program_.clockStatus.stop();
    retryTimer_->stop();
    if (program_.source.isLocal())
        enterLocalMode();
    else
        enterServerMode();
    emit sourceApplied();
}

void ServerConnection::enterLocalMode()
{
    program_.schemeLoader.reselectOnReload(QString());
    program_.clockStatus.setNote(QString());
    connectAfterDownload_ = false;
    changeWatch_->stop();
    changePoll_->stop();
    noticeRefresh_->stop();
    if (link().isConnected() || link().isConnecting())
        closeLink();
    program_.source.setFolder(BellSource::localFolder());
    emit sourceEntered(true);
    program_.schemeLoader.reload();
}

// Until a download comes through, the clock rings by the last one on disk, and the widget
// says that it waits for the server.
void ServerConnection::enterServerMode()
{
    program_.source.setFolder(BellSource::serverFolder());
    emit sourceEntered(false);
    program_.schemeLoader.reload();
    program_.clockStatus.setNote(program_.schemeLoader.count() > 0 ? waitingNote() : QString());
    connectToServer();
}

QString ServerConnection::waitingNote()
{
    return QStringLiteral("ожидание сервера");
}

bool ServerConnection::inServerMode() const
{
    return !program_.source.isLocal() && program_.source.folder() == BellSource::serverFolder();
}

void ServerConnection::connectToServer()
{
    const BellSource &source = program_.source;
    if (source.serverAddress().isEmpty() || source.serverPort().isEmpty()) {
        // The clock rings on by the schedule on disk, if any; the widget says what is missing.
        if (program_.schemeLoader.count() > 0) {
            program_.clockStatus.setNote(QStringLiteral("не указан сервер"));
            return;
        }
        program_.clockStatus.setText(QStringLiteral("Не указаны данные сервера\r\nПроверьте настройки"));
        return;
    }
    if (download_) {
        // The download under way ends with the link closed; the connect follows it.
        connectAfterDownload_ = true;
        return;
    }
    if (link().isConnected()) {
        greetServer();
        return;
    }
    QString error;
    switch (link().connectTo(source.serverAddress(), source.serverPort(), times_.connectMs, &error)) {
    case ServerLink::Connect::Connected:
        greetServer();
        return;
    case ServerLink::Connect::BadPort:
        // Retrying cannot help until the settings change.
        ErrorReport::show(error);
        return;
    case ServerLink::Connect::Connecting:
    case ServerLink::Connect::Unreachable:
        return; // connectEnded follows
    }
}

void ServerConnection::connectEnded(ServerLink::Connect outcome)
{
    if (!inServerMode())
        return;
    if (outcome == ServerLink::Connect::Connected) {
        greetServer();
        return;
    }
    if (program_.schemeLoader.count() == 0)
        showWaitingForServer();
    armRetryTimer(Wait::Retry);
}

void ServerConnection::greetServer()
{
    armRetryTimer(Wait::Refresh);
    if (!answerPoll_->isActive())
        answerPoll_->start();
    sendLine(ServerLink::greeting());
}

void ServerConnection::armRetryTimer(Wait wait)
{
    retryWait_ = wait;
    switch (wait) {
    case Wait::Retry:
        retryTimer_->start(times_.retryMs);
        break;
    case Wait::Refresh:
        retryTimer_->start(times_.refreshMs);
        break;
    case Wait::RetryDownload:
        retryTimer_->start(retryAfterFailedDownloadsMs(times_, failedDownloads_));
        break;
    }
}

void ServerConnection::showWaitingForServer()
{
    program_.clockStatus.setNote(QString());
    program_.clockStatus.setArrowsShown(false);
    program_.clockStatus.setText(QStringLiteral("Ожидание подключения ...\r\nПроверьте настройки"));
    program_.clockStatus.stop();
}

void ServerConnection::sendLine(const QByteArray &text)
{
    if (!link().writeLine(text))
        closeLink();
}

void ServerConnection::closeLink()
{
    answerPoll_->stop();
    link().disconnectFromServer();
}

void ServerConnection::pollAnswer()
{
    if (download_)
        return;
    // Bytes that came before the server closed the link still count.
    const std::optional<ServerAnswer> answer = link().takeAnswer();
    if (!answer) {
        if (!link().isConnected())
            closeLink();
        return;
    }
    program_.server().setAccess(*answer);
    startDownload();
}

// The list and every scheme it names are fetched into a staging folder and replace "server"
// only when all came whole; then the list is loaded, which makes a scheme current and starts
// the tick. While the requests wait, the clock goes on with the schedule it has, and the menu
// and the windows stay usable.
void ServerConnection::startDownload()
{
    answerPoll_->stop();
    const ServerClient &server = program_.server();
    download_ = new ScheduleDownload(
        program_.path(QStringLiteral("server")), program_.config.codepage, program_.source.serverAddress(),
        server.httpPort(), times_.downloadMs,
        [this](const QString &url, int withinMs, QObject *context, const ScheduleDownload::Fetched &done) {
            if (!program_.isEnding()) {
                program_.server().fetchWhole(url, withinMs, context, done);
                return;
            }
            QMetaObject::invokeMethod(context, [done] { done(std::nullopt, 0); }, Qt::QueuedConnection);
        });
    download_->setParent(this);
    download_->start([this](const ScheduleDownload::Report &report) { downloadEnded(report); });
}

void ServerConnection::downloadEnded(const ScheduleDownload::Report &report)
{
    const bool loaded = applyDownload(report);
    download_->deleteLater(); // its callback is running now
    download_ = nullptr;
    closeLink();
    reportToServer();
    watchServer();
    pollUnlessWatched();
    emit downloadFinished(loaded);
    if (connectAfterDownload_) {
        connectAfterDownload_ = false;
        connectToServer();
    }
}

bool ServerConnection::applyDownload(const ScheduleDownload::Report &report)
{
    // The user may have gone back to local files while the requests waited.
    if (!inServerMode())
        return false;
    // A write that fails (a full disk) fails again at every retry: it is told once until a
    // download comes through.
    const QString problem = QStringLiteral("server download");
    if (!report.errors.isEmpty())
        program_.fileProblems.show(problem, report.errors.join(QLatin1Char('\n')));
    if (!report.replaced) {
        ++failedDownloads_;
        armRetryTimer(Wait::RetryDownload);
        keepLastGoodSchedule();
        return false;
    }
    failedDownloads_ = 0;
    program_.fileProblems.forget(problem);
    showRefusedNames(report.refusals);
    logSkippedNames(report.skipped);
    showMissingSchemes(report);
    program_.clockStatus.setNote(QString());
    program_.schemeLoader.reload();
    return true;
}

// A download that did not come whole changes nothing: the clock goes on with the schedule it
// has (the last good one in "server", read when server mode was entered), or with one that
// has come into "server" since. Only without any does the widget say so.
void ServerConnection::keepLastGoodSchedule()
{
    if (program_.schemeLoader.count() > 0)
        return;
    program_.schemeLoader.reload();
    if (program_.schemeLoader.count() == 0)
        showListMissing();
}

// Names the code page cannot hold are said once, not at every refresh while the list keeps them.
void ServerConnection::showRefusedNames(const QStringList &refusals)
{
    if (!refusals.isEmpty() && refusals != shownRefusals_)
        ErrorReport::show(refusals.join(QLatin1Char('\n')));
    shownRefusals_ = refusals;
}

void ServerConnection::logSkippedNames(const QStringList &skipped)
{
    for (const QString &name : skipped)
        logSkippedSchemeName(name);
}

// Each scheme the server does not have is told once, until the server has it again. One
// without any file is told under its file's own problem, so that the clock and the editor,
// which find no file for it, do not tell it a second time.
void ServerConnection::showMissingSchemes(const ScheduleDownload::Report &report)
{
    for (const QString &name : report.names) {
        const QString stored = schemeFilePath(program_.path(QStringLiteral("server")), name);
        const QString key = QStringLiteral("missing on server: ") + stored;
        const auto missing = std::find_if(report.missing.cbegin(), report.missing.cend(),
                                          [&name](const ScheduleDownload::MissingScheme &m) { return m.name == name; });
        if (missing == report.missing.cend()) {
            program_.fileProblems.forget(key);
            continue;
        }
        logSchemeMissingOnServer(schemeUrl(program_.source.serverAddress(), program_.server().httpPort(), name),
                                 missing->keptEarlierFile);
        program_.fileProblems.show(missing->keptEarlierFile ? key : stored,
                                   missingSchemeMessage(name, missing->keptEarlierFile));
    }
}

void ServerConnection::showListMissing()
{
    program_.clockStatus.setNote(QString());
    program_.clockStatus.setText(QStringLiteral("Список звонков пуст\r\nСписок звонков отсутствует на сервере"));
    program_.clockStatus.setArrowsShown(false);
    program_.clockStatus.stop();
}

void ServerConnection::retryOrRefresh()
{
    refreshUnlessHeld();
}

bool ServerConnection::refreshUnlessHeld()
{
    if (program_.bellClock->holdsListRefresh() || download_)
        return false;
    program_.schemeLoader.reselectOnReload(schemeNameOnWidget(program_.clockStatus.text()));
    connectToServer();
    return true;
}

void ServerConnection::setWatchesChanges(bool on)
{
    watchesChanges_ = on;
    if (!on) {
        changeWatch_->stop();
        changePoll_->stop();
        noticeRefresh_->stop();
    }
}

// Every download renews the watch, so the server, which closes a watch idle for thirty
// minutes, keeps it between two refreshes.
void ServerConnection::watchServer()
{
    const std::optional<quint16> port = portOfText(program_.source.serverPort());
    if (watchesChanges_ && inServerMode() && port)
        changeWatch_->start(program_.source.serverAddress(), *port);
}

void ServerConnection::pollUnlessWatched()
{
    const QString ip = program_.source.serverAddress();
    const QString port = program_.server().httpPort();
    if (!watchesChanges_ || !inServerMode() || changeWatch_->isWatching() || port.isEmpty()) {
        changePoll_->stop();
        return;
    }
    changePoll_->start({schemeListUrl(ip, port), calendarUrl(ip, port)}, times_.changePollMs);
}

// The bell schemes, the list or the calendar changed on the server (or may have, after its
// restart): they are fetched now rather than at the next refresh.
void ServerConnection::serverChanged(const QSet<QByteArray> &folders)
{
    if (folders.isEmpty() || folders.contains(kBellFolder))
        refreshForNotice();
}

void ServerConnection::refreshForNotice()
{
    if (inServerMode() && !refreshUnlessHeld())
        noticeRefresh_->start();
}

void ServerConnection::stopRetry()
{
    retryTimer_->stop();
}

#include "server/server_connection.h"

#include "model/program_context.h"
#include "platform/error_report.h"
#include "server/schedule_download.h"
#include "server/source_switch.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>

QString schemeNameOnWidget(const QString &text)
{
    const qsizetype end = text.indexOf(QLatin1String("\r\n"));
    return end < 0 ? QString() : text.left(end);
}

int retryAfterFailedDownloadsMs(const LinkTimes &times, int failures)
{
    qint64 wait = times.firstRetryAfterFailedDownloadMs;
    for (int i = 1; i < failures && wait < times.refreshMs; ++i)
        wait *= 2;
    return int(qMin<qint64>(wait, times.refreshMs));
}

ServerConnection::ServerConnection(ProgramContext &program, QGroupBox *GroupBox1)
    : QObject(GroupBox1)
    , program_(program)
{
    auto *row = new QHBoxLayout(GroupBox1);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    Rectangle21 = new SourceSwitch(GroupBox1);
    row->addWidget(new QLabel(QStringLiteral("Сервер"), GroupBox1));
    row->addWidget(Rectangle21);
    row->addWidget(new QLabel(QStringLiteral("Локально"), GroupBox1));
    connect(Rectangle21, &SourceSwitch::released, this, &ServerConnection::Rectangle21MouseUp);

    Timer1 = new QTimer(this);
    Timer1->setInterval(times_.pollMs);
    connect(Timer1, &QTimer::timeout, this, &ServerConnection::Timer1Timer);
    Timer2 = new QTimer(this);
    connect(Timer2, &QTimer::timeout, this, &ServerConnection::Timer2Timer);
}

void ServerConnection::setTimes(const LinkTimes &times)
{
    times_ = times;
    Timer1->setInterval(times_.pollMs);
    if (Timer2->isActive())
        armTimer2(timer2Wait_);
}

void ServerConnection::Rectangle21MouseUp(int x)
{
    program_.state.localSource = x > Rectangle21->width() / 2;
    PologSwitch();
    DejstvSwitch();
}

void ServerConnection::PologSwitch()
{
    const int x = !program_.state.localSource ? 2 : Rectangle21->width() - Rectangle21->Circle1->width() - 2;
    Rectangle21->Circle1->move(x, 2);
}

void ServerConnection::DejstvSwitch()
{
    program_.settings.setFlag(Setting::localSource, program_.state.localSource);
    program_.clockStatus.stop();
    Timer2->stop();
    ServLockal();
    emit sourceSwitched();
}

void ServerConnection::ServLockal()
{
    program_.clockStatus.stop();
    Timer2->stop();
    if (program_.state.localSource)
        enterLocalMode();
    else
        enterServerMode();
    emit sourceApplied();
}

void ServerConnection::enterLocalMode()
{
    program_.state.tek_spis.clear();
    connectAfterDownload_ = false;
    if (link_.isConnected())
        TCPDis();
    program_.state.dir_spis = QStringLiteral("local");
    emit sourceEntered(true);
    shownList_->reloadShownSchemes();
}

void ServerConnection::enterServerMode()
{
    program_.state.dir_spis = QStringLiteral("server");
    shownList_->clearShownSchemes();
    emit sourceEntered(false);
    ServerConekt();
}

bool ServerConnection::inServerMode() const
{
    return !program_.state.localSource && program_.state.dir_spis == QLatin1String("server");
}

void ServerConnection::ServerConekt()
{
    AppState &s = program_.state;
    if (s.serverAddress.isEmpty() || s.serverPort.isEmpty()) {
        program_.clockStatus.setText(QStringLiteral("Не указаны данные сервера\r\nПроверьте настройки"));
        program_.state.clockTextCurrent = false;
        return;
    }
    if (downloading_) {
        // The download under way ends with the link closed; the connect follows it.
        connectAfterDownload_ = true;
        return;
    }
    if (!link_.isConnected()) {
        QString error;
        switch (link_.connectTo(s.serverAddress, s.serverPort, times_.connectMs, &error)) {
        case ServerLink::Connect::Connected:
            break;
        case ServerLink::Connect::BadPort:
            // Retrying cannot help until the settings change.
            ErrorReport::show(error);
            return;
        case ServerLink::Connect::Unreachable:
            if (shownList_->shownSchemeCount() == 0)
                showWaitingForServer();
            armTimer2(Wait::Retry);
            return;
        }
    }
    armTimer2(Wait::Refresh);
    if (!Timer1->isActive())
        Timer1->start();
    soobsen(ServerLink::greeting());
}

void ServerConnection::armTimer2(Wait wait)
{
    timer2Wait_ = wait;
    switch (wait) {
    case Wait::Retry:
        Timer2->start(times_.retryMs);
        break;
    case Wait::Refresh:
        Timer2->start(times_.refreshMs);
        break;
    case Wait::RetryDownload:
        Timer2->start(retryAfterFailedDownloadsMs(times_, failedDownloads_));
        break;
    }
}

void ServerConnection::showWaitingForServer()
{
    program_.clockStatus.setArrowsShown(false);
    program_.clockStatus.setText(QStringLiteral("Ожидание подключения ...\r\nПроверьте настройки"));
    program_.clockStatus.stop();
    program_.state.clockTextCurrent = false;
}

void ServerConnection::soobsen(const QByteArray &text)
{
    if (!link_.writeLine(text))
        TCPDis();
}

void ServerConnection::TCPDis()
{
    Timer1->stop();
    link_.disconnectFromServer();
}

void ServerConnection::Timer1Timer()
{
    if (downloading_)
        return;
    if (program_.isRequestWaiting())
        return; // another window's request is waiting; poll again next time
    // Bytes that came before the server closed the link still count.
    const std::optional<ServerAnswer> answer = link_.takeAnswer();
    if (!answer) {
        if (!link_.isConnected())
            TCPDis();
        return;
    }
    AppState &s = program_.state;
    s.port_HTTP = answer->port_HTTP;
    s.login_HTTP = answer->login_HTTP;
    s.pas_HTTP = answer->pas_HTTP;
    const bool loaded = downloadSchedules();
    TCPDis();
    emit downloadFinished(loaded);
    if (connectAfterDownload_) {
        connectAfterDownload_ = false;
        ServerConekt();
    }
}

// The list and every scheme it names are fetched into a staging folder and replace "server"
// only when all came whole; then the list is loaded, which makes a scheme current and starts
// the tick. While the requests wait, the clock goes on with the schedule it has, and the menu
// and the windows stay usable.
bool ServerConnection::downloadSchedules()
{
    const QScopedValueRollback<bool> busy(downloading_, true);
    Timer1->stop();
    const AppState &s = program_.state;
    ScheduleDownload download(program_.path(QStringLiteral("server")), program_.config.codepage, s.serverAddress,
                              s.port_HTTP, times_.downloadMs, [this](const QString &url, int withinMs, int *status) {
                                  return program_.isEnding() ? std::nullopt
                                                             : program_.fetchWhole(url, withinMs, status);
                              });
    const ScheduleDownload::Report report = download.downloadAll();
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
        armTimer2(Wait::RetryDownload);
        keepLastGoodSchedule();
        return false;
    }
    failedDownloads_ = 0;
    program_.fileProblems.forget(problem);
    showRefusedNames(report.refusals);
    shownList_->reloadShownSchemes();
    return true;
}

// A download that did not come whole changes nothing: the clock goes on with the schedule it
// has, or, when it has none (server mode was just entered), with the last good one in
// "server". Only without any does the widget say so.
void ServerConnection::keepLastGoodSchedule()
{
    if (shownList_->shownSchemeCount() > 0)
        return;
    shownList_->reloadShownSchemes();
    if (shownList_->shownSchemeCount() == 0)
        showListMissing();
}

// Names the code page cannot hold are said once, not at every refresh while the list keeps them.
void ServerConnection::showRefusedNames(const QStringList &refusals)
{
    if (!refusals.isEmpty() && refusals != shownRefusals_)
        ErrorReport::show(refusals.join(QLatin1Char('\n')));
    shownRefusals_ = refusals;
}

void ServerConnection::showListMissing()
{
    program_.clockStatus.setText(QStringLiteral("Список звонков пуст\r\nСписок звонков отсутствует на сервере"));
    program_.state.clockTextCurrent = false;
    program_.clockStatus.setArrowsShown(false);
    program_.clockStatus.stop();
}

void ServerConnection::Timer2Timer()
{
    AppState &s = program_.state;
    if (s.stop_obnov_spis != 0 || downloading_)
        return;
    s.tek_spis = schemeNameOnWidget(program_.clockStatus.text());
    ServerConekt();
}

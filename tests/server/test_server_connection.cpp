// The server link inside the running program: the source switch, the connect with its retry
// and refresh, the answer, the download into "server/" and the clock on the downloaded
// scheme; against the reference school server and against stand-ins that misbehave.

#include "error_reports.h"
#include "fakes.h"
#include "full_disk.h"
#include "program_folder.h"
#include "school_server_process.h"
#include "served_folder.h"
#include "settings_cells.h"
#include "shell_controls.h"
#include "stand_in_http_server.h"
#include "waited_requests.h"
#include "window_controls.h"

#include "clock/bell_times.h"
#include "files/text_file.h"
#include "log/event_log.h"
#include "server/change_watch.h"
#include "server_ui/server_connection.h"
#include "server_ui/source_switch.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/clock_widget.h"
#include "shell_ui/message_window.h"
#include "shell_ui/program.h"
#include "timetable_ui/timetable_window.h"
#include "widgets_ui/picture_button.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

const QString kUser = QStringLiteral("uchitel");
const QString kPassword = QStringLiteral("p@ss w0rd");
const QString kCodepage = QStringLiteral("windows-1251");
const QString kLocal = QStringLiteral("127.0.0.1");
const QString kWaiting = QStringLiteral("Ожидание подключения ...\r\nПроверьте настройки");
const QString kNoServerData = QStringLiteral("Не указаны данные сервера\r\nПроверьте настройки");
const QString kListMissing = QStringLiteral("Список звонков отсутствует на сервере");
const QStringList kSampleNames = {QStringLiteral("Основное"), QStringLiteral("Сокращенное"),
                                  QStringLiteral("С классным часом")};
// Times for the tests that drive the refresh by hand: no timer fires on its own meanwhile.
const LinkTimes kByHand{200, 60 * 60 * 1000, 60 * 60 * 1000, 400};

// A scheme file whose every weekday has one lesson at hour:minute, 45 minutes long.
QByteArray schemeFile(int hour, int minute)
{
    QStringList lines;
    const QString day = QStringLiteral("%1:%2:%3:%4:45:10:").arg(hour).arg(minute, 2, 10, QLatin1Char('0'))
                            .arg(hour + (minute + 45) / 60).arg((minute + 45) % 60, 2, 10, QLatin1Char('0'));
    lines << day.repeated(7);
    for (int i = 2; i <= 10; ++i)
        lines << QStringLiteral(" : : : : : :").repeated(7);
    return encodeText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), kCodepage);
}

// A list file with the default texts and `names`.
QByteArray listFile(const QStringList &names)
{
    const QStringList head = {QStringLiteral("Уроки закончились."), QString(), QStringLiteral("---"),
                              QString(), QString(), QStringLiteral("---")};
    return encodeText((head + names).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), kCodepage);
}

// Ten schemes "Схема 1" .. "Схема 10"; `version` moves every lesson, so two downloads differ.
QStringList tenNames()
{
    QStringList names;
    for (int i = 1; i <= 10; ++i)
        names << QStringLiteral("Схема %1").arg(i);
    return names;
}

void serveTenSchemes(const QString &served, int version)
{
    writeBytes(served + QStringLiteral("/zvonok/spisok.ini"), listFile(tenNames()));
    for (int i = 1; i <= 10; ++i)
        writeBytes(served + QStringLiteral("/zvonok/Схема %1.ini").arg(i), schemeFile(7 + version, i));
}

BellTimes bellTimesOfFile(const QString &path)
{
    BellTimes bellTimes;
    readSchemeInto(bellTimes, readTextLines(path, kCodepage).value_or(QStringList()));
    return bellTimes;
}

// A loopback port with nobody listening on it (for now).
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}


// The program in a folder of its own ("program/") beside the folder a server serves
// ("school/"), so that a file written anywhere outside "program/server/" shows.
struct Linked {
    // `under`: the folder to make the root in, "" for the system's temporary one.
    explicit Linked(const QString &under = QString())
        : root(under.isEmpty() ? QDir::tempPath() + QStringLiteral("/urokomer-link-XXXXXX")
                               : under + QStringLiteral("/link-XXXXXX"))
    {
    }

    QTemporaryDir root;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingPlayers players;
    std::unique_ptr<Program> program;
    bool keepOwnClock = true; // "Время по часам сервера" cleared
    QDateTime startAt;        // the clock's time, standing still; late on a Monday unless set

    QString programFolder() const { return root.filePath(QStringLiteral("program")); }
    QString served() const { return root.filePath(QStringLiteral("school")); }
    QString stored(const QString &name) const
    {
        return programFolder() + QStringLiteral("/server/") + name + QStringLiteral(".ini");
    }

    // Starts the program in server mode with the address and TCP port stored in its settings.
    void start(const QString &ip, const QString &port)
    {
        QDir().mkpath(programFolder());
        for (const char *file : {"data.000", "urokomer.ini"})
            QFile::copy(QStringLiteral(UROKOMER_APP_DIR "/") + QString::fromLatin1(file),
                        programFolder() + QLatin1Char('/') + QString::fromLatin1(file));
        const QString database = programFolder() + QStringLiteral("/data.bcs");
        QFile::copy(programFolder() + QStringLiteral("/data.000"), database);
        setCell(database, "set_1", 3, ip);
        setCell(database, "set_1", 4, port);
        setCell(database, "set_1", 7, QStringLiteral("0"));
        // The clock is the test's own, days away from the server's: the program keeps to it.
        setCell(database, "set_1", 2, keepOwnClock ? QStringLiteral("1") : QStringLiteral("0"));
        // Late on a Monday: lessons are over, no bell is near, so nothing holds a refresh back.
        clock->set(startAt.isValid() ? startAt : QDateTime(QDate(2026, 12, 21), QTime(23, 0)));
        program = std::make_unique<Program>(programFolder());
        program->clock = clock;
        program->makeMediaPlayer = players.factory();
        program->onEnd = [] {};
        program->start();
    }

    ServerConnection &link() { return program->serverConnection(); }
    SourceSwitch *sourceSwitch() { return control<SourceSwitch>(program->settingsWindow(), "sourceSwitch"); }
    ClockWidget &widget() { return *program->clockWidget; }
    QStringList listed() const
    {
        const QListWidget *list = control<QListWidget>(program->settingsWindow(), "schemeList");
        QStringList names;
        for (int row = 0; row < list->count(); ++row)
            names << list->item(row)->text();
        return names;
    }
    bool clockRuns() const { return program->bellClock->tickTimer()->isActive(); }
    int bellFlag() const { return program->clockStatus.showsDayState() ? 1 : 0; }
    // "Расписание уроков" and "Меню" of the tray menu.
    QList<bool> trayEntriesEnabled() const
    {
        return {control<QAction>(*program->clockWidget, "timetableEntry")->isEnabled(), control<QAction>(*program->clockWidget, "menuEntry")->isEnabled()};
    }
    // The editor's field and button that add a scheme: usable for local schemes only.
    QList<bool> editingEnabled() const
    {
        const SettingsWindow &settings = program->settingsWindow();
        return {control<QLineEdit>(settings, "schemeNameField")->isEnabled(), control<PictureButton>(settings, "addSchemeButton")->isEnabled()};
    }
    // Shown on the widget, whether the widget itself is on screen or not.
    bool anyArrowShown() const
    {
        const ClockWidget &w = *program->clockWidget;
        return !control<PictureButton>(w, "whiteLeftArrow")->isHidden() || !control<PictureButton>(w, "whiteRightArrow")->isHidden()
            || !control<PictureButton>(w, "blackLeftArrow")->isHidden() || !control<PictureButton>(w, "blackRightArrow")->isHidden();
    }
    // The clock's scheme is the stored file of the scheme the list has current.
    bool clockIsOnStoredScheme()
    {
        const int currentScheme = program->bellClock->currentScheme();
        return currentScheme >= 1 && currentScheme <= listed().size()
            && program->bellClock->bellTimes().entry == bellTimesOfFile(stored(listed().at(currentScheme - 1))).entry;
    }
    // Files outside "program/server/" are only the program's own and what the server serves.
    QStringList filesOutsideServerFolder() const
    {
        QStringList files;
        for (const QString &file : filesBelow(root.path()))
            if (!file.startsWith(QLatin1String("program/server/")) && !file.startsWith(QLatin1String("school/")))
                files << file;
        return files;
    }
};

const QStringList kProgramOwnFiles = {QStringLiteral("program/data.000"), QStringLiteral("program/data.bcs"),
                                      QStringLiteral("program/urokomer.ini")};

// A reference server on the sample folder or on the ten schemes, and the program on it,
// after its first download.
struct OnSchoolServer : Linked {
    using Linked::Linked;

    SchoolServerProcess server;
    std::unique_ptr<QSignalSpy> downloads;
    int firstRefreshMs = 0; // the retry timer's interval after the connect at start, before the tests' times

    // `watchChanges`: the program also refreshes when the server tells it of a change; off,
    // it refreshes only when a test says so.
    bool startBoth(bool tenSchemes = false, bool watchChanges = false, const QStringList &serverOptions = {})
    {
        if (tenSchemes)
            serveTenSchemes(served(), 1);
        else
            copySample(served());
        if (!server.start(served(), kUser, kPassword, serverOptions))
            return false;
        start(kLocal, QString::number(server.tcpPort()));
        // The connect ends after the start: then the refresh is set.
        if (!QTest::qWaitFor([&] { return control<QTimer>(link(), "retryTimer")->isActive(); }, 5000))
            return false;
        firstRefreshMs = control<QTimer>(link(), "retryTimer")->interval();
        link().setTimes(kByHand);
        link().setWatchesChanges(watchChanges);
        downloads = std::make_unique<QSignalSpy>(&link(), &ServerConnection::downloadFinished);
        return waitForDownloads(1);
    }
    bool waitForDownloads(int count)
    {
        return QTest::qWaitFor([&] { return downloads->count() >= count; }, 10000);
    }
    bool lastDownloadLoaded() const { return downloads->last().at(0).toBool(); }
};

// A stand-in for the school's TCP port that answers the greeting with a script of its own.
class ScriptedGreetingServer final {
public:
    struct Say {
        int afterMs;
        QByteArray bytes;
    };

    ScriptedGreetingServer(QList<Say> script, bool closeAfter)
        : script_(std::move(script)), closeAfter_(closeAfter)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
    }

    QString port() const { return QString::number(server_.serverPort()); }
    int greetings() const { return int(received_.count("conecZvon\r\n")); }

private:
    void accept()
    {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                received_ += socket->readAll();
                answer(socket);
            });
        }
    }

    void answer(QTcpSocket *socket)
    {
        int at = 0;
        for (const Say &say : script_) {
            at += say.afterMs;
            QTimer::singleShot(at, socket, [socket, bytes = say.bytes] { socket->write(bytes); });
        }
        if (closeAfter_)
            QTimer::singleShot(at + 50, socket, [socket] { socket->disconnectFromHost(); });
    }

    QTcpServer server_;
    QList<Say> script_;
    bool closeAfter_;
    QByteArray received_;
};

// A loopback port that neither takes nor refuses a connection, as a host that drops the
// packets: its socket listens but never accepts, and its queue of connections is kept full.
class BlackholedPort final {
public:
    BlackholedPort()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(listener_, 0) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        for (int &filler : fillers_)
            filler = connectWithoutWaiting();
    }
    ~BlackholedPort()
    {
        for (const int socket : fillers_)
            ::close(socket);
        ::close(listener_);
    }
    BlackholedPort(const BlackholedPort &) = delete;
    BlackholedPort &operator=(const BlackholedPort &) = delete;

    QString port() const { return QString::number(port_); }
    // True when a connect to the port hangs, as it is meant to.
    bool holds() const
    {
        if (port_ == 0)
            return false;
        const int probe = connectWithoutWaiting();
        pollfd wait{probe, POLLOUT, 0};
        const bool hangs = ::poll(&wait, 1, 300) == 0;
        ::close(probe);
        return hangs;
    }

private:
    static sockaddr_in loopback(quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }
    int connectWithoutWaiting() const
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const sockaddr_in address = loopback(port_);
        ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        return socket;
    }

    int listener_ = -1;
    int fillers_[2] = {-1, -1};
    quint16 port_ = 0;
};

} // namespace

Q_DECLARE_METATYPE(QList<ScriptedGreetingServer::Say>)

class TestServerConnection final : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { closeErrors(); }

    void downloadPutsTheClockOnTheFirstScheme();
    void downloadRunsWithNoSettingsWindow();
    void switchSetsTheSourceAndTheTrayEntries();
    void retriesUntilTheServerComesUp();
    void startDoesNotWaitForTheServer();
    void serverDownRingsByTheLastDownload();
    void schemeMissingOnServerKeepsTheRestOfTheUpdate_data();
    void schemeMissingOnServerKeepsTheRestOfTheUpdate();
    void refreshKeepsTheShownSchemeAndTheClockRunning();
    void serverChangesAreFetchedWithinSeconds_data();
    void serverChangesAreFetchedWithinSeconds();
    void changeWatchComesBackAfterAServerRestart();
    void plainWebServerIsAskedWhetherTheListChanged_data();
    void plainWebServerIsAskedWhetherTheListChanged();
    void serverCalendarDrivesTheClock();
    void serverWithoutCalendarIsLoggedOnce();
    void handlersAreNotEnteredTwice();
    void serverKilledMidwayLeavesTheLastGoodSchedule();
    void hostileGreetingServers_data();
    void hostileGreetingServers();
    void badHttpAnswersKeepTheLastGoodSchedule_data();
    void badHttpAnswersKeepTheLastGoodSchedule();
    void fullDiskKeepsTheLastGoodSchedule();
    void withoutAnyScheduleTheWidgetSaysSo_data();
    void withoutAnyScheduleTheWidgetSaysSo();
    void failedDownloadsAreRetriedSoonerThenLater_data();
    void failedDownloadsAreRetriedSoonerThenLater();
    void portOfTheAnswerLeadsNowhereElse_data();
    void portOfTheAnswerLeadsNowhereElse();
    void listNamesThatAreNoPlainFileNamesAreSkipped();
    void reportsAfterTheDownloadAndEachBell();
    void listNamesOutsideTheCodePageAreRefused();
    void missingServerDataIsShown_data();
    void missingServerDataIsShown();
    void badPortIsReported();
    void badPortAtStartIsReportedOnce();
    void schoolTimeFollowsTheServer_data();
    void schoolTimeFollowsTheServer();
    void schoolTimeEndsWithItsSettingAndLocalMode();
};

void TestServerConnection::downloadPutsTheClockOnTheFirstScheme()
{
    OnSchoolServer f;
    QVERIFY2(f.startBoth(), f.server.errorOutput().constData());
    QVERIFY(f.lastDownloadLoaded());

    // The credentials the greeting gave, kept for the run.
    QCOMPARE(f.program->server().httpPort(), f.server.httpPortText());
    QCOMPARE(f.program->server().httpLogin(), kUser);
    QCOMPARE(f.program->server().httpPassword(), kPassword);

    // Each stored file is the served text followed by CR LF.
    const QString school = f.served() + QStringLiteral("/zvonok/");
    QCOMPARE(readBytes(f.stored(QStringLiteral("spisok"))), readBytes(school + QStringLiteral("spisok.ini")) + "\r\n");
    for (const QString &name : kSampleNames)
        QCOMPARE(readBytes(f.stored(name)), readBytes(school + name + QStringLiteral(".ini")) + "\r\n");
    QCOMPARE(f.filesOutsideServerFolder(), kProgramOwnFiles);

    // The list, read-only, and the clock on its first scheme.
    QCOMPARE(f.listed(), kSampleNames);
    QCOMPARE(f.program->bellClock->currentScheme(), 1);
    QVERIFY(f.clockIsOnStoredScheme());
    QVERIFY(f.program->bellClock->bellTimes().start(1, 1) == QStringLiteral("8:30"));
    QVERIFY(f.clockRuns());
    QVERIFY(!control<QLineEdit>(f.program->settingsWindow(), "schemeNameField")->isEnabled());
    QVERIFY(!control<QPushButton>(f.program->settingsWindow(), "saveButton")->isEnabled());
    f.program->bellClock->tick();
    QCOMPARE(clockText(f.widget()).section(QStringLiteral("\r\n"), 0, 0), kSampleNames.first());
    QCOMPARE(f.bellFlag(), 1);

    // The link is closed again; the refresh comes in 25 minutes.
    QVERIFY(!f.link().isConnected());
    QVERIFY(!control<QTimer>(f.link(), "answerPoll")->isActive());
    QVERIFY(control<QTimer>(f.link(), "retryTimer")->isActive());
    QCOMPARE(f.firstRefreshMs, 1500000);
}

// The link, the clock and the tray do their work at start without the settings window, which
// is made only when it is opened, and then shows what they loaded.
void TestServerConnection::downloadRunsWithNoSettingsWindow()
{
    OnSchoolServer f;
    QVERIFY2(f.startBoth(), f.server.errorOutput().constData());
    QVERIFY(f.lastDownloadLoaded());
    const auto settingsWindows = [] {
        int count = 0;
        for (const QWidget *window : QApplication::topLevelWidgets())
            count += window->objectName() == QLatin1String("settingsWindow");
        return count;
    };
    QCOMPARE(settingsWindows(), 0);
    QCOMPARE(f.program->schemes.names(), kSampleNames);
    QCOMPARE(f.program->bellClock->currentScheme(), 1);
    QVERIFY(f.clockRuns());
    QCOMPARE(f.trayEntriesEnabled(), (QList<bool>{true, true}));
    QVERIFY(control<QTimer>(f.link(), "retryTimer")->isActive());

    chooseTrayEntry(f.widget(), "settingsEntry");
    QCOMPARE(settingsWindows(), 1);
    QCOMPARE(f.listed(), kSampleNames);
    QCOMPARE(control<QListWidget>(f.program->settingsWindow(), "schemeList")->currentRow(), 0);
    QCOMPARE(f.editingEnabled(), (QList<bool>{false, false}));
    QCOMPARE(control<QLineEdit>(f.program->settingsWindow(), "serverAddressEdit")->text(), kLocal);
    QCOMPARE(control<QLineEdit>(f.program->settingsWindow(), "serverPortEdit")->text(),
             QString::number(f.server.tcpPort()));
}

void TestServerConnection::switchSetsTheSourceAndTheTrayEntries()
{
    OnSchoolServer f;
    QVERIFY2(f.startBoth(), f.server.errorOutput().constData());
    QCOMPARE(f.trayEntriesEnabled(), (QList<bool>{true, true}));
    QCOMPARE(f.editingEnabled(), (QList<bool>{false, false}));

    // Right half: local files. The link and both of its timers stop.
    QTest::mouseClick(f.sourceSwitch(), Qt::LeftButton, {}, QPoint(f.sourceSwitch()->width() - 1, 1));
    QCOMPARE(f.program->source.isLocal(), true);
    QCOMPARE(f.program->source.folder(), QStringLiteral("local"));
    QCOMPARE(f.trayEntriesEnabled(), (QList<bool>{false, false}));
    QCOMPARE(f.editingEnabled(), (QList<bool>{true, true}));
    QVERIFY(!control<QTimer>(f.link(), "answerPoll")->isActive());
    QVERIFY(!control<QTimer>(f.link(), "retryTimer")->isActive());
    QVERIFY(f.listed().isEmpty()); // the local folder has no list
    QCOMPARE(cellOf(f.programFolder() + QStringLiteral("/data.bcs"), "set_1", 7), QStringLiteral("1"));

    // Left half: the server again, with a fresh download.
    QTest::mouseClick(f.sourceSwitch(), Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(f.program->source.isLocal(), false);
    QCOMPARE(f.program->source.folder(), QStringLiteral("server"));
    QCOMPARE(f.trayEntriesEnabled(), (QList<bool>{true, true}));
    QCOMPARE(f.editingEnabled(), (QList<bool>{false, false}));
    // Until the new download is in, the clock rings by the last one on disk.
    QCOMPARE(f.listed(), kSampleNames);
    QVERIFY(f.clockRuns());
    QVERIFY(f.waitForDownloads(2));
    QCOMPARE(f.listed(), kSampleNames);
    QVERIFY(f.clockRuns());
    QCOMPARE(f.server.requestedPaths().count(QStringLiteral("/zvonok/spisok.ini")), 2);
}

void TestServerConnection::retriesUntilTheServerComesUp()
{
    Linked f;
    const quint16 port = freePort();
    f.start(kLocal, QString::number(port));

    // Nobody there: the waiting text, no clock, and the retry in 10 seconds.
    QTRY_COMPARE(clockText(f.widget()), kWaiting);
    QCOMPARE(f.bellFlag(), 0);
    QVERIFY(!f.anyArrowShown());
    QVERIFY(!f.clockRuns());
    QVERIFY(control<QTimer>(f.link(), "retryTimer")->isActive());
    QCOMPARE(control<QTimer>(f.link(), "retryTimer")->interval(), 10000);

    LinkTimes quick = kByHand;
    quick.retryMs = 100;
    f.link().setTimes(quick);
    QCOMPARE(control<QTimer>(f.link(), "retryTimer")->interval(), 100);
    QTest::qWait(400); // a few retries, all refused
    QCOMPARE(clockText(f.widget()), kWaiting);
    QVERIFY(control<QTimer>(f.link(), "retryTimer")->isActive());
    QCOMPARE(control<QTimer>(f.link(), "retryTimer")->interval(), 100);

    QSignalSpy downloads(&f.link(), &ServerConnection::downloadFinished);
    copySample(f.served());
    SchoolServerProcess server;
    QVERIFY2(server.start(f.served(), kUser, kPassword, {QStringLiteral("--tcp-port"), QString::number(port)}),
             server.errorOutput().constData());
    QVERIFY(QTest::qWaitFor([&] { return !downloads.isEmpty(); }, 10000));
    QVERIFY(downloads.first().at(0).toBool());
    QCOMPARE(f.listed(), kSampleNames);
    QVERIFY(f.clockRuns());
    QVERIFY(f.clockIsOnStoredScheme());
    // Connected once: from now on the refresh interval.
    QCOMPARE(control<QTimer>(f.link(), "retryTimer")->interval(), quick.refreshMs);
}

// A server that neither takes nor refuses the connection holds the connect until its time-out.
// The start does not wait for it: the widget shows the schedule of the last download and the
// clock ticks while the connect waits.
void TestServerConnection::startDoesNotWaitForTheServer()
{
    BlackholedPort blackhole;
    if (!blackhole.holds())
        QSKIP("this kernel does not leave a connect to a full queue hanging");
    Linked f;
    writeBytes(f.stored(QStringLiteral("spisok")), listFile({QStringLiteral("Основное")}));
    writeBytes(f.stored(QStringLiteral("Основное")), schemeFile(8, 30));
    f.start(kLocal, blackhole.port());
    QTimer *retry = control<QTimer>(f.link(), "retryTimer");
    QTRY_VERIFY(f.widget().isVisible());
    QVERIFY(!retry->isActive()); // the connect has neither been made nor given up
    QVERIFY(f.clockRuns());
    QTRY_VERIFY(retry->isActive());
    QCOMPARE(retry->interval(), 10000);

    // A connect that waits longer than a second: the clock ticks meanwhile.
    LinkTimes slowConnect = kByHand;
    slowConnect.connectMs = 3000;
    f.link().setTimes(slowConnect);
    f.link().retryOrRefresh();
    QSignalSpy ticks(f.program->bellClock->tickTimer(), &SecondTimer::timeout);
    QVERIFY(ticks.wait(2500));
    QVERIFY(f.program->server().link().isConnecting());
    QVERIFY(f.widget().isVisible());
    QVERIFY(f.clockRuns());
    QCOMPARE(clockText(f.widget()).section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("Основное (ожидание сервера)"));
}

// A PC that starts while the school's server is down rings by the last download in "server/"
// and says that it waits; the download, once the server is up, takes over on the same scheme.
void TestServerConnection::serverDownRingsByTheLastDownload()
{
    Linked f;
    writeBytes(f.stored(QStringLiteral("spisok")), listFile({QStringLiteral("Основное"), QStringLiteral("Сокращенное")}));
    writeBytes(f.stored(QStringLiteral("Основное")), schemeFile(8, 30));
    writeBytes(f.stored(QStringLiteral("Сокращенное")), schemeFile(8, 0));
    writeBytes(f.programFolder() + QStringLiteral("/sound/1/begin/Звонок.mp3"), "mp3");
    const quint16 port = freePort();
    f.start(kLocal, QString::number(port));

    QCOMPARE(f.listed(), (QStringList{QStringLiteral("Основное"), QStringLiteral("Сокращенное")}));
    QVERIFY(f.clockRuns());
    QVERIFY(f.anyArrowShown());
    QTRY_COMPARE(control<QTimer>(f.link(), "retryTimer")->interval(), 10000);
    clickArrow(f.widget(), true);
    QCOMPARE(f.program->bellClock->currentScheme(), 2);
    // Tuesday: the lesson start of the scheme on disk rings on its second.
    RecordingPlayer &bells = *f.players.made.at(0);
    f.clock->set(QDateTime(QDate(2026, 12, 22), QTime(7, 59, 58)));
    for (int i = 0; i < 3; ++i, f.clock->advanceSeconds(1))
        f.program->bellClock->tick();
    QCOMPARE(bells.played.size(), 1);
    QVERIFY2(bells.played.first().endsWith(QStringLiteral("/sound/1/begin/Звонок.mp3")), qPrintable(bells.played.first()));
    QCOMPARE(clockText(f.widget()).section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("Сокращенное (ожидание сервера)"));
    QVERIFY(clockText(f.widget()).section(QStringLiteral("\r\n"), 1).startsWith(QStringLiteral("Идет 1 урок до 8:45.")));

    // The server comes up: its schedule takes over, on the scheme of the same name.
    LinkTimes quick = kByHand;
    quick.retryMs = 100;
    f.link().setTimes(quick);
    QSignalSpy downloads(&f.link(), &ServerConnection::downloadFinished);
    copySample(f.served());
    SchoolServerProcess server;
    QVERIFY2(server.start(f.served(), kUser, kPassword, {QStringLiteral("--tcp-port"), QString::number(port)}),
             server.errorOutput().constData());
    QVERIFY(QTest::qWaitFor([&] { return !downloads.isEmpty(); }, 10000));
    QVERIFY(downloads.first().at(0).toBool());
    QCOMPARE(f.listed(), kSampleNames);
    QCOMPARE(f.program->bellClock->currentScheme(), 2);
    QVERIFY(f.clockIsOnStoredScheme());
    f.program->bellClock->tick();
    QCOMPARE(clockText(f.widget()).section(QStringLiteral("\r\n"), 0, 0), kSampleNames.at(1));
}

void TestServerConnection::schemeMissingOnServerKeepsTheRestOfTheUpdate_data()
{
    QTest::addColumn<bool>("earlier"); // "server/" holds the scheme from the last download
    QTest::newRow("with its earlier file") << true;
    QTest::newRow("without a file") << false;
}

// The school's list names "Нет", whose file answers 404: the changed times of "Новое" still
// come in; "Нет" stays listed with its earlier file or no times, and one message names it.
void TestServerConnection::schemeMissingOnServerKeepsTheRestOfTheUpdate()
{
    QFETCH(bool, earlier);
    const QStringList names{QStringLiteral("Новое"), QStringLiteral("Нет")};
    Linked f;
    writeBytes(f.stored(QStringLiteral("spisok")), listFile(names));
    writeBytes(f.stored(QStringLiteral("Новое")), schemeFile(8, 0));
    if (earlier)
        writeBytes(f.stored(QStringLiteral("Нет")), schemeFile(8, 0));
    writeBytes(f.served() + QStringLiteral("/zvonok/spisok.ini"), listFile(names));
    writeBytes(f.served() + QStringLiteral("/zvonok/Новое.ini"), schemeFile(9, 0));
    SchoolServerProcess server;
    QVERIFY2(server.start(f.served(), kUser, kPassword), server.errorOutput().constData());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(earlier ? QStringLiteral("Нет\\.ini: схемы нет на сервере, оставлен прежний файл$")
                                                                  : QStringLiteral("Нет\\.ini: схемы нет на сервере, у схемы нет звонков$")));
    closeErrors();
    f.start(kLocal, QString::number(server.tcpPort()));
    QSignalSpy downloads(&f.link(), &ServerConnection::downloadFinished);
    QVERIFY(QTest::qWaitFor([&] { return !downloads.isEmpty(); }, 10000));

    QVERIFY(downloads.first().at(0).toBool());
    QCOMPARE(f.listed(), names);
    QCOMPARE(readBytes(f.stored(QStringLiteral("Новое"))), schemeFile(9, 0) + "\r\n");
    QCOMPARE(readBytes(f.stored(QStringLiteral("Нет"))), earlier ? schemeFile(8, 0) : QByteArray());
    QCOMPARE(QFileInfo::exists(f.stored(QStringLiteral("Нет"))), earlier);
    QVERIFY(f.clockIsOnStoredScheme());
    QVERIFY(f.program->bellClock->bellTimes().start(1, 1) == QStringLiteral("9:00"));
    QStringList boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ErrorReport") && w->isVisible())
            boxes << qobject_cast<QMessageBox *>(w)->text();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains(QStringLiteral("Нет.ini")), qPrintable(boxes.first()));
    closeErrors();

    // On "Нет" the clock has the earlier times or none, and nothing more is said.
    clickArrow(f.widget(), true);
    QCOMPARE(f.program->bellClock->currentScheme(), 2);
    QCOMPARE(f.program->bellClock->bellTimes().start(1, 1), earlier ? QStringLiteral("8:00") : QString());
    QCOMPARE(shownError(), QString());
}

void TestServerConnection::refreshKeepsTheShownSchemeAndTheClockRunning()
{
    OnSchoolServer f;
    QVERIFY2(f.startBoth(), f.server.errorOutput().constData());
    clickArrow(f.widget(), true); // the second scheme
    f.program->bellClock->tick();
    QCOMPARE(f.program->bellClock->currentScheme(), 2);

    // Less than two minutes to a bell: the refresh does nothing this time.
    TickFlags flags = f.program->bellClock->tickFlags();
    flags.holdListRefresh = true;
    f.program->bellClock->setTickFlags(flags);
    f.link().retryOrRefresh();
    QVERIFY(!f.link().isConnected());
    QVERIFY(!control<QTimer>(f.link(), "answerPoll")->isActive());
    QTest::qWait(300);
    QCOMPARE(f.downloads->count(), 1);

    // A refresh: the clock ticks on while the requests wait, and stays on the scheme shown.
    flags.holdListRefresh = false;
    f.program->bellClock->setTickFlags(flags);
    QList<bool> tickingDuringRequests;
    f.server.watchLog([&](const QByteArray &) { tickingDuringRequests << f.clockRuns(); });
    f.link().retryOrRefresh();
    // The scheme to keep is the one the widget shows, taken when the refresh began: a clock
    // moved meanwhile does not change it.
    f.program->bellClock->setCurrentScheme(1);
    QVERIFY(f.waitForDownloads(2));
    QVERIFY(f.lastDownloadLoaded());
    QVERIFY(!tickingDuringRequests.isEmpty());
    QVERIFY(!tickingDuringRequests.contains(false));
    QCOMPARE(f.program->bellClock->currentScheme(), 2);
    QCOMPARE(control<QListWidget>(f.program->settingsWindow(), "schemeList")->currentRow(), 1);
    QVERIFY(f.clockIsOnStoredScheme());
    QVERIFY(f.clockRuns());
}

void TestServerConnection::serverChangesAreFetchedWithinSeconds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("a scheme") << "zvonok/Схема 3.ini" << true;
    QTest::newRow("the calendar") << "zvonok/calendar.ini" << true;
    QTest::newRow("a timetable") << "raspisanie/01.09.2025.ini2" << false;
    QTest::newRow("a menu page") << "menu/01.09.2025.ini" << false;
}

// The server tells the held connection of the change; the program fetches the schedule after
// the delay it draws, without waiting for the refresh an hour later. What changed in the
// timetables or the menu leaves the schedule alone.
void TestServerConnection::serverChangesAreFetchedWithinSeconds()
{
    QFETCH(QString, file);
    QFETCH(bool, refreshes);
    OnSchoolServer f;
    QVERIFY2(f.startBoth(true, true), f.server.errorOutput().constData());
    QList<int> bounds;
    f.link().changeWatch().setDelaySource([&bounds](int most) {
        bounds << most;
        return 100;
    });
    QVERIFY(QTest::qWaitFor([&] { return f.link().changeWatch().isWatching(); }, 5000));
    QVERIFY(!control<QTimer>(f.link(), "changePoll")->isActive()); // told, the program does not ask

    const QString path = f.served() + QLatin1Char('/') + file;
    const QByteArray schemeBefore = readBytes(f.stored(QStringLiteral("Схема 3")));
    writeBytes(path, file.startsWith(QStringLiteral("zvonok/Схема")) ? schemeFile(12, 30) : QByteArray("[holidays]\r\n"));
    if (!refreshes) {
        QTest::qWait(1500); // the server's settling and the delay, three times over
        QCOMPARE(f.downloads->count(), 1);
        return;
    }
    QVERIFY(f.waitForDownloads(2));
    QVERIFY(f.lastDownloadLoaded());
    QCOMPARE(bounds, QList<int>{2000});
    if (file.endsWith(QLatin1String("3.ini")))
        QCOMPARE(readBytes(f.stored(QStringLiteral("Схема 3"))), schemeFile(12, 30) + "\r\n");
    else
        QCOMPARE(readBytes(f.stored(QStringLiteral("Схема 3"))), schemeBefore);
    QVERIFY(f.clockIsOnStoredScheme());
    // The download renewed the watch on the connection it holds, and nothing more follows.
    QTest::qWait(1000);
    QCOMPARE(f.downloads->count(), 2);
    QVERIFY(f.link().changeWatch().isWatching());
}

// The server is killed and started again on the same port after the schedule changed: the
// watch comes back by itself and the program fetches what it missed.
void TestServerConnection::changeWatchComesBackAfterAServerRestart()
{
    OnSchoolServer f;
    QVERIFY2(f.startBoth(true, true), f.server.errorOutput().constData());
    ChangeWatchTimes times;
    times.firstReconnectMs = 100;
    times.longestReconnectMs = 400;
    f.link().changeWatch().setTimes(times);
    f.link().changeWatch().setDelaySource([](int) { return 0; });
    QVERIFY(QTest::qWaitFor([&] { return f.link().changeWatch().isWatching(); }, 5000));

    const quint16 port = f.server.tcpPort();
    f.server.kill();
    QVERIFY(f.server.waitUntilEnded());
    QVERIFY(QTest::qWaitFor([&] { return !f.link().changeWatch().isWatching(); }, 5000));
    serveTenSchemes(f.served(), 2);
    QTest::qWait(1500); // several reconnects find nobody
    QCOMPARE(f.downloads->count(), 1);

    SchoolServerProcess again;
    QVERIFY2(again.start(f.served(), kUser, kPassword, {QStringLiteral("--tcp-port"), QString::number(port)}),
             again.errorOutput().constData());
    QVERIFY(f.waitForDownloads(2));
    QVERIFY(f.lastDownloadLoaded());
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(readBytes(f.stored(QStringLiteral("Схема %1").arg(i))), schemeFile(9, i) + "\r\n");
    QVERIFY(QTest::qWaitFor([&] { return f.link().changeWatch().isWatching(); }, 5000));

    // And the watch tells the next change, on the server started again.
    writeBytes(f.served() + QStringLiteral("/zvonok/Схема 1.ini"), schemeFile(13, 5));
    QVERIFY(f.waitForDownloads(3));
    QCOMPARE(readBytes(f.stored(QStringLiteral("Схема 1"))), schemeFile(13, 5) + "\r\n");
}

void TestServerConnection::serverCalendarDrivesTheClock()
{
    OnSchoolServer f;
    QVERIFY2(f.startBoth(), f.server.errorOutput().constData());
    const QString stored = f.programFolder() + QStringLiteral("/server/calendar.ini");
    QCOMPARE(readBytes(stored), readBytes(f.served() + QStringLiteral("/zvonok/calendar.ini")) + "\r\n");
    // The sample's shortened day, then a day of its winter holidays.
    f.clock->set(QDateTime(QDate(2026, 12, 30), QTime(8, 0)));
    f.program->bellClock->tick();
    QCOMPARE(clockText(f.widget()).section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("Сокращенное"));
    f.clock->set(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
    f.program->bellClock->tick();
    QCOMPARE(clockText(f.widget()), QStringLiteral("Основное\r\nЗимние каникулы"));

    // The school takes its calendar away (404): the copy goes, with no message, and the
    // day runs on the list again.
    QVERIFY(QFile::remove(f.served() + QStringLiteral("/zvonok/calendar.ini")));
    f.link().retryOrRefresh();
    QVERIFY(f.waitForDownloads(2));
    QVERIFY(f.lastDownloadLoaded());
    QVERIFY(!QFile::exists(stored));
    QVERIFY(!f.program->messageWindow().isVisible());
    f.program->bellClock->tick();
    QCOMPARE(clockText(f.widget()), QStringLiteral("Основное\r\nИдет 1 урок до 9:15. До конца 15 мин."));
}

// A server without the optional calendar is not a failing server: the log says so once, not
// at every refresh, and says it again only after a calendar came meanwhile. An empty timetable
// answer is logged as empty.
void TestServerConnection::serverWithoutCalendarIsLoggedOnce()
{
    QTemporaryDir logFolder;
    EventLog log(logFolder.path());
    OnSchoolServer f;
    QVERIFY2(f.startBoth(), f.server.errorOutput().constData());
    const QString served = f.served() + QStringLiteral("/zvonok/calendar.ini");
    const QByteArray calendar = readBytes(served);
    const auto refreshes = [&f](int count) {
        for (int i = 0; i < count; ++i) {
            const qsizetype before = f.downloads->count();
            f.link().retryOrRefresh();
            if (!f.waitForDownloads(int(before) + 1) || !f.lastDownloadLoaded())
                return false;
        }
        return true;
    };
    const auto calendarLines = [&log] {
        log.flush();
        QFile file(log.fileName());
        QStringList lines;
        if (file.open(QIODevice::ReadOnly))
            for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
                if (line.contains(QLatin1String("/zvonok/calendar.ini")))
                    lines << line.section(QLatin1Char(' '), 2); // without the time stamp
        return lines;
    };
    const QString url = QStringLiteral("http://127.0.0.1:%1/zvonok/calendar.ini").arg(f.program->server().httpPort());
    const QString received = QStringLiteral("download ") + url + QStringLiteral(": получен, знаков: ");
    const QString none = QStringLiteral("download ") + url + QStringLiteral(": календаря на сервере нет, дни идут по списку схем");
    QCOMPARE(calendarLines().size(), 1);
    QVERIFY(calendarLines().at(0).startsWith(received));

    QVERIFY(QFile::remove(served));
    QVERIFY(refreshes(3));
    QCOMPARE(calendarLines().mid(1), QStringList{none});
    writeBytes(served, calendar);
    QVERIFY(refreshes(1));
    QVERIFY(QFile::remove(served));
    QVERIFY(refreshes(2));
    const QStringList lines = calendarLines();
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(2).startsWith(received));
    QCOMPARE(lines.at(3), none);

    writeBytes(f.served() + QStringLiteral("/raspisanie/21.12.2026.ini2"), QByteArray());
    const QString timetable = QStringLiteral("http://127.0.0.1:%1/raspisanie/21.12.2026.ini2").arg(f.program->server().httpPort());
    QCOMPARE(waited::get(f.program->server(), timetable), QString());
    log.flush();
    QFile file(log.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(QStringLiteral("download %1: получен пустой ответ\n").arg(timetable).toUtf8()));
}

// While the requests of a download wait, timers and other windows go on. The poll and the
// refresh that come then do nothing; a connect asked for then (the settings window closed)
// follows the download instead of starting a second one inside it.
void TestServerConnection::handlersAreNotEnteredTwice()
{
    OnSchoolServer f;
    QVERIFY2(f.startBoth(true), f.server.errorOutput().constData());
    int inside = 0;
    QList<bool> downloadingInside;
    f.server.watchLog([&](const QByteArray &log) {
        if (inside > 0 || !log.contains("%201.ini")) // once, at the first scheme of the refresh
            return;
        ++inside;
        downloadingInside << f.link().isDownloading();
        f.link().pollAnswer();
        f.link().retryOrRefresh();
        f.link().connectToServer();
        downloadingInside << f.link().isDownloading() << f.link().isConnected();
    });
    const int listRequests = int(f.server.requestedPaths().count(QStringLiteral("/zvonok/spisok.ini")));
    f.link().retryOrRefresh();
    QVERIFY(f.waitForDownloads(3));
    QCOMPARE(inside, 1);
    QCOMPARE(downloadingInside, (QList<bool>{true, true, true})); // still the one download, link still open
    QVERIFY(f.lastDownloadLoaded());
    QTest::qWait(300);
    QCOMPARE(f.downloads->count(), 3); // the refresh and the one that followed it, no more
    QCOMPARE(f.server.requestedPaths().count(QStringLiteral("/zvonok/spisok.ini")), listRequests + 2);
    QCOMPARE(f.listed(), tenNames());
    QVERIFY(f.clockRuns());
}

void TestServerConnection::serverKilledMidwayLeavesTheLastGoodSchedule()
{
    OnSchoolServer f;
    QVERIFY2(f.startBoth(true), f.server.errorOutput().constData());
    QCOMPARE(f.listed(), tenNames());
    const BellTimes before = f.program->bellClock->bellTimes();

    // The next download finds new times and the server dies after its third scheme.
    serveTenSchemes(f.served(), 2);
    f.server.watchLog([&](const QByteArray &log) {
        if (log.contains("%203.ini"))
            f.server.kill();
    });
    f.link().retryOrRefresh();
    QVERIFY(f.waitForDownloads(2));
    QVERIFY(f.server.waitUntilEnded());

    // The download did not come whole: "server" is the last good schedule, file for file, and
    // the clock goes on with it. The next try comes in a minute, not with the refresh.
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(readBytes(f.stored(QStringLiteral("Схема %1").arg(i))), schemeFile(8, i) + "\r\n");
    QVERIFY(!f.lastDownloadLoaded());
    QCOMPARE(f.listed(), tenNames());
    QVERIFY(f.clockRuns());
    QVERIFY(f.clockIsOnStoredScheme());
    QVERIFY(f.program->bellClock->bellTimes().entry == before.entry);
    QVERIFY(clockText(f.widget()) != kListMissing);
    QCOMPARE(control<QTimer>(f.link(), "retryTimer")->interval(), 60 * 1000);

    // The next refresh finds nobody: retry in 10 seconds, the schedule stays in force.
    f.link().retryOrRefresh();
    QTRY_COMPARE(control<QTimer>(f.link(), "retryTimer")->interval(), kByHand.retryMs);
    QVERIFY(control<QTimer>(f.link(), "retryTimer")->isActive());
    QVERIFY(f.clockRuns());
    QVERIFY(clockText(f.widget()) != kWaiting); // the waiting text is only for an empty list
    QCOMPARE(f.listed(), tenNames());
    QCOMPARE(f.filesOutsideServerFolder(), kProgramOwnFiles);
}

void TestServerConnection::hostileGreetingServers_data()
{
    using Say = ScriptedGreetingServer::Say;
    QTest::addColumn<QList<Say>>("script");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<bool>("download"); // the script leads to a download attempt
    QTest::addColumn<bool>("clockRuns");
    QTest::addColumn<QString>("label");  // "" for the clock's own text
    QTest::addColumn<bool>("staysOpen"); // the link is still open after it

    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk += char(i * 37 % 256);
    const QByteArray good = "$$$$$$$" + kUser.toLatin1() + "$" + kPassword.toLatin1() + "$$";
    // "%HTTP%" stands for the HTTP port of the reference server.
    QTest::newRow("answer in pieces") << QList<Say>{{0, "co"}, {200, "nec$%HTTP%"}, {200, good}} << false << true
                                      << true << "" << false;
    QTest::newRow("silent") << QList<Say>{} << false << false << true << "" << true;
    QTest::newRow("garbage") << QList<Say>{{0, junk}, {100, "hello$%HTTP%" + good}} << false << false << true << ""
                             << true;
    QTest::newRow("garbage, then closes") << QList<Say>{{0, "HTTP/1.1 400 Bad Request\r\n\r\n"}} << true << false
                                          << true << "" << false;
    QTest::newRow("a megabyte of noise") << QList<Say>{{0, QByteArray(1 << 20, 'x')}} << false << false << true << ""
                                         << true;
    // Closed before the answer was whole: nothing to take.
    QTest::newRow("conec, then closes") << QList<Say>{{0, "conec"}} << true << false << true << "" << false;
    // The download fails: the clock goes on with the last good schedule.
    QTest::newRow("answer naming a dead HTTP port")
        << QList<Say>{{0, "conec$" + QByteArray::number(freePort()) + good}} << false << true << true << "" << false;
    QTest::newRow("answer naming no port") << QList<Say>{{0, "conec$" + good}} << false << true << true << ""
                                           << false;
}

// After a good download, the server's TCP port is taken over by a stand-in. Nothing it says
// crashes the program or writes a file; what is not an answer is dropped and the clock goes
// on; an answer the HTTP side cannot follow leaves the clock on the last good schedule.
void TestServerConnection::hostileGreetingServers()
{
    using Say = ScriptedGreetingServer::Say;
    QFETCH(QList<Say>, script);
    QFETCH(bool, closeAfter);
    QFETCH(bool, download);
    QFETCH(bool, clockRuns);
    QFETCH(QString, label);
    QFETCH(bool, staysOpen);

    OnSchoolServer f;
    QVERIFY2(f.startBoth(), f.server.errorOutput().constData());
    f.program->bellClock->tick();
    const QString shown = clockText(f.widget());
    const QMap<QString, QByteArray> files = snapshotBelow(f.root.path());

    for (Say &say : script)
        say.bytes.replace("%HTTP%", f.server.httpPortText().toLatin1());
    ScriptedGreetingServer standIn(script, closeAfter);
    f.program->source.setServer(f.program->source.serverAddress(), standIn.port());
    f.link().retryOrRefresh();
    if (download)
        QVERIFY(f.waitForDownloads(2));
    else
        QTest::qWait(1500); // longer than the wait for the rest of an answer
    QCOMPARE(f.downloads->count(), download ? 2 : 1);
    QCOMPARE(snapshotBelow(f.root.path()), files);
    QCOMPARE(f.clockRuns(), clockRuns);
    QCOMPARE(clockText(f.widget()), label.isEmpty() ? shown : label);
    QCOMPARE(f.link().isConnected(), staysOpen);
    QCOMPARE(control<QTimer>(f.link(), "answerPoll")->isActive(), staysOpen);
    if (clockRuns) {
        QVERIFY(f.clockIsOnStoredScheme());
        QCOMPARE(f.listed(), kSampleNames);
        // The next refresh greets again, on the same link or a new one.
        f.link().retryOrRefresh();
        QVERIFY(QTest::qWaitFor([&] { return standIn.greetings() == 2; }, 3000));
        // Going back to local files closes whatever link is open.
        QTest::mouseClick(f.sourceSwitch(), Qt::LeftButton, {}, QPoint(f.sourceSwitch()->width() - 1, 1));
        QVERIFY(!f.link().isConnected());
        QVERIFY(!control<QTimer>(f.link(), "answerPoll")->isActive());
    } else {
        QCOMPARE(f.bellFlag(), 0);
        QVERIFY(!f.anyArrowShown());
    }
}

namespace {

// A greeting that sends the program to a stand-in HTTP server on `httpPort`.
QByteArray greetingFor(quint16 httpPort)
{
    return "conec$" + QByteArray::number(httpPort) + "$$$$$$$" + kUser.toLatin1() + "$" + kPassword.toLatin1() + "$$";
}

void addBadHttpAnswers()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("endless"); // the stand-in trickles on after the answer
    QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n") << false;
    QTest::newRow("302") << QByteArray("HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n")
                         << false;
    QTest::newRow("broken chunked body")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\nabc") << false;
    QTest::newRow("endless trickle")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n") << true;
}

} // namespace

void TestServerConnection::badHttpAnswersKeepTheLastGoodSchedule_data()
{
    addBadHttpAnswers();
}

// After a good download the HTTP side goes bad: "server" stays as it was, the clock rings on
// by it, the widget says nothing of it, and the whole download ends within its bound however
// slowly the server trickles.
void TestServerConnection::badHttpAnswersKeepTheLastGoodSchedule()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, endless);
    OnSchoolServer f;
    QVERIFY2(f.startBoth(true), f.server.errorOutput().constData());
    f.program->bellClock->tick();
    const QString shown = clockText(f.widget());
    const QMap<QString, QByteArray> files = snapshotBelow(f.root.path());
    LinkTimes times = kByHand;
    times.downloadMs = 1500;
    f.link().setTimes(times);

    StandInHttpServer http(answer, endless ? StandInHttpServer::Then::SaySomethingForever : StandInHttpServer::Then::Answer);
    ScriptedGreetingServer greeting({{0, greetingFor(http.port())}}, false);
    f.program->source.setServer(f.program->source.serverAddress(), greeting.port());
    QElapsedTimer took;
    took.start();
    f.link().retryOrRefresh();
    QVERIFY(f.waitForDownloads(2));
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed()))); // one request alone may wait 10 s
    QVERIFY(!f.lastDownloadLoaded());
    QCOMPARE(snapshotBelow(f.root.path()), files);
    QVERIFY(f.clockRuns());
    QVERIFY(f.clockIsOnStoredScheme());
    QCOMPARE(f.listed(), tenNames());
    f.program->bellClock->tick();
    QCOMPARE(clockText(f.widget()), shown);
    QCOMPARE(shownError(), QString());
}

void TestServerConnection::plainWebServerIsAskedWhetherTheListChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("a scheme added to the list") << "list" << true;
    QTest::newRow("a calendar put up") << "calendar" << true;
    QTest::newRow("the same list saved again") << "same list" << false;
}

// Behind a greeting that tells no changes, a web server that answers 304 until its file
// changes: the program asks every poll with the file's ETag, a 304 changes nothing, and a file
// that changed (or came) is fetched with the whole schedule.
void TestServerConnection::plainWebServerIsAskedWhetherTheListChanged()
{
    QFETCH(QString, change);
    QFETCH(bool, refreshes);
    const auto listText = [](const QStringList &names) {
        return (QStringList{QStringLiteral("Уроки закончились."), QString(), QStringLiteral("---"), QString(), QString(),
                            QStringLiteral("---")} + names).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    };
    const QString first = QStringLiteral("Основное");
    const QString second = QStringLiteral("Сокращенное");
    StandInHttpServer http;
    http.serveFile(QStringLiteral("/zvonok/spisok.ini"), listText({first}));
    http.serveFile(QStringLiteral("/zvonok/") + first + QStringLiteral(".ini"), QString::fromLatin1(schemeFile(8, 30)));
    http.serveFile(QStringLiteral("/zvonok/") + second + QStringLiteral(".ini"), QString::fromLatin1(schemeFile(9, 0)));
    ScriptedGreetingServer greeting({{0, greetingFor(http.port())}}, false);
    Linked f;
    f.start(kLocal, greeting.port());
    LinkTimes times = kByHand;
    times.changePollMs = 200;
    f.link().setTimes(times);
    ChangeWatchTimes watchTimes;
    watchTimes.acknowledgeMs = 200;
    f.link().changeWatch().setTimes(watchTimes);
    QSignalSpy downloads(&f.link(), &ServerConnection::downloadFinished);
    QVERIFY(QTest::qWaitFor([&] { return !downloads.isEmpty(); }, 10000));
    QVERIFY(downloads.first().at(0).toBool());
    QCOMPARE(f.listed(), QStringList{first});

    // The file as it was: every poll after the first is answered 304.
    QVERIFY(QTest::qWaitFor([&] { return http.notModifiedAnswers() >= 3; }, 5000));
    QCOMPARE(downloads.count(), 1);
    QVERIFY(control<QTimer>(f.link(), "changePoll")->isActive());
    QCOMPARE(http.requestHeads().count(), http.requests().count());
    QVERIFY(headerValue(http.requestHeads().constLast() + "\r\n", "If-None-Match").startsWith("\"v"));

    if (change == QLatin1String("list"))
        http.serveFile(QStringLiteral("/zvonok/spisok.ini"), listText({first, second}));
    else if (change == QLatin1String("calendar"))
        http.serveFile(QStringLiteral("/zvonok/calendar.ini"), QStringLiteral("[holidays]\r\n"));
    else
        http.serveFile(QStringLiteral("/zvonok/spisok.ini"), listText({first}));
    if (!refreshes) {
        const int answered = http.notModifiedAnswers();
        QVERIFY(QTest::qWaitFor([&] { return http.notModifiedAnswers() >= answered + 3; }, 5000));
        QCOMPARE(downloads.count(), 1);
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return downloads.count() == 2; }, 5000));
    QVERIFY(downloads.last().at(0).toBool());
    const QStringList listed = change == QLatin1String("list") ? QStringList{first, second} : QStringList{first};
    QCOMPARE(f.listed(), listed);
    // The download is the new baseline: the polls go on and find nothing more.
    const int answered = http.notModifiedAnswers();
    QVERIFY(QTest::qWaitFor([&] { return http.notModifiedAnswers() >= answered + 3; }, 5000));
    QCOMPARE(downloads.count(), 2);
}

// A refresh on a real full disk stores nothing: "server" and the clock stay as they were, the
// failure is told once; with room again the next download comes through.
void TestServerConnection::fullDiskKeepsTheLastGoodSchedule()
{
    FullDisk disk("1m");
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    OnSchoolServer f(disk.path());
    QVERIFY2(f.startBoth(true), f.server.errorOutput().constData());
    closeErrors();
    serveTenSchemes(f.served(), 2);
    QVERIFY(disk.fill());
    const QMap<QString, QByteArray> files = snapshotBelow(f.programFolder());

    f.link().retryOrRefresh();
    QVERIFY(f.waitForDownloads(2));
    QVERIFY(!f.lastDownloadLoaded());
    QCOMPARE(snapshotBelow(f.programFolder()), files);
    QVERIFY(f.clockRuns());
    QVERIFY(f.clockIsOnStoredScheme());
    QVERIFY(!shownError().isEmpty());
    closeErrors();
    f.link().retryOrRefresh();
    QVERIFY(f.waitForDownloads(3));
    QCOMPARE(shownError(), QString()); // the same failure is not told at every retry

    disk.makeRoom();
    f.link().retryOrRefresh();
    QVERIFY(f.waitForDownloads(4));
    QVERIFY(f.lastDownloadLoaded());
    QCOMPARE(readBytes(f.stored(QStringLiteral("Схема 1"))), schemeFile(9, 1) + "\r\n");
    QVERIFY(f.clockIsOnStoredScheme());
}

void TestServerConnection::withoutAnyScheduleTheWidgetSaysSo_data()
{
    QTest::addColumn<bool>("lastGood"); // "server" holds a schedule from an earlier run
    QTest::newRow("no earlier schedule") << false;
    QTest::newRow("an earlier schedule") << true;
}

// Server mode starts with an empty list; a failed first download falls back on "server".
void TestServerConnection::withoutAnyScheduleTheWidgetSaysSo()
{
    QFETCH(bool, lastGood);
    StandInHttpServer http("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    ScriptedGreetingServer greeting({{0, greetingFor(http.port())}}, false);
    Linked f;
    if (lastGood) {
        writeBytes(f.stored(QStringLiteral("spisok")), listFile({QStringLiteral("Основное")}));
        writeBytes(f.stored(QStringLiteral("Основное")), schemeFile(8, 30));
    }
    f.start(kLocal, greeting.port());
    QSignalSpy downloads(&f.link(), &ServerConnection::downloadFinished);
    QVERIFY(QTest::qWaitFor([&] { return !downloads.isEmpty(); }, 10000));
    QVERIFY(!downloads.first().at(0).toBool());
    QCOMPARE(f.clockRuns(), lastGood);
    if (lastGood) {
        QCOMPARE(f.listed(), QStringList{QStringLiteral("Основное")});
        QVERIFY(f.clockIsOnStoredScheme());
        QVERIFY(f.program->bellClock->bellTimes().start(1, 1) == QStringLiteral("8:30"));
    } else {
        QCOMPARE(clockText(f.widget()), QStringLiteral("Список звонков пуст\r\n") + kListMissing);
        QCOMPARE(f.bellFlag(), 0);
    }
    QCOMPARE(control<QTimer>(f.link(), "retryTimer")->interval(), 60 * 1000);
}

void TestServerConnection::failedDownloadsAreRetriedSoonerThenLater_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("waitMs");
    QTest::newRow("first") << 1 << 60000;
    QTest::newRow("second") << 2 << 120000;
    QTest::newRow("third") << 3 << 240000;
    QTest::newRow("fifth") << 5 << 960000;
    QTest::newRow("sixth: the refresh") << 6 << 1500000;
    QTest::newRow("many") << 40 << 1500000;
}

void TestServerConnection::failedDownloadsAreRetriedSoonerThenLater()
{
    QFETCH(int, failures);
    QFETCH(int, waitMs);
    QCOMPARE(retryAfterFailedDownloadsMs(LinkTimes(), failures), waitMs);
}

void TestServerConnection::portOfTheAnswerLeadsNowhereElse_data()
{
    QTest::addColumn<QByteArray>("portField"); // "%ELSE%" stands for the other server's port
    QTest::newRow("user and another host") << QByteArray("1@127.0.0.1:%ELSE%");
    QTest::newRow("another port after a path") << QByteArray("%ELSE%/x");
    QTest::newRow("another scheme's address") << QByteArray("%ELSE%#");
    QTest::newRow("port with spaces") << QByteArray(" %ELSE%");
}

// A greeting answer whose port field is more than a port sends no request anywhere: the
// other server, which would answer with a list of its own, never hears of the program.
void TestServerConnection::portOfTheAnswerLeadsNowhereElse()
{
    QFETCH(QByteArray, portField);
    OnSchoolServer f;
    QVERIFY2(f.startBoth(), f.server.errorOutput().constData());
    const QMap<QString, QByteArray> files = snapshotBelow(f.root.path());

    StandInHttpServer elsewhere("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nlist");
    portField.replace("%ELSE%", QByteArray::number(elsewhere.port()));
    const QByteArray good = "$$$$$$$" + kUser.toLatin1() + "$" + kPassword.toLatin1() + "$$";
    ScriptedGreetingServer standIn({{0, "conec$" + portField + good}}, false);
    f.program->source.setServer(f.program->source.serverAddress(), standIn.port());
    f.link().retryOrRefresh();
    QVERIFY(f.waitForDownloads(2));
    QTest::qWait(100);
    QVERIFY(elsewhere.requestHead().isEmpty());
    QCOMPARE(snapshotBelow(f.root.path()), files);
}

// After its download and after each bell the program reports to the server, whose page for
// the admin then lists this PC with its bell.
void TestServerConnection::reportsAfterTheDownloadAndEachBell()
{
    OnSchoolServer f;
    const QString admin = QStringLiteral("zavuch");
    const QString adminPassword = QStringLiteral("status-page-pass");
    writeBytes(f.programFolder() + QStringLiteral("/sound/1/begin/Звонок.mp3"), "mp3");
    QVERIFY2(f.startBoth(false, false, {QStringLiteral("--status-user"), admin, QStringLiteral("--status-password"), adminPassword}),
             f.server.errorOutput().constData());
    const QByteArray login = "Basic " + (admin + QLatin1Char(':') + adminPassword).toUtf8().toBase64();
    const auto row = [&] {
        const QByteArray page = rawHttpGet(f.server.httpPort(), "/status", login);
        const qsizetype start = page.indexOf("<tr class=");
        return start < 0 ? QString() : QString::fromUtf8(page.mid(start, page.indexOf("</tr>", start) - start));
    };
    const QString host = QSysInfo::machineHostName().toHtmlEscaped();
    QVERIFY2(QTest::qWaitFor([&] { return row().contains(QStringLiteral("<td>") + host + QStringLiteral("</td>")); }, 5000),
             f.server.errorOutput().constData());
    QVERIFY2(row().contains(QStringLiteral("<td>—</td><td>—</td><td>в порядке</td>")), qPrintable(row()));

    // Tuesday 8:30, the first lesson's bell; its next bells (9:15, 9:25) are long past on
    // the server's own clock. The school's clock is 1 s ahead of this PC's, so the PC is
    // reported 1 s behind.
    f.program->schoolClock().setOffsetMs(1000);
    f.clock->set(QDateTime(QDate(2026, 12, 22), QTime(8, 29, 57)));
    for (int i = 0; i < 3; ++i, f.clock->advanceSeconds(1))
        f.program->bellClock->tick();
    QVERIFY2(QTest::qWaitFor([&] { return row().contains(QStringLiteral("22.12.2026 08:30 начало урока")); }, 5000),
             qPrintable(row() + QString::fromUtf8(f.server.errorOutput())));
    QVERIFY2(row().contains(QStringLiteral("<td>-1,0 с</td><td>22.12.2026 08:30")), qPrintable(row()));
    QVERIFY2(row().contains(QStringLiteral("<td>0,0 с</td><td>нет отчётов два звонка</td>")), qPrintable(row()));
}

void TestServerConnection::listNamesThatAreNoPlainFileNamesAreSkipped()
{
    Linked f;
    const QStringList names = {QStringLiteral("Основное"), QStringLiteral(".."), QStringLiteral("a/b"),
                               QStringLiteral("c:x"), QStringLiteral("spisok"), QStringLiteral("../evil"),
                               QStringLiteral("a\\b"), QStringLiteral("."), QStringLiteral("calendar"),
                               QStringLiteral("Сокращенное")};
    writeBytes(f.served() + QStringLiteral("/zvonok/spisok.ini"), listFile(names));
    writeBytes(f.served() + QStringLiteral("/zvonok/Основное.ini"), schemeFile(8, 30));
    writeBytes(f.served() + QStringLiteral("/zvonok/Сокращенное.ini"), schemeFile(8, 0));
    writeBytes(f.served() + QStringLiteral("/evil.ini"), schemeFile(1, 0));
    writeBytes(f.served() + QStringLiteral("/zvonok/c:x.ini"), schemeFile(2, 0));
    // The school calendar's own name is no scheme's: skipped, and the log says so.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^имя «calendar» в списке сервера пропущено")));
    SchoolServerProcess server;
    QVERIFY2(server.start(f.served(), kUser, kPassword), server.errorOutput().constData());
    f.start(kLocal, QString::number(server.tcpPort()));
    QSignalSpy downloads(&f.link(), &ServerConnection::downloadFinished);
    QVERIFY(QTest::qWaitFor([&] { return !downloads.isEmpty(); }, 10000));

    QCOMPARE(f.listed(), (QStringList{"Основное", "Сокращенное"}));
    QVERIFY(f.clockRuns());
    QVERIFY(f.clockIsOnStoredScheme());
    QCOMPARE(filesBelow(f.programFolder() + QStringLiteral("/server")),
             (QStringList{"spisok.ini", "Основное.ini", "Сокращенное.ini"}));
    QCOMPARE(f.filesOutsideServerFolder(), kProgramOwnFiles);
    QTest::qWait(100); // the last log lines
    QCOMPARE(server.requestedPaths(),
             (QStringList{"/zvonok/spisok.ini", "/zvonok/Основное.ini", "/zvonok/Сокращенное.ini",
                          "/zvonok/calendar.ini"}));
}

// A list served in UTF-8 with names windows-1251 cannot hold, and one over 100 characters: they
// are neither requested nor written, the stored list keeps the other names as they are, and
// the user is told once which names were refused and why.
void TestServerConnection::listNamesOutsideTheCodePageAreRefused()
{
    Linked f;
    const QString tree = QStringLiteral("Ёлка日本");
    const QString tooLong(130, QLatin1Char('a'));
    const QStringList names = {QStringLiteral("Основное"), tree, tooLong, QStringLiteral("Сокращенное")};
    const QStringList head = {QStringLiteral("Уроки закончились."), QString(), QStringLiteral("---"),
                              QString(), QString(), QStringLiteral("---")};
    writeBytes(f.served() + QStringLiteral("/zvonok/spisok.ini"), (head + names).join(QStringLiteral("\r\n")).toUtf8());
    writeBytes(f.served() + QStringLiteral("/zvonok/Основное.ini"), schemeFile(8, 30));
    writeBytes(f.served() + QStringLiteral("/zvonok/Сокращенное.ini"), schemeFile(8, 0));
    writeBytes(f.served() + QStringLiteral("/zvonok/") + tree + QStringLiteral(".ini"), schemeFile(1, 0));
    writeBytes(f.served() + QStringLiteral("/zvonok/") + tooLong + QStringLiteral(".ini"), schemeFile(2, 0));
    SchoolServerProcess server;
    QVERIFY2(server.start(f.served(), kUser, kPassword, {QStringLiteral("--charset"), QStringLiteral("utf-8")}),
             server.errorOutput().constData());
    f.start(kLocal, QString::number(server.tcpPort()));
    QSignalSpy downloads(&f.link(), &ServerConnection::downloadFinished);
    QVERIFY(QTest::qWaitFor([&] { return !downloads.isEmpty(); }, 10000));

    QCOMPARE(f.listed(), (QStringList{"Основное", "Сокращенное"}));
    QVERIFY(f.clockIsOnStoredScheme());
    QCOMPARE(filesBelow(f.programFolder() + QStringLiteral("/server")),
             (QStringList{"spisok.ini", "Основное.ini", "Сокращенное.ini"}));
    const QStringList storedNames = readTextLines(f.stored(QStringLiteral("spisok")), kCodepage)->mid(6);
    QCOMPARE(storedNames, (QStringList{"Основное", "", tooLong, "Сокращенное"}));
    QCOMPARE(shownError(), QStringLiteral("Недопустимое имя расписания «Ёлка日本»: знаки «日本» нельзя записать в "
                                          "кодировке windows-1251"));
    QTest::qWait(100); // the last log lines
    QCOMPARE(server.requestedPaths(),
             (QStringList{"/zvonok/spisok.ini", "/zvonok/Основное.ini", "/zvonok/Сокращенное.ini",
                          "/zvonok/calendar.ini"}));

    // The next refresh finds the same names: nothing more is said.
    closeErrors();
    f.link().setTimes(kByHand);
    f.link().retryOrRefresh();
    QVERIFY(QTest::qWaitFor([&] { return downloads.size() == 2; }, 10000));
    QCOMPARE(shownError(), QString());
    QCOMPARE(f.listed(), (QStringList{"Основное", "Сокращенное"}));
}

void TestServerConnection::missingServerDataIsShown_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("onDisk"); // "server/" holds a schedule from an earlier download
    QTest::newRow("no address") << "" << "7777" << false;
    QTest::newRow("no port") << "127.0.0.1" << "" << false;
    QTest::newRow("neither") << "" << "" << false;
    QTest::newRow("no address, a schedule on disk") << "" << "7777" << true;
}

// Without an address nothing is tried; a schedule on disk still rings, and the widget says
// that the server is not set.
void TestServerConnection::missingServerDataIsShown()
{
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(bool, onDisk);
    Linked f;
    if (onDisk) {
        writeBytes(f.stored(QStringLiteral("spisok")), listFile({QStringLiteral("Основное")}));
        writeBytes(f.stored(QStringLiteral("Основное")), schemeFile(8, 30));
    }
    f.start(ip, port);
    if (onDisk) {
        f.program->bellClock->tick();
        QCOMPARE(clockText(f.widget()).section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("Основное (не указан сервер)"));
        QVERIFY(f.clockRuns());
        QVERIFY(f.clockIsOnStoredScheme());
    } else {
        QCOMPARE(clockText(f.widget()), kNoServerData);
        QCOMPARE(f.bellFlag(), 0);
        QVERIFY(!f.clockRuns());
    }
    QVERIFY(!control<QTimer>(f.link(), "answerPoll")->isActive());
    QVERIFY(!control<QTimer>(f.link(), "retryTimer")->isActive());
    QVERIFY(!f.link().isConnected());
    QCOMPARE(f.trayEntriesEnabled(), (QList<bool>{true, true}));
}

// The settings window stores a port as typed; the link refuses one that is no port.
void TestServerConnection::badPortIsReported()
{
    Linked f;
    f.start(QString(), QString());
    closeErrors();
    f.program->source.setServer(kLocal, QStringLiteral("70000"));
    f.link().connectToServer();
    QVERIFY(shownError().contains(QStringLiteral("70000")));
    QVERIFY(!f.link().isConnected());
    QVERIFY(!control<QTimer>(f.link(), "answerPoll")->isActive());
    QVERIFY(!control<QTimer>(f.link(), "retryTimer")->isActive());
}

// The start applies the source more than once; the user sees one box, not a pile of the same.
void TestServerConnection::badPortAtStartIsReportedOnce()
{
    closeErrors();
    Linked f;
    f.start(kLocal, QStringLiteral("70000"));
    int boxes = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        boxes += w->objectName() == QLatin1String("ErrorReport") && w->isVisible() ? 1 : 0;
    QCOMPARE(boxes, 1);
    QCOMPARE(shownError(), QStringLiteral("Неверный порт сервера: 70000"));
    // Once closed, the same fault met again is said again.
    closeErrors();
    f.link().connectToServer();
    QCOMPARE(shownError(), QStringLiteral("Неверный порт сервера: 70000"));
}

namespace {

// Waits until the program has asked everything it asks after a connect: the download and the
// exchanges of the time.
bool waitForRequestsAfterDownload(OnSchoolServer &f, int downloads)
{
    return f.waitForDownloads(downloads)
        && QTest::qWaitFor([&] { return !f.program->server().isWaiting(); }, 10000);
}

} // namespace

void TestServerConnection::schoolTimeFollowsTheServer_data()
{
    // `server`: the reference server (its /time), or a stand-in without /time that answers
    // everything with a Date header. The program's clock stands `shiftS` seconds off the real one.
    QTest::addColumn<QString>("server");
    QTest::addColumn<qint64>("shiftS");
    QTest::addColumn<bool>("followed");
    QTest::newRow("/time, clock 3 min behind") << "reference" << qint64(-180) << true;
    QTest::newRow("/time, clock 11 h ahead") << "reference" << qint64(11 * 3600) << true;
    QTest::newRow("/time, clock 13 h behind: refused") << "reference" << qint64(-13 * 3600) << false;
    QTest::newRow("Date header, clock 10 min ahead") << "date" << qint64(600) << true;
    QTest::newRow("Date header, clock 2 days behind: refused") << "date" << qint64(-2 * 86400) << false;
}

// In server mode the school clock is this computer's clock plus the offset the exchanges
// measured: the server's clock as it read while the requests ran (the test's clock stands
// still, so every round trip takes no time). An offset over 12 hours is refused with a message
// and the computer's clock stays.
void TestServerConnection::schoolTimeFollowsTheServer()
{
    QFETCH(QString, server);
    QFETCH(qint64, shiftS);
    QFETCH(bool, followed);
    // The offset is logged as it is taken, and a refused one too.
    QTest::ignoreMessage(followed ? QtInfoMsg : QtWarningMsg,
                         QRegularExpression(followed ? QStringLiteral("время по часам сервера: поправка [+-]")
                                                     : QStringLiteral("время сервера не принято")));
    OnSchoolServer f;
    f.keepOwnClock = false;
    const QDateTime real = QDateTime::currentDateTime();
    f.startAt = real.addSecs(shiftS);
    const qint64 local = f.startAt.toMSecsSinceEpoch();
    qint64 lowest = 0; // the offset's bounds, when followed
    qint64 highest = 0;
    std::unique_ptr<StandInHttpServer> http;
    std::unique_ptr<ScriptedGreetingServer> greeting;
    if (server == QLatin1String("reference")) {
        copySample(f.served());
        QVERIFY2(f.server.start(f.served(), kUser, kPassword), f.server.errorOutput().constData());
        lowest = QDateTime::currentMSecsSinceEpoch() - local;
        f.start(kLocal, QString::number(f.server.tcpPort()));
    } else {
        const QDateTime date = real.toUTC().addSecs(-1);
        http = std::make_unique<StandInHttpServer>(
            "HTTP/1.1 404 Not Found\r\nDate: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1()
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        greeting = std::make_unique<ScriptedGreetingServer>(QList<ScriptedGreetingServer::Say>{{0, greetingFor(http->port())}}, false);
        // The middle of the header's second, as the program takes it.
        lowest = highest = (date.toMSecsSinceEpoch() / 1000) * 1000 + 500 - local;
        f.start(kLocal, greeting->port());
    }
    QVERIFY(QTest::qWaitFor([&] { return control<QTimer>(f.link(), "retryTimer")->isActive(); }, 5000));
    f.downloads = std::make_unique<QSignalSpy>(&f.link(), &ServerConnection::downloadFinished);
    QVERIFY(waitForRequestsAfterDownload(f, 1));
    if (server == QLatin1String("reference"))
        highest = QDateTime::currentMSecsSinceEpoch() - local;
    else
        QVERIFY(http->requests().contains(QStringLiteral("/time")));

    const qint64 offset = f.program->schoolClock().offsetMs();
    if (!followed) {
        QCOMPARE(offset, qint64(0));
        QVERIFY2(shownError().contains(QStringLiteral("больше чем на 12 часов")), qPrintable(shownError()));
        QCOMPARE(f.program->clock->now(), f.startAt);
        closeErrors();
        return;
    }
    QVERIFY2(offset >= lowest && offset <= highest,
             qPrintable(QStringLiteral("%1 not in %2..%3").arg(offset).arg(lowest).arg(highest)));
    QCOMPARE(f.program->clock->now(), f.startAt.addMSecs(offset));
    QCOMPARE(shownError(), QString());
}

// Cleared, "Время по часам сервера" gives the computer's own clock back at once; so does local
// mode, where the box cannot be changed. Set again, the next exchanges follow the server.
void TestServerConnection::schoolTimeEndsWithItsSettingAndLocalMode()
{
    OnSchoolServer f;
    f.keepOwnClock = false;
    f.startAt = QDateTime::currentDateTime().addSecs(-300);
    QVERIFY2(f.startBoth(), f.server.errorOutput().constData());
    QVERIFY(waitForRequestsAfterDownload(f, 1));
    QVERIFY(f.program->schoolClock().offsetMs() >= 300 * 1000);
    auto *box = control<QCheckBox>(f.program->settingsWindow(), "serverTimeBox");
    QVERIFY(box->isChecked());
    QVERIFY(box->isEnabled());

    QTest::ignoreMessage(QtInfoMsg, "время по часам компьютера");
    box->setChecked(false);
    QCOMPARE(f.program->schoolClock().offsetMs(), qint64(0));
    QCOMPARE(f.program->clock->now(), f.startAt);
    QCOMPARE(cellOf(f.programFolder() + QStringLiteral("/data.bcs"), "set_1", 2), QStringLiteral("1"));
    f.program->schoolTime().measure();
    QVERIFY(!f.program->server().isWaiting()); // nothing is asked while the box is cleared

    box->setChecked(true);
    QVERIFY(QTest::qWaitFor([&] { return f.program->schoolClock().offsetMs() >= 300 * 1000; }, 10000));
    QCOMPARE(cellOf(f.programFolder() + QStringLiteral("/data.bcs"), "set_1", 2), QStringLiteral("0"));

    QTest::mouseClick(f.sourceSwitch(), Qt::LeftButton, {}, QPoint(f.sourceSwitch()->width() - 1, 1));
    QVERIFY(f.program->source.isLocal());
    QCOMPARE(f.program->schoolClock().offsetMs(), qint64(0));
    QVERIFY(!box->isEnabled());
}

int runServerConnectionTests(int argc, char **argv)
{
    isolateUserFolders();
    TestServerConnection test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_server_connection.moc"

// The settings the admin set for every account, in a started program: the settings window
// shows them as the admin's and lets nobody change them, the user's own settings work as before,
// and the user's database keeps the user's values, which come back once the admin's file is gone.

#include "error_reports.h"
#include "fakes.h"
#include "program_folder.h"
#include "settings_cells.h"
#include "window_controls.h"

#include "log/event_log.h"
#include "server_ui/source_switch.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/program.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A loopback port nobody listens on: the server mode the admin sets connects nowhere else.
quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A program folder whose user stored local files as the source, the server 10.0.0.1:3000, the
// music at 40 and the first lesson-start sound, started with the admin's file `adminLines`.
struct StartedForUser {
    explicit StartedForUser(const QStringList &adminLines)
    {
        QFile::copy(folder.file(QStringLiteral("data.000")), database());
        for (const auto &[column, id, value] :
             {std::tuple{"set_1", 3, "10.0.0.1"}, {"set_1", 4, "3000"}, {"set_1", 7, "1"}, {"set_2", 2, "40"},
              {"set_2", 3, "0"}, {"set_2", 4, "0"}})
            setCell(database(), column, id, QString::fromLatin1(value));
        folder.writeFile(QStringLiteral("sound/1/begin/a.mp3"), "a");
        folder.writeFile(QStringLiteral("sound/1/begin/b.mp3"), "b");
        folder.writeFile(QStringLiteral("urokomer.conf"), adminLines.join(QLatin1Char('\n')).toUtf8());
        clock->set(QDateTime(QDate(2026, 12, 21), QTime(12, 0)));
        start();
    }
    void start()
    {
        program = std::make_unique<Program>(folder.path());
        program->clock = clock;
        program->makeMediaPlayer = players.factory();
        program->onEnd = [] {};
        program->trayAvailable = [] { return true; };
        program->adminConfigFile = folder.file(QStringLiteral("urokomer.conf"));
        program->start();
    }
    // The admin's file removed, the program started again.
    void restartWithoutAdminFile()
    {
        program.reset();
        QFile::remove(folder.file(QStringLiteral("urokomer.conf")));
        start();
    }
    QString database() const { return folder.file(QStringLiteral("data.bcs")); }
    QString cell(const char *column, int id) const { return cellOf(database(), column, id); }
    SettingsWindow &window() { return program->settingsWindow(); }

    TestProgramFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingPlayers players;
    std::unique_ptr<Program> program;
};

bool shownAsSetByAdmin(const QWidget *control)
{
    return !control->isEnabled() && control->toolTip() == QStringLiteral("Задано администратором");
}

int linesContaining(const QString &logFile, const QString &text)
{
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')).filter(text).size());
}

} // namespace

class TestAdminSettings final : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { closeErrors(); }
    void windowShowsTheAdminsSettingsLocked();
    void usersOwnSettingsStayTheUsers();
    void serverTimeStaysLockedAcrossSourceSwitches_data();
    void serverTimeStaysLockedAcrossSourceSwitches();
};

void TestAdminSettings::windowShowsTheAdminsSettingsLocked()
{
    const QString port = QString::number(closedLoopbackPort());
    StartedForUser s({QStringLiteral("server_mode = yes"), QStringLiteral("server_address = 127.0.0.1"),
                      QStringLiteral("server_port = ") + port, QStringLiteral("music_volume = 25"),
                      QStringLiteral("random_begin_sound = no"), QStringLiteral("begin_sound = 1")});
    SettingsWindow &window = s.window();
    auto *address = control<QLineEdit>(window, "serverAddressEdit");
    auto *portEdit = control<QLineEdit>(window, "serverPortEdit");
    auto *music = control<QSlider>(window, "musicVolume");
    auto *chooser = control<QComboBox>(window, "beginSoundChooser");
    QCOMPARE(address->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(portEdit->text(), port);
    QCOMPARE(music->value(), 25);
    QCOMPARE(chooser->currentIndex(), 1);
    QVERIFY(!s.program->source.isLocal());
    QCOMPARE(s.program->source.serverAddress(), QStringLiteral("127.0.0.1"));
    const QList<QWidget *> locked = {address, portEdit, music, chooser,
                                     control<QGroupBox>(window, "sourceGroup"),
                                     control<QRadioButton>(window, "beginChosenButton"),
                                     control<QRadioButton>(window, "beginRandomButton")};
    for (QWidget *lockedControl : locked)
        QVERIFY2(shownAsSetByAdmin(lockedControl), qPrintable(lockedControl->objectName()));
    // A question overlay gives the groups back when answered, not the admin's controls.
    window.askYesNo(QStringLiteral("Удалить схему?"), [](bool) {});
    control<QPushButton>(window, "noButton")->click();
    for (QWidget *lockedControl : locked)
        QVERIFY2(shownAsSetByAdmin(lockedControl), qPrintable(lockedControl->objectName()));
    // The settings the admin did not set are the user's to change.
    for (const char *name : {"announcementVolume", "columnWidth"})
        QVERIFY2(control<QSlider>(window, name)->isEnabled(), name);
    QVERIFY(control<QCheckBox>(window, "musicBox")->isEnabled());
    QVERIFY(control<QComboBox>(window, "breakSoundChooser")->toolTip().isEmpty());

    // Opening and closing the window stores the address; the user's stay in the database.
    s.program->openSettings(true);
    window.close();
    QCOMPARE(s.cell("set_1", 3), QStringLiteral("10.0.0.1"));
    QCOMPARE(s.cell("set_1", 4), QStringLiteral("3000"));
    QCOMPARE(s.cell("set_1", 7), QStringLiteral("1"));
    QCOMPARE(s.cell("set_2", 2), QStringLiteral("40"));
    QCOMPARE(s.cell("set_2", 4), QStringLiteral("0"));

    // Without the admin's file every account is on its user's own settings again.
    s.restartWithoutAdminFile();
    QCOMPARE(control<QLineEdit>(s.window(), "serverAddressEdit")->text(), QStringLiteral("10.0.0.1"));
    QVERIFY(control<QLineEdit>(s.window(), "serverAddressEdit")->isEnabled());
    QCOMPARE(control<QSlider>(s.window(), "musicVolume")->value(), 40);
    QVERIFY(s.program->source.isLocal());
    QVERIFY(control<QGroupBox>(s.window(), "sourceGroup")->isEnabled());
}

// The user's change of a setting the admin left alone is stored as always, and a broken line of
// the admin's file is named in the log once while the lines after it still apply.
void TestAdminSettings::usersOwnSettingsStayTheUsers()
{
    QTemporaryDir logFolder;
    EventLog log(logFolder.path());
    StartedForUser s({QStringLiteral("column_width = wide"), QStringLiteral("lesson_zero = yes")});
    SettingsWindow &window = s.window();
    QVERIFY(control<QCheckBox>(window, "lessonZeroBox")->isChecked());
    QVERIFY(shownAsSetByAdmin(control<QCheckBox>(window, "lessonZeroBox")));
    auto *width = control<QSlider>(window, "columnWidth");
    QVERIFY(width->isEnabled());
    width->setValue(75);
    QCOMPARE(s.cell("set_3", 6), QStringLiteral("75"));
    control<QSlider>(window, "musicVolume")->setValue(60);
    QCOMPARE(s.cell("set_2", 2), QStringLiteral("60"));
    QVERIFY(s.program->source.isLocal());
    log.flush();
    QCOMPARE(linesContaining(log.fileName(), QStringLiteral("column_width = wide")), 1);
    QCOMPARE(linesContaining(log.fileName(), QStringLiteral("строка 1")), 1);
}

void TestAdminSettings::serverTimeStaysLockedAcrossSourceSwitches_data()
{
    QTest::addColumn<QString>("adminLine");
    QTest::addColumn<bool>("byAdmin");
    QTest::addColumn<bool>("checked"); // "Время по часам сервера" as shown
    QTest::newRow("the admin's own clock") << "server_time = no" << true << false;
    QTest::newRow("the admin's server clock") << "server_time = yes" << true << true;
    QTest::newRow("the user's") << "" << false << true;
}

// The box "Время по часам сервера" can be changed in server mode only; set by the admin it
// cannot be changed in either mode, and the source switch, which is the user's, does not give
// it back. The server the user switches to is a closed loopback port.
void TestAdminSettings::serverTimeStaysLockedAcrossSourceSwitches()
{
    QFETCH(QString, adminLine);
    QFETCH(bool, byAdmin);
    QFETCH(bool, checked);
    StartedForUser s({adminLine, QStringLiteral("server_address = 127.0.0.1"),
                      QStringLiteral("server_port = ") + QString::number(closedLoopbackPort())});
    const QString usersCell = s.cell("set_1", 2);
    auto *box = control<QCheckBox>(s.window(), "serverTimeBox");
    auto *sourceSwitch = control<SourceSwitch>(s.window(), "sourceSwitch");
    QVERIFY(control<QGroupBox>(s.window(), "sourceGroup")->isEnabled());
    for (const bool local : {false, true, false}) {
        QTest::mouseClick(sourceSwitch, Qt::LeftButton, {}, QPoint(local ? sourceSwitch->width() - 1 : 1, 1));
        QCOMPARE(s.program->source.isLocal(), local);
        QCOMPARE(box->isChecked(), checked);
        if (byAdmin)
            QVERIFY(shownAsSetByAdmin(box));
        else
            QCOMPARE(box->isEnabled(), !local);
    }
    QCOMPARE(s.cell("set_1", 2), usersCell);
}

int runAdminSettingsTests(int argc, char **argv)
{
    TestAdminSettings tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_admin_settings.moc"

// How the timetable window and the free-rooms window are laid out in each of their states (a
// timetable with and without the status strip, a wide school whose grid scrolls, the empty
// state, the menu page, the free rooms): no text cut, no control over another, every control
// inside the window or in a scroll area, the window never larger than the screen. Run at
// three desktop scales with a large font; each state is saved as a screenshot when asked.

#include "stand_in_http_server.h"
#include "fakes.h"
#include "layout_check.h"
#include "program_folder.h"
#include "timetable_tests.h"
#include "window_controls.h"

#include "widgets_ui/picture_button.h"
#include "shell_ui/program.h"
#include "timetable_ui/free_rooms_window.h"
#include "timetable_ui/timetable_window.h"
#include "timetable_ui/menu_page_view.h"

#include <QtTest>

#include <memory>

namespace {

const QDate kToday(2026, 12, 21); // the fake clock's day

QString timetablePathOf(QDate date)
{
    return QStringLiteral("/raspisanie/") + date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".ini2");
}

QString menuPathOf(QDate date)
{
    return QStringLiteral("/menu/") + date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".ini");
}

// Fails the test with every problem of the shown window, and saves its picture as `name`.
void checkShown(QWidget &window, const QString &name)
{
    QVERIFY2(QTest::qWaitForWindowExposed(&window), qPrintable(name));
    QCoreApplication::processEvents(); // the layouts settle after the window is shown
    layout_check::saveScreenshot(window, name);
    const QStringList problems = layout_check::problemsOf(window);
    QVERIFY2(problems.isEmpty(), qPrintable(name + QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
}

} // namespace

class TestTimetableLayout final : public QObject {
    Q_OBJECT

private slots:
    void timetableStates_data();
    void timetableStates();
    void emptyState();
    void menuPage();
    void freeRooms();

private:
    struct Fixture;
};

struct TestTimetableLayout::Fixture {
    TestProgramFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingPlayers players;
    StandInHttpServer server;
    Program program{folder.path()};

    Fixture()
    {
        program.clock = clock;
        program.makeMediaPlayer = players.factory();
        program.onEnd = [] {};
        clock->set(QDateTime(kToday, QTime(10, 0)));
        program.start();
        program.timetable().prepareGrid();
        program.source.setServer(QStringLiteral("127.0.0.1"), program.source.serverPort());
        program.server().setAccess({QString::number(server.port()), QString(), QString()});
    }

    TimetableWindow &w() { return program.timetable(); }
    QWidget *page(const char *name) { return control<QWidget>(w(), name); }

    // Opens today's timetable of `file` and waits until its page shows.
    bool openTimetable(const QString &file)
    {
        server.set(timetablePathOf(kToday), file);
        w().showToday(false);
        return QTest::qWaitFor([this] { return page("timetablePage")->isVisible(); }, 30000);
    }
};

void TestTimetableLayout::timetableStates_data()
{
    QTest::addColumn<int>("lessons");
    QTest::addColumn<int>("classes");
    QTest::addColumn<bool>("clockReports");
    QTest::newRow("timetable, status strip") << 7 << 4 << true;
    QTest::newRow("timetable, no status strip") << 3 << 2 << false;
    QTest::newRow("wide school, grid scrolls") << 12 << 40 << true;
}

void TestTimetableLayout::timetableStates()
{
    QFETCH(int, lessons);
    QFETCH(int, classes);
    QFETCH(bool, clockReports);
    Fixture f;
    const QString clockText = QStringLiteral("Урок 3, до конца урока 25 мин");
    if (clockReports)
        f.program.clockStatus.setDayState(clockText);
    else
        f.program.clockStatus.setText(clockText);
    f.w().showClockText(clockText);
    QVERIFY(f.openTimetable(gridFileText(lessons, classes)));
    QCOMPARE(f.page("statusStrip")->isVisible(), clockReports);
    checkShown(f.w(), QStringLiteral("timetable_%1x%2%3").arg(lessons).arg(classes).arg(clockReports ? "_status" : ""));
}

void TestTimetableLayout::emptyState()
{
    Fixture f;
    f.w().showToday(false); // the server has no timetable for today
    QTRY_VERIFY_WITH_TIMEOUT(f.page("emptyPage")->isVisible(), 30000);
    f.w().showNextFrame(); // the picture as it is while it moves
    checkShown(f.w(), QStringLiteral("timetable_empty"));
}

void TestTimetableLayout::menuPage()
{
    Fixture f;
    f.server.set(menuPathOf(kToday), QStringLiteral("<html><body><h2>Завтрак</h2><p>Каша, чай</p></body></html>"));
    f.w().showToday(true);
    QTRY_VERIFY_WITH_TIMEOUT(f.page("menuPage")->isVisible(), 30000);
    checkShown(f.w(), QStringLiteral("menu_page"));
}

void TestTimetableLayout::freeRooms()
{
    Fixture f;
    QVERIFY(f.openTimetable(gridFileText(7, 4)));
    f.server.set(QStringLiteral("/raspisanie/kab.ini"),
                 QStringLiteral("11/12/13/14/21/22/31/41/42/Спортивный зал № 2 (малый)/Актовый зал/"));
    QTest::mouseClick(control<PictureButton>(f.w(), "freeRoomsButton"), Qt::LeftButton);
    FreeRoomsWindow &rooms = *f.program.freeRoomsWindow;
    QTRY_VERIFY_WITH_TIMEOUT(rooms.isVisible(), 30000);
    checkShown(rooms, QStringLiteral("free_rooms"));
}

int runTimetableLayoutTests(int argc, char **argv)
{
    TestTimetableLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_timetable_layout.moc"

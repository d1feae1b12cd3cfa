// The menu page in the timetable window's page view: shown at the menu size, as text of its
// own only (no script runs, nothing is fetched), a page of several megabytes, a page that
// cannot be shown, and the empty-menu page in between. The view lets its page go when the
// window hides.

#include "stand_in_http_server.h"
#include "date_picking.h"
#include "fakes.h"
#include "menu_pages.h"
#include "program_folder.h"
#include "shell_controls.h"
#include "timetable_tests.h"
#include "window_controls.h"

#include "shell_ui/program.h"
#include "timetable_ui/timetable_window.h"
#include "timetable_ui/menu_page_view.h"
#include "widgets_ui/panel.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QStringEncoder>
#include "shell_ui/message_window.h"

#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

const QDate kToday(2026, 12, 21);
constexpr int kLoadMs = 30000; // a large page's layout on a loaded machine

QString menuPathOf(QDate date)
{
    return QStringLiteral("/menu/") + date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".ini");
}

// What the view says of the page it shows.
PageReport reportOf(const MenuPageView &browser)
{
    return browser.report();
}

} // namespace

class TestMenuPage final : public QObject {
    Q_OBJECT

private slots:
    void pageShowsOnlyItsOwnText();
    void pageReadByItsOwnCharset_data();
    void pageReadByItsOwnCharset();
    void largePageReplacesThePrevious();
    void pageNotShownIsReported();
    void emptyMenuThenPage();

private:
    struct Fixture;
};

struct TestMenuPage::Fixture {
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
    Panel *panel(const char *name) { return control<Panel>(w(), name); }
    QDateEdit *datePicker() { return control<QDateEdit>(w(), "datePicker"); }
    MenuPageView *browser() { return control<MenuPageView>(w(), "menuBrowser"); }

    // Picks the date and waits for its page's answer.
    void pickDate(QDate date)
    {
        ::pickDate(w(), date);
        QVERIFY(settled());
    }
    // The window's requests have been answered.
    bool settled()
    {
        return QTest::qWaitFor([this] { return !program.server().isWaiting(); }, 30000);
    }
    QString message() const { return program.messageWindow->isVisible() ? shownMessage(*program.messageWindow) : QString(); }

    // Waits for the browser to finish loading the page it was given.
    bool loaded(QSignalSpy &spy)
    {
        if (spy.isEmpty() && !spy.wait(kLoadMs))
            return false;
        return spy.takeFirst().value(0).toBool();
    }
};

void TestMenuPage::pageShowsOnlyItsOwnText()
{
    Fixture f;
    TimetableWindow &w = f.w();
    QVERIFY(!f.browser()->hasView()); // nothing held before a page is shown
    const QString page = QStringLiteral(
        "<html><head><meta charset=\"windows-1251\"><title>Меню на день</title>"
        "<link rel=\"stylesheet\" href=\"/style.css\"></head><body>"
        "<h2>Завтрак</h2><p>Борщ — 120 ₽, 菜单</p>"
        "<img src=\"http://127.0.0.1:%1/picture.png\"><img src=\"picture2.png\">"
        "<script>document.title = 'script ran'; document.body.innerHTML = '';</script>"
        "</body></html>")
                             .arg(f.server.port());
    f.server.set(menuPathOf(kToday), page);
    f.server.set(QStringLiteral("/picture.png"), QStringLiteral("png"));
    QSignalSpy finished(f.browser(), &MenuPageView::loadFinished);
    w.showToday(true);
    QVERIFY(f.settled());

    QVERIFY(w.isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("Меню "));
    QCOMPARE(w.size(), QSize(480, 700));
    const QRect screen = w.screen()->availableGeometry();
    const QSize frame = w.frameGeometry().size();
    QCOMPARE(w.pos(), screen.topLeft() + QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2));
    QVERIFY(!f.panel("menuPage")->isHidden());
    QVERIFY(f.panel("emptyPage")->isHidden());
    QVERIFY(f.browser()->hasView());
    QCOMPARE(f.browser()->html(), page);

    QVERIFY(f.loaded(finished));
    const PageReport report = reportOf(*f.browser());
    QCOMPARE(report.title, QStringLiteral("Меню на день")); // the script did not run
    // The text is read as the UTF-8 it was given, whatever charset the page names.
    QVERIFY2(report.text.contains(QStringLiteral("Борщ — 120 ₽, 菜单")), qPrintable(report.text));
    // The pictures and the style sheet were refused; the server saw none of it.
    QCOMPARE(f.server.requests(), QStringList{menuPathOf(kToday)});
    QVERIFY(report.blockedRequests >= 1);

    // Closed, the window lets its page go.
    w.close();
    QVERIFY(!f.browser()->hasView());
}

void TestMenuPage::largePageReplacesThePrevious()
{
    Fixture f;
    TimetableWindow &w = f.w();
    const QDate tomorrow = kToday.addDays(1);
    // Through the window: as large as the download takes (its body limit is 4 MB), well over
    // what the engine takes as a string.
    const QString large = largeMenuPage(3500 * 1024);
    f.server.set(menuPathOf(kToday), QStringLiteral("<p>Меню 31.12.2026</p>"));
    f.server.set(menuPathOf(tomorrow), large);
    QSignalSpy finished(f.browser(), &MenuPageView::loadFinished);
    w.showToday(true);
    QVERIFY(f.settled());
    QVERIFY(f.loaded(finished));

    f.pickDate(tomorrow);
    QVERIFY(f.loaded(finished));
    const PageReport report = reportOf(*f.browser());
    QVERIFY(report.text.contains(QStringLiteral("Блюдо 10000: котлета с гречкой, компот.")));
    QVERIFY(report.text.endsWith(QStringLiteral("Конец меню")));
    QVERIFY(!report.text.contains(QStringLiteral("Меню 31.12.2026")));
    QCOMPARE(f.message(), QString());

    // The browser itself takes a page of 5 MB.
    const QString larger = largeMenuPage(5 * 1024 * 1024) + QStringLiteral("<p>5 MB</p>");
    QVERIFY(larger.toUtf8().size() >= 5 * 1024 * 1024);
    f.browser()->loadHtml(larger);
    QVERIFY(f.loaded(finished));
    QVERIFY(reportOf(*f.browser()).text.endsWith(QStringLiteral("5 MB")));

    // A page given while the last one still loads replaces it: the last is shown, once.
    finished.clear();
    f.browser()->loadHtml(larger);
    f.browser()->loadHtml(QStringLiteral("<p>Каша</p>"));
    QVERIFY(f.loaded(finished));
    QCOMPARE(reportOf(*f.browser()).text, QStringLiteral("Каша"));
    QVERIFY(finished.isEmpty());
    QCOMPARE(f.message(), QString());
}

void TestMenuPage::pageReadByItsOwnCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    const QString dish = QStringLiteral("<p>Булочка «Школьная» — 20 руб.</p>");
    const QByteArray cp1251 = QStringEncoder("windows-1251")(dish);
    QTest::newRow("windows-1251 with its meta charset")
        << QByteArray("text/html") << QByteArray("<html><head><meta charset=\"windows-1251\"></head><body>") + cp1251;
    QTest::newRow("UTF-8 with a byte order mark") << QByteArray("text/html") << "\xef\xbb\xbf" + dish.toUtf8();
    QTest::newRow("UTF-8 without a meta") << QByteArray("text/html") << dish.toUtf8();
    QTest::newRow("windows-1251 without a meta: the program's code page") << QByteArray("text/html") << cp1251;
    QTest::newRow("the server names the charset") << QByteArray("text/html; charset=windows-1251") << cp1251;
}

void TestMenuPage::pageReadByItsOwnCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    Fixture f;
    f.server.answer(menuPathOf(kToday), "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: "
                                            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    QSignalSpy finished(f.browser(), &MenuPageView::loadFinished);
    f.w().showToday(true);
    QVERIFY(f.settled());
    QVERIFY(f.loaded(finished));
    QCOMPARE(reportOf(*f.browser()).text, QStringLiteral("Булочка «Школьная» — 20 руб."));
}

void TestMenuPage::pageNotShownIsReported()
{
    Fixture f;
    TimetableWindow &w = f.w();
    // Binary data, not a page of text.
    f.server.set(menuPathOf(kToday), QStringLiteral("<p>Каша</p>") + QChar(0) + QStringLiteral("\x01\x02"));
    QSignalSpy finished(f.browser(), &MenuPageView::loadFinished);
    w.showToday(true);
    QVERIFY(f.settled());
    QVERIFY(!f.loaded(finished));
    QCOMPARE(f.message(), QStringLiteral("Не удалось показать страницу меню"));
    QVERIFY(!f.browser()->hasView()); // nothing of an earlier page stays
}

void TestMenuPage::emptyMenuThenPage()
{
    Fixture f;
    TimetableWindow &w = f.w();
    const QDate tomorrow = kToday.addDays(1);
    f.server.set(menuPathOf(kToday), QStringLiteral("<p>На всех экранах смартфонов</p>"));
    f.server.set(menuPathOf(tomorrow), QStringLiteral("<p>Каша</p>"));
    w.showToday(true);
    QVERIFY(f.settled());
    QVERIFY(!f.panel("emptyPage")->isHidden());
    QVERIFY(f.panel("menuPage")->isHidden());
    QVERIFY(!f.browser()->hasView());
    const QSize emptySize = w.size();

    QSignalSpy finished(f.browser(), &MenuPageView::loadFinished);
    f.pickDate(tomorrow);
    QCOMPARE(f.server.requests().last(), menuPathOf(tomorrow));
    QVERIFY(f.panel("emptyPage")->isHidden());
    QVERIFY(!f.panel("menuPage")->isHidden());
    QCOMPARE(w.size(), QSize(480, 700));
    QVERIFY(f.loaded(finished));
    QVERIFY(reportOf(*f.browser()).text.contains(QStringLiteral("Каша")));

    // Back to the empty menu: the window keeps the menu size and the last page stays behind.
    f.pickDate(kToday);
    QVERIFY(!f.panel("emptyPage")->isHidden());
    QVERIFY(f.panel("menuPage")->isHidden());
    QCOMPARE(w.size(), QSize(480, 700));
    QCOMPARE(f.browser()->html(), QStringLiteral("<p>Каша</p>"));
    QVERIFY(emptySize != QSize(480, 700));
}

int runMenuPageTests(int argc, char **argv)
{
    TestMenuPage tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_menu_page.moc"

// The menu page in the timetable window's web view: shown at the menu size, as text of its
// own only (no script runs, nothing is fetched), and the empty-menu page in between.

#include "canned_http_server.h"
#include "fakes.h"
#include "program_folder.h"
#include "timetable_tests.h"

#include "shell/program.h"
#include "timetable/timetable_window.h"
#include "timetable/web_browser.h"

#include <QScreen>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

const QDate kToday(2026, 12, 21);
constexpr int kLoadMs = 30000; // the engine's first start is slow on a loaded machine

QString menuPathOf(QDate date)
{
    return QStringLiteral("/menu/") + date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".ini");
}

// The page's text, as the engine has laid it out; "" when it does not answer in time.
QString plainText(QWebEnginePage *page)
{
    QString text;
    bool done = false;
    page->toPlainText([&](const QString &result) {
        text = result;
        done = true;
    });
    QDeadlineTimer deadline(kLoadMs);
    while (!done && !deadline.hasExpired())
        QTest::qWait(20);
    return text;
}

} // namespace

class TestMenuPage final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pageShowsOnlyItsOwnText();
    void emptyMenuThenPage();

private:
    struct Fixture;
};

struct TestMenuPage::Fixture {
    TestProgramFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingPlayers players;
    CannedHttpServer server;
    Program program{folder.path()};

    Fixture()
    {
        program.clock = clock;
        program.makeMediaPlayer = players.factory();
        program.onEnd = [] {};
        clock->set(QDateTime(kToday, QTime(10, 0)));
        program.start();
        program.Form2->prepareGrid();
        program.state.ip_serv = QStringLiteral("127.0.0.1");
        program.state.port_HTTP = server.port();
    }

    TForm2 &w() { return *program.Form2; }

    // Waits for the browser to finish loading the page it was given.
    bool loaded(QSignalSpy &spy)
    {
        if (spy.isEmpty() && !spy.wait(kLoadMs))
            return false;
        return spy.takeFirst().value(0).toBool();
    }
};

void TestMenuPage::initTestCase()
{
    // The engine needs a GPU-less rendering path on this platform; without one there is
    // nothing to test here.
    WebBrowser probe;
    QSignalSpy finished(&probe, &WebBrowser::loadFinished);
    probe.loadHtml(QStringLiteral("<p>probe</p>"));
    if (!finished.wait(kLoadMs) || !finished.first().value(0).toBool())
        QSKIP("The web engine does not load pages on this platform (no rendering back end).");
}

void TestMenuPage::pageShowsOnlyItsOwnText()
{
    Fixture f;
    TForm2 &w = f.w();
    QVERIFY(!w.WebBrowser1->hasView()); // nothing started before a page is shown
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
    QSignalSpy finished(w.WebBrowser1, &WebBrowser::loadFinished);
    w.showToday(true);

    QVERIFY(w.isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("Меню "));
    QCOMPARE(w.size(), QSize(480, 700));
    const QRect screen = w.screen()->availableGeometry();
    const QSize frame = w.frameGeometry().size();
    QCOMPARE(w.pos(), screen.topLeft() + QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2));
    QVERIFY(!w.Rct_menu->isHidden());
    QVERIFY(w.Rct_osh->isHidden());
    QVERIFY(w.WebBrowser1->hasView());
    QCOMPARE(w.WebBrowser1->html(), page);

    QVERIFY(f.loaded(finished));
    QWebEngineView *view = w.WebBrowser1->view();
    QCOMPARE(view->title(), QStringLiteral("Меню на день")); // the script did not run
    const QString text = plainText(view->page());
    QVERIFY2(text.contains(QStringLiteral("Борщ — 120 ₽, 菜单")), qPrintable(text));
    // The pictures and the style sheet were asked for and refused; the server saw none of it.
    QCOMPARE(f.server.requests, QStringList{menuPathOf(kToday)});
    QVERIFY(w.WebBrowser1->blockedRequests() >= 1);
}

void TestMenuPage::emptyMenuThenPage()
{
    Fixture f;
    TForm2 &w = f.w();
    const QDate tomorrow = kToday.addDays(1);
    f.server.set(menuPathOf(kToday), QStringLiteral("<p>На всех экранах смартфонов</p>"));
    f.server.set(menuPathOf(tomorrow), QStringLiteral("<p>Каша</p>"));
    w.showToday(true);
    QVERIFY(!w.Rct_osh->isHidden());
    QVERIFY(w.Rct_menu->isHidden());
    QVERIFY(!w.WebBrowser1->hasView());
    const QSize emptySize = w.size();

    QSignalSpy finished(w.WebBrowser1, &WebBrowser::loadFinished);
    w.DateEdit1OpenPicker();
    w.DateEdit1->setDate(tomorrow);
    w.DateEdit1ClosePicker();
    QCOMPARE(f.server.requests.last(), menuPathOf(tomorrow));
    QVERIFY(w.Rct_osh->isHidden());
    QVERIFY(!w.Rct_menu->isHidden());
    QCOMPARE(w.size(), QSize(480, 700));
    QVERIFY(f.loaded(finished));
    QVERIFY(plainText(w.WebBrowser1->view()->page()).contains(QStringLiteral("Каша")));

    // Back to the empty menu: the window keeps the menu size and the last page stays behind.
    w.DateEdit1OpenPicker();
    w.DateEdit1->setDate(kToday);
    w.DateEdit1ClosePicker();
    QVERIFY(!w.Rct_osh->isHidden());
    QVERIFY(w.Rct_menu->isHidden());
    QCOMPARE(w.size(), QSize(480, 700));
    QCOMPARE(w.WebBrowser1->html(), QStringLiteral("<p>Каша</p>"));
    QVERIFY(emptySize != QSize(480, 700));
}

int runMenuPageTests(int argc, char **argv)
{
    TestMenuPage tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_menu_page.moc"

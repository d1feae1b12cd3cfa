// The timetable window and the free-rooms window in a started program, with the school server
// played by a stand-in on a loopback port: loading and growing the grid, the teacher filter,
// the date picker, the empty state, the free rooms, the copy and the failures.

#include "stand_in_http_server.h"
#include "date_picking.h"
#include "error_reports.h"
#include "fakes.h"
#include "program_folder.h"
#include "shell_controls.h"
#include "timetable_tests.h"
#include "window_controls.h"

#include "settings_ui/settings_window.h"
#include "shell_ui/message_window.h"
#include "shell_ui/program.h"
#include "timetable_ui/free_rooms_window.h"
#include "timetable_ui/timetable_pictures.h"
#include "timetable_ui/timetable_window.h"
#include "timetable_ui/menu_page_view.h"
#include "widgets_ui/panel.h"
#include "widgets_ui/picture_button.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// How long a test waits for a date to settle and load: generous, for a loaded machine or a
// sanitizer build; the wait ends as soon as the request comes.
constexpr int kSettleWait = 30000;

// The window is the grid's width (classes × column width + 45), but never narrower than its top
// bar when the status strip is hidden: 10 + date plate (137 or what the whole date needs) + 10,
// the teacher plate (232 or what its caption needs), 10 + 84 (buttons) and the right margin of
// 10, so the free-rooms and copy buttons stay inside; and never wider than the screen's free
// area less the frame.
int windowWidth(const TimetableWindow &w, int classes, int columnWidth)
{
    const int bar = 10 + control<Panel>(w, "datePlate")->width() + 10 + control<Panel>(w, "teacherPlate")->width() + 10 + 84 + 10;
    const int screen = w.screen()->availableGeometry().width() - (w.frameGeometry().width() - w.width());
    return std::min(std::max(classes * columnWidth + 45, bar), screen);
}

const QDate kToday(2026, 12, 21); // the fake clock's day

QString timetablePathOf(QDate date)
{
    return QStringLiteral("/raspisanie/") + date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".ini2");
}

QString menuPathOf(QDate date)
{
    return QStringLiteral("/menu/") + date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".ini");
}


const QString kEmptyMenu = QStringLiteral("<html><body><p>На всех экранах смартфонов</p></body></html>");

} // namespace

class TestTimetableWindow final : public QObject {
    Q_OBJECT

private slots:
    void loadBuildsTheGridAndTheWindow();
    void growthIsStoredAndBuiltAtTheNextStart();
    void smallerTimetableHidesTheSurplus();
    void sliderRelaysEveryColumn();
    void storedWidthIsLaidOutAsTheSliderShowsIt_data();
    void storedWidthIsLaidOutAsTheSliderShowsIt();
    void teacherFilter_data();
    void teacherFilter();
    void clickClearsTheFilter();
    void hintsAreTheTeachers();
    void statusStrip_data();
    void statusStrip();
    void datePickerReloads_data();
    void datePickerReloads();
    void datePickerPopupRunsTheHandlers();
    void everyChangeOfTheDateLoadsIt_data();
    void everyChangeOfTheDateLoadsIt();
    void dateCursorBlinksOnlyWithFocus();
    void emptyStateAnimation();
    void freeRooms();
    void freeRoomsMessages_data();
    void freeRoomsMessages();
    void copyHasTheShownCells();
    void newerChoiceReplacesTheRequestThatWaits_data();
    void newerChoiceReplacesTheRequestThatWaits();
    void wideSchoolFitsTheScreen_data();
    void wideSchoolFitsTheScreen();
    void shortenedSubjectHintHasItWhole();
    void serverUnavailable_data();
    void serverUnavailable();
    void damagedTimetableIsReported();
    void menuCaptionTakesTheSchool();

private:
    struct Fixture;
};

struct TestTimetableWindow::Fixture {
    TestProgramFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingPlayers players;
    StandInHttpServer server;
    std::unique_ptr<Program> program;

    Fixture() { start(); }

    // Starts the program (again) in the same folder, as the start-up does, with the server
    // link's address and port pointing at the stand-in.
    void start()
    {
        program.reset();
        program = std::make_unique<Program>(folder.path());
        program->clock = clock;
        program->makeMediaPlayer = players.factory();
        program->onEnd = [] {};
        clock->set(QDateTime(kToday, QTime(10, 0)));
        program->start();
        program->timetable().prepareGrid();
        program->source.setServer(QStringLiteral("127.0.0.1"), program->source.serverPort());
        program->server().setAccess({QString::number(server.port()), QString(), QString()});
    }

    TimetableWindow &w() { return program->timetable(); }
    FreeRoomsWindow &rooms() { return *program->freeRoomsWindow; }
    int columnWidth() const { return control<QSlider>(program->settingsWindow(), "columnWidth")->value(); }
    QString setting(const char *id) const
    {
        return program->settings.store().read(QStringLiteral("set_3"), QStringLiteral("Setting"), QString::fromLatin1(id));
    }
    QString message() const { return program->messageWindow().isVisible() ? shownMessage(program->messageWindow()) : QString(); }

    // Opens today's timetable with `text` as the server's file.
    void openToday(const QString &text)
    {
        server.set(timetablePathOf(kToday), text);
        w().showToday(false);
        QVERIFY(settled());
    }

    // The window's controls, found as the user finds them.
    const TimetableWindow &window() const { return program->timetable(); }
    Panel *panel(const char *name) const { return control<Panel>(window(), name); }
    QComboBox *teacherFilter() const { return control<QComboBox>(window(), "teacherFilter"); }
    QDateEdit *datePicker() const { return control<QDateEdit>(window(), "datePicker"); }
    QTimer *animationTimer() const { return control<QTimer>(window(), "animationTimer"); }
    MenuPageView *browser() const { return control<MenuPageView>(window(), "menuBrowser"); }
    CellGrid *grid() const { return control<CellGrid>(window(), "cellGrid"); }
    const TimetableCells &cells() const { return grid()->cells(); }

    // The lessons and classes the grid shows: its shown rows and columns after the header's.
    int shownLessons() const
    {
        int rows = 0;
        for (const auto &row : cells().rects)
            rows += row.front().visible ? 1 : 0;
        return rows - 1;
    }
    int shownClasses() const
    {
        const auto &header = cells().rects.front();
        return int(std::count_if(header.cbegin(), header.cend(), [](const CellRect &r) { return r.visible; })) - 1;
    }

    // Picks the date and waits for its page's answer.
    void pickDate(QDate date)
    {
        ::pickDate(w(), date);
        QVERIFY(settled());
    }
    // The window's requests have been answered.
    bool settled()
    {
        return QTest::qWaitFor([this] { return !program->server().isWaiting(); }, kSettleWait);
    }

    const CellRect &cell(int i, int j) const { return cells().rects[size_t(i)][size_t(j)]; }
    QPoint centreOf(int i, int j) const { return cell(i, j).geometry.center(); }

    // The shown cells as rows of "1" (shown) and "0" (hidden), "/" between the rows.
    QString visibility() const
    {
        QStringList rows;
        for (const auto &row : cells().rects) {
            QString text;
            for (const CellRect &r : row)
                text += r.visible ? QLatin1Char('1') : QLatin1Char('0');
            rows << text;
        }
        return rows.join(QLatin1Char('/'));
    }

    // The data cells' colours as rows of "1" (painted green, white texts), "0" (white, black
    // subject, grey room) or "?" (anything else), "/" between the rows.
    QString highlight() const
    {
        const TimetableCells &shown = cells();
        const int lessons = shownLessons();
        const int classes = shownClasses();
        QStringList rows;
        for (int i = 1; i <= lessons; ++i) {
            QString text;
            for (int j = 1; j <= classes; ++j) {
                const QRgb fill = shown.rects[size_t(i)][size_t(j)].fill;
                const QRgb subject = shown.labels[size_t(i)][size_t(j)].colour;
                const QRgb room = shown.roomLabels[size_t(i)][size_t(j)]->colour;
                if (fill == 0xFF008000 && subject == 0xFFFFFFFF && room == 0xFFFFFFFF)
                    text += QLatin1Char('1');
                else if (fill == 0xFFFFFFFF && subject == 0xFF000000 && room == 0xFF4B4B4B)
                    text += QLatin1Char('0');
                else
                    text += QLatin1Char('?');
            }
            rows << text;
        }
        return rows.join(QLatin1Char('/'));
    }

    QStringList teacherBox() const
    {
        QStringList items;
        for (int k = 0; k < teacherFilter()->count(); ++k)
            items << teacherFilter()->itemText(k);
        return items;
    }

    QPoint screenCentreFor(QSize size) const
    {
        // The frame is centred in the free area, its corner never off it.
        const TimetableWindow &w = program->timetable();
        const QRect screen = w.screen()->availableGeometry();
        const QSize frame = size + w.frameGeometry().size() - w.size();
        return screen.topLeft()
            + QPoint(std::max(0, (screen.width() - frame.width()) / 2), std::max(0, (screen.height() - frame.height()) / 2));
    }
};

void TestTimetableWindow::loadBuildsTheGridAndTheWindow()
{
    Fixture f;
    const QString file = readFileOfTwoClasses();
    QVERIFY(!file.isEmpty());
    f.openToday(file);
    TimetableWindow &w = f.w();
    QCOMPARE(f.server.requests(), QStringList{timetablePathOf(kToday)});
    QVERIFY(w.isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("Расписание уроков Гимназия №1"));
    QCOMPARE(f.shownLessons(), 3);
    QCOMPARE(f.shownClasses(), 2);
    QVERIFY(!f.panel("timetablePage")->isHidden());
    QVERIFY(!f.panel("teacherBar")->isHidden());
    QVERIFY(f.panel("emptyPage")->isHidden());
    QVERIFY(f.panel("menuPage")->isHidden());
    QVERIFY(!f.animationTimer()->isActive());

    // Sized to the timetable and centred on the screen.
    const int width = f.columnWidth();
    QCOMPARE(w.size(), QSize(windowWidth(w, 2, width), 33 + 3 * 36 + 85));
    QCOMPARE(w.pos(), f.screenCentreFor(w.size()));
    QVERIFY(f.panel("buttonsPlate")->mapTo(&w, QPoint(f.panel("buttonsPlate")->width(), 0)).x() <= w.width()); // buttons inside

    // The labels hold the texts, the teacher box the sorted teachers; a cell without a subject
    // has no hint and no key.
    QCOMPARE(f.cells().labels[0][0].text, QStringLiteral("№"));
    QCOMPARE(f.cells().labels[0][2].text, QStringLiteral("5Б"));
    QCOMPARE(f.cells().labels[3][0].text, QStringLiteral("3"));
    QCOMPARE(f.cells().labels[1][2].text, QStringLiteral("Русский язык"));
    QCOMPARE(f.cells().roomLabels[3][2]->text, QStringLiteral("21\\22"));
    QCOMPARE(f.cells().rects[1][2].hint, QStringLiteral("Петрова А.А., Сидорова Б.Б."));
    QCOMPARE(f.cells().teacherKeys[1][2], QStringLiteral(",Петрова А.А.,Сидорова Б.Б.,"));
    QCOMPARE(f.cells().labels[2][1].text, QString());
    QCOMPARE(f.cells().rects[2][1].hint, QString());
    QCOMPARE(f.cells().teacherKeys[2][1], QString());
    QCOMPARE(f.teacherBox(), QStringList({QStringLiteral("(не выбран)"), QStringLiteral("Иванов И.И."),
                                          QStringLiteral("Иванова Е.Е."), QStringLiteral("Орлов В.В."),
                                          QStringLiteral("Петрова А.А."), QStringLiteral("Сидорова Б.Б.")}));
    QCOMPARE(f.teacherFilter()->currentIndex(), 0);
    QCOMPARE(f.teacherFilter()->maxVisibleItems(), 12);

    // Every cell of the remembered grid sits where the grid's arithmetic puts it.
    QCOMPARE(f.cells().rows(), 7);
    QCOMPARE(f.cells().columns(), 18);
    for (int i = 0; i < f.cells().rows(); ++i)
        for (int j = 0; j < f.cells().columns(); ++j)
            QCOMPARE(f.cell(i, j).geometry, cellGeometry(i, j, width));

    // The grid widget covers exactly the shown cells, and paints them: a header blue, a lesson
    // white, the room text grey below the subject.
    QCOMPARE(f.grid()->size(), QSize(cellGeometry(3, 2, width).right() + 1, cellGeometry(3, 2, width).bottom() + 1));
    const QImage painted = f.grid()->grab().toImage();
    QCOMPARE(painted.pixelColor(f.centreOf(0, 1) + QPoint(-20, 0)), QColor(0x00, 0x61, 0xB0));
    QCOMPARE(painted.pixelColor(f.cell(1, 1).geometry.topLeft() + QPoint(2, 2)), QColor(Qt::white));
    QCOMPARE(painted.pixelColor(f.cell(1, 1).geometry.topLeft()), QColor(0x00, 0x61, 0xB0));
}

void TestTimetableWindow::growthIsStoredAndBuiltAtTheNextStart()
{
    Fixture f;
    QCOMPARE(f.w().gridClasses(), 17);
    QCOMPARE(f.w().gridLessons(), 6);
    f.openToday(gridFileText(8, 20));
    TimetableWindow &w = f.w();
    QCOMPARE(w.gridClasses(), 20);
    QCOMPARE(w.gridLessons(), 8);
    QCOMPARE(f.setting("7"), QStringLiteral("20"));
    QCOMPARE(f.setting("8"), QStringLiteral("8"));
    QCOMPARE(f.cells().rows(), 9);
    QCOMPARE(f.cells().columns(), 21);
    const int width = f.columnWidth();
    for (int i = 0; i <= 8; ++i) {
        for (int j = 0; j <= 20; ++j) {
            QVERIFY(f.cell(i, j).exists);
            QVERIFY(f.cell(i, j).visible);
            QCOMPARE(f.cell(i, j).geometry, cellGeometry(i, j, width));
        }
    }
    QCOMPARE(f.cells().labels[8][20].text, QStringLiteral("Урок 8.20"));
    QCOMPARE(f.cells().labels[0][20].text, QStringLiteral("20 класс"));
    QCOMPARE(f.cells().labels[8][0].text, QStringLiteral("8"));
    QCOMPARE(w.size(), QSize(windowWidth(w, 20, width), 33 + 8 * 36 + 85));

    // Only a larger timetable writes the sizes again.
    f.program->settings.writeCell(QStringLiteral("Setting"), QStringLiteral("set_3"), QStringLiteral("x"), QStringLiteral("7"));
    f.openToday(gridFileText(8, 20));
    QCOMPARE(f.setting("7"), QStringLiteral("x"));
    f.program->settings.writeCell(QStringLiteral("Setting"), QStringLiteral("set_3"), QStringLiteral("20"), QStringLiteral("7"));

    f.start();
    QCOMPARE(f.w().gridClasses(), 20);
    QCOMPARE(f.w().gridLessons(), 8);
    QCOMPARE(f.cells().rows(), 9);
    QCOMPARE(f.cells().columns(), 21);
    QCOMPARE(f.cell(8, 20).geometry, cellGeometry(8, 20, f.columnWidth()));
}

void TestTimetableWindow::smallerTimetableHidesTheSurplus()
{
    Fixture f;
    f.openToday(gridFileText(5, 4));
    TimetableWindow &w = f.w();
    f.teacherFilter()->setCurrentIndex(2); // "Учитель 2" painted green
    QCOMPARE(f.highlight(), QStringLiteral("0100/0100/0100/0100/0100"));
    const QPoint surplus = f.centreOf(4, 3);
    QCOMPARE(f.grid()->hintAt(surplus), QStringLiteral("Учитель 3"));

    f.openToday(gridFileText(3, 2));
    QCOMPARE(f.shownLessons(), 3);
    QCOMPARE(f.shownClasses(), 2);
    QCOMPARE(f.visibility(), QStringLiteral("111000000000000000/111000000000000000/111000000000000000/"
                                            "111000000000000000/000000000000000000/000000000000000000/"
                                            "000000000000000000"));
    // The load cleared the highlight; the hidden cells neither show hints nor take clicks.
    QCOMPARE(f.highlight(), QStringLiteral("00/00/00"));
    QCOMPARE(f.grid()->hintAt(surplus), QString());
    QVERIFY(!f.grid()->cellAt(surplus).valid());
    const int width = f.columnWidth();
    QCOMPARE(w.size(), QSize(windowWidth(w, 2, width), 33 + 3 * 36 + 85));
    QCOMPARE(f.grid()->size(), QSize(cellGeometry(3, 2, width).right() + 1, cellGeometry(3, 2, width).bottom() + 1));
    QCOMPARE(f.teacherBox(), QStringList({QStringLiteral("(не выбран)"), QStringLiteral("Учитель 1"),
                                          QStringLiteral("Учитель 2")}));
    // The grid keeps its size; nothing is stored.
    QCOMPARE(f.cells().columns(), 18);
    QCOMPARE(f.setting("7"), QStringLiteral("17"));
}

void TestTimetableWindow::sliderRelaysEveryColumn()
{
    Fixture f;
    f.openToday(gridFileText(2, 3));
    TimetableWindow &w = f.w();
    const int height = w.height();
    control<QSlider>(f.program->settingsWindow(), "columnWidth")->setValue(80);
    QCOMPARE(f.columnWidth(), 80);
    QCOMPARE(w.size(), QSize(windowWidth(w, 3, 80), height));
    // Hidden columns and rows move too, so a larger timetable later finds them in place.
    for (int i = 0; i < f.cells().rows(); ++i)
        for (int j = 0; j < f.cells().columns(); ++j)
            QCOMPARE(f.cell(i, j).geometry, cellGeometry(i, j, 80));
    QCOMPARE(f.grid()->width(), cellGeometry(0, 3, 80).right() + 1);
    QCOMPARE(f.setting("6"), QStringLiteral("80"));
}

void TestTimetableWindow::storedWidthIsLaidOutAsTheSliderShowsIt_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("damaged"); // named in the start's message
    QTest::newRow("on the step") << QStringLiteral("70") << 70 << false;
    QTest::newRow("just above the least") << QStringLiteral("57") << 55 << false;
    QTest::newRow("rounded up") << QStringLiteral("83") << 85 << false;
    QTest::newRow("above the bounds") << QStringLiteral("300") << 100 << false;
    QTest::newRow("no number") << QStringLiteral("x") << 55 << true;
}

void TestTimetableWindow::storedWidthIsLaidOutAsTheSliderShowsIt()
{
    QFETCH(QString, stored);
    QFETCH(int, width);
    QFETCH(bool, damaged);
    Fixture f;
    f.program->settings.setText(Setting::columnWidth, stored);
    f.start();
    QCOMPARE(shownError().contains(QStringLiteral("ширина колонок")), damaged);
    closeErrors();
    QCOMPARE(f.columnWidth(), width);
    f.openToday(gridFileText(2, 3));
    TimetableWindow &w = f.w();
    QCOMPARE(w.size(), QSize(windowWidth(w, 3, width), 33 + 2 * 36 + 85));
    for (int i = 0; i < f.cells().rows(); ++i)
        for (int j = 0; j < f.cells().columns(); ++j)
            QCOMPARE(f.cell(i, j).geometry, cellGeometry(i, j, width));
}

void TestTimetableWindow::teacherFilter_data()
{
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<QString>("marks");
    QTest::newRow("own and shared lessons") << QStringLiteral("Иванов") << QStringLiteral("101/000/100");
    QTest::newRow("second teacher of a shared lesson") << QStringLiteral("Петров") << QStringLiteral("001/010/000");
    QTest::newRow("longer name that starts alike") << QStringLiteral("Иванова") << QStringLiteral("010/000/000");
    QTest::newRow("second name without its space") << QStringLiteral("етров") << QStringLiteral("000/000/100");
    QTest::newRow("not chosen") << QStringLiteral("(не выбран)") << QStringLiteral("000/000/000");
}

void TestTimetableWindow::teacherFilter()
{
    QFETCH(QString, teacher);
    QFETCH(QString, marks);
    Fixture f;
    f.openToday(filterFile());
    QCOMPARE(f.teacherBox(), QStringList({QStringLiteral("(не выбран)"), QStringLiteral("Иванов"),
                                          QStringLiteral("Иванова"), QStringLiteral("Орлова"),
                                          QStringLiteral("Петров"), QStringLiteral("Сидоров"),
                                          QStringLiteral("етров")}));
    // Another teacher first: choosing the next one clears that highlight.
    f.teacherFilter()->setCurrentIndex(f.teacherFilter()->findText(QStringLiteral("Сидоров")));
    QCOMPARE(f.highlight(), QStringLiteral("000/010/010"));
    f.teacherFilter()->setCurrentIndex(f.teacherFilter()->findText(teacher));
    QCOMPARE(f.highlight(), marks);

    // What is painted follows the colours.
    const QImage painted = f.grid()->grab().toImage();
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const bool green = marks[(i - 1) * 4 + (j - 1)] == QLatin1Char('1');
            QCOMPARE(painted.pixelColor(f.cell(i, j).geometry.topLeft() + QPoint(3, 3)),
                     green ? QColor(0x00, 0x80, 0x00) : QColor(Qt::white));
        }
    }

    // A change the program makes with the box's signals blocked does not run the filter.
    {
        const QSignalBlocker quiet(f.teacherFilter());
        f.teacherFilter()->setCurrentIndex(f.teacherFilter()->findText(QStringLiteral("Сидоров")));
    }
    QCOMPARE(f.highlight(), marks);
}

void TestTimetableWindow::clickClearsTheFilter()
{
    Fixture f;
    f.openToday(filterFile());
    f.teacherFilter()->setCurrentIndex(f.teacherFilter()->findText(QStringLiteral("Иванов")));
    QCOMPARE(f.highlight(), QStringLiteral("101/000/100"));

    // Header and lesson-number cells ignore the mouse.
    QTest::mouseClick(f.grid(), Qt::LeftButton, {}, f.centreOf(0, 2));
    QTest::mouseClick(f.grid(), Qt::LeftButton, {}, f.centreOf(2, 0));
    QCOMPARE(f.highlight(), QStringLiteral("101/000/100"));
    QCOMPARE(f.teacherFilter()->currentText(), QStringLiteral("Иванов"));

    // Any lesson cell clears it, a painted one or not, and puts the box back.
    QTest::mouseClick(f.grid(), Qt::LeftButton, {}, f.centreOf(2, 2));
    QCOMPARE(f.highlight(), QStringLiteral("000/000/000"));
    QCOMPARE(f.teacherFilter()->currentIndex(), 0);
}

void TestTimetableWindow::hintsAreTheTeachers()
{
    Fixture f;
    f.openToday(fileText({QStringLiteral("5А"), QStringLiteral("5Б")},
                         {{{QStringLiteral("Химия"), QStringLiteral("1"), QStringLiteral("<b>Петров</b>, Иванов")},
                           {QStringLiteral(" "), QStringLiteral("2"), QStringLiteral("Сидоров")}}}));
    QCOMPARE(f.grid()->hintAt(f.centreOf(1, 1)), QStringLiteral("<b>Петров</b>, Иванов"));
    QCOMPARE(f.grid()->hintAt(f.centreOf(1, 2)), QString()); // no subject, no hint
    QCOMPARE(f.grid()->hintAt(f.centreOf(0, 1)), QString());

    // The tooltip shows the hint as text, markup and all.
    const QPoint at = f.centreOf(1, 1);
    QHelpEvent help(QEvent::ToolTip, at, f.grid()->mapToGlobal(at));
    QCoreApplication::sendEvent(f.grid(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains(QStringLiteral("&lt;b&gt;Петров&lt;/b&gt;, Иванов")));
    QToolTip::hideText();
}

void TestTimetableWindow::statusStrip_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("daysFromToday");
    QTest::addColumn<bool>("shown");
    QTest::newRow("clock reports, today") << 1 << 0 << true;
    QTest::newRow("clock reports, another day") << 1 << 1 << false;
    QTest::newRow("no schedule, today") << 0 << 0 << false;
}

void TestTimetableWindow::statusStrip()
{
    QFETCH(int, tag);
    QFETCH(int, daysFromToday);
    QFETCH(bool, shown);
    Fixture f;
    TimetableWindow &w = f.w();
    const QString file = gridFileText(2, 2);
    f.server.set(timetablePathOf(kToday), file);
    f.server.set(timetablePathOf(kToday.addDays(1)), file);
    ClockStatus &status = f.program->clockStatus;
    if (tag == 1)
        status.setDayState(status.text());
    else
        status.setText(status.text());
    w.showToday(false);
    QVERIFY(f.settled());
    f.pickDate(kToday.addDays(daysFromToday));
    QCOMPARE(f.server.requests().size(), daysFromToday == 0 ? 1 : 2);
    QCOMPARE(!f.panel("statusStrip")->isHidden(), shown);
    // The buttons follow the teacher box, or the status strip when it is shown.
    QCOMPARE(f.panel("teacherPlate")->x(), 0);
    QCOMPARE(f.panel("buttonsPlate")->x(), f.panel("teacherPlate")->width() + (shown ? 290 : 10));
    QCOMPARE(f.panel("teacherBar")->x(), 10 + f.panel("datePlate")->width() + 10);
    QVERIFY(f.datePicker()->width() >= f.datePicker()->sizeHint().width()); // the whole date shows
    QVERIFY(control<QLabel>(w, "teacherCaption")->width() >= control<QLabel>(w, "teacherCaption")->sizeHint().width());       // and the whole caption
    QVERIFY(f.teacherFilter()->x() >= control<QLabel>(w, "teacherCaption")->geometry().right());
}

void TestTimetableWindow::datePickerReloads_data()
{
    QTest::addColumn<bool>("menu");
    QTest::newRow("timetable") << false;
    QTest::newRow("menu") << true;
}

void TestTimetableWindow::datePickerReloads()
{
    QFETCH(bool, menu);
    Fixture f;
    TimetableWindow &w = f.w();
    const auto path = [menu](QDate date) { return menu ? menuPathOf(date) : timetablePathOf(date); };
    for (int day = 0; day < 3; ++day) {
        f.server.set(timetablePathOf(kToday.addDays(day)), gridFileText(2, 2));
        f.server.set(menuPathOf(kToday.addDays(day)), kEmptyMenu);
    }
    w.showToday(menu);
    QVERIFY(f.settled());
    QCOMPARE(f.server.requests(), QStringList{path(kToday)});
    const QString caption = w.windowTitle();
    QVERIFY(caption.startsWith(menu ? QStringLiteral("Меню") : QStringLiteral("Расписание")));

    // Opened and closed on the same date: nothing is loaded.
    f.pickDate(kToday);
    QCOMPARE(f.server.requests().size(), 1);

    // A new date reloads the page of the same mode.
    f.pickDate(kToday.addDays(1));
    QCOMPARE(f.server.requests(), QStringList({path(kToday), path(kToday.addDays(1))}));
    QCOMPARE(w.windowTitle(), caption);

    // A date set in the field without the picker loads too, once it has settled.
    f.datePicker()->setDate(kToday.addDays(2));
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 3, kSettleWait);
    QVERIFY(f.settled());
    QCOMPARE(f.server.requests().last(), path(kToday.addDays(2)));

    // The free-rooms window closes with a new date.
    if (!menu) {
        f.rooms().show();
        f.pickDate(kToday);
        QVERIFY(!f.rooms().isVisible());
        QVERIFY(w.isVisible());
        QCOMPARE(f.server.requests().size(), 4);
    }
    QVERIFY(!f.browser()->hasView()); // the empty menu needs no browser
}

void TestTimetableWindow::datePickerPopupRunsTheHandlers()
{
    Fixture f;
    TimetableWindow &w = f.w();
    f.server.set(timetablePathOf(kToday), gridFileText(2, 2));
    f.server.set(timetablePathOf(kToday.addDays(3)), gridFileText(1, 1));
    w.showToday(false);
    QVERIFY(f.settled());
    QCalendarWidget *calendar = f.datePicker()->calendarWidget();
    QVERIFY(calendar);
    QWidget *popup = calendar->window();
    QVERIFY(popup != &w);

    popup->show();
    popup->hide();
    QTest::qWait(50);
    QCOMPARE(f.server.requests().size(), 1);

    popup->show();
    f.datePicker()->setDate(kToday.addDays(3));
    popup->hide();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 2, kSettleWait);
    QVERIFY(f.settled());
    QCOMPARE(f.server.requests().last(), timetablePathOf(kToday.addDays(3)));
    QCOMPARE(f.shownClasses(), 1);
}

void TestTimetableWindow::everyChangeOfTheDateLoadsIt_data()
{
    QTest::addColumn<bool>("menu");
    QTest::addColumn<QString>("change");
    for (const bool menu : {false, true}) {
        for (const char *change : {"key Up", "key Down", "key Up three times", "wheel", "typing"})
            QTest::newRow(qPrintable((menu ? QStringLiteral("menu, ") : QStringLiteral("timetable, ")) + QLatin1String(change)))
                << menu << QString::fromLatin1(change);
    }
}

// The date changed in the field by the keys, the wheel or typing loads that date's page, and
// only the date it stops on: the grid, its copy and the menu never stay on the date before.
void TestTimetableWindow::everyChangeOfTheDateLoadsIt()
{
    QFETCH(bool, menu);
    QFETCH(QString, change);
    Fixture f;
    TimetableWindow &w = f.w();
    // Each date its own number of lessons, around today by days, months and years.
    const auto lessonsOf = [](QDate date) { return date.dayOfYear() % 9 + 1; };
    for (int k = -10; k <= 10; ++k) {
        for (const QDate date : {kToday.addDays(k), kToday.addMonths(k), kToday.addYears(k)}) {
            f.server.set(timetablePathOf(date), gridFileText(lessonsOf(date), 2));
            f.server.set(menuPathOf(date), kEmptyMenu);
        }
    }
    const auto path = [menu](QDate date) { return menu ? menuPathOf(date) : timetablePathOf(date); };
    w.showToday(menu);
    QVERIFY(f.settled());
    QCOMPARE(f.server.requests(), QStringList{path(kToday)});
    const QString caption = w.windowTitle();

    QDateEdit *field = f.datePicker();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // A click into the day's digits.
    QLineEdit *text = field->findChild<QLineEdit *>();
    QVERIFY(text);
    const int dayX = text->textMargins().left() + text->fontMetrics().horizontalAdvance(QStringLiteral("21")) / 2 + 3;
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(dayX, text->height() / 2));
    QVERIFY(field->hasFocus());
    if (change == QLatin1String("key Up")) {
        QTest::keyClick(field, Qt::Key_Up);
    } else if (change == QLatin1String("key Down")) {
        QTest::keyClick(field, Qt::Key_Down);
    } else if (change == QLatin1String("key Up three times")) {
        for (int k = 0; k < 3; ++k)
            QTest::keyClick(field, Qt::Key_Up);
    } else if (change == QLatin1String("wheel")) {
        const QPointF at(field->width() / 3.0, field->height() / 2.0);
        QWheelEvent wheel(at, field->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &wheel);
    } else {
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("17"));
    }
    const QDate date = field->date();
    QVERIFY2(date != kToday, qPrintable(field->text()));
    QCOMPARE(field->text(), date.toString(QStringLiteral("dd.MM.yyyy")));

    QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 2, kSettleWait);
    QVERIFY(f.settled());
    QCOMPARE(f.server.requests().last(), path(date));
    QCOMPARE(w.windowTitle(), caption);
    QVERIFY(field->hasFocus()); // the next key still steps the date
    if (menu)
        return;
    QCOMPARE(f.shownLessons(), lessonsOf(date));
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(control<PictureButton>(w, "copyButton"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), lessonsOf(date));
    QTest::qWait(500);
    QCOMPARE(f.server.requests().size(), 2); // and nothing more
}

// The timer events of the date field's text over `ms`: its cursor's blinking.
int blinksOver(QDateEdit *field, int ms)
{
    struct Counter final : QObject {
        int timers = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            timers += event->type() == QEvent::Timer ? 1 : 0;
            return false;
        }
    } counter;
    QLineEdit *text = field->findChild<QLineEdit *>();
    const QList<QObject *> parts = text->findChildren<QObject *>() << text;
    for (QObject *part : parts)
        part->installEventFilter(&counter);
    QTest::qWait(ms);
    for (QObject *part : parts)
        part->removeEventFilter(&counter);
    return counter.timers;
}

// Open on the menu (no control there takes keys) the date field's cursor rests; it blinks
// once the user puts the focus into the field.
void TestTimetableWindow::dateCursorBlinksOnlyWithFocus()
{
    Fixture f;
    TimetableWindow &w = f.w();
    f.server.set(menuPathOf(kToday), kEmptyMenu);
    w.showToday(true);
    QVERIFY(f.settled());
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QDateEdit *field = f.datePicker();
    QCOMPARE(blinksOver(field, 1200), 0);
    // Away and back, as when a message window was in front.
    f.program->showMessage(QStringLiteral("Проверка"));
    f.program->messageWindow().close();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(blinksOver(field, 1200), 0);

    QLineEdit *text = field->findChild<QLineEdit *>();
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() / 3, text->height() / 2));
    QVERIFY(field->hasFocus());
    QVERIFY(blinksOver(field, 1200) >= 1);
}

void TestTimetableWindow::emptyStateAnimation()
{
    Fixture f;
    TimetableWindow &w = f.w();
    // The window's own 40 ms timer also steps the animation while a request waits: its ticks
    // are counted, so the frames stepped by hand below are where the cycle has got to.
    int realTicks = 0;
    connect(f.animationTimer(), &QTimer::timeout, &w, [&realTicks] { ++realTicks; });
    w.showToday(false); // the server has no file for today
    QVERIFY(f.settled());
    QVERIFY(w.isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("Расписание уроков "));
    QVERIFY(!f.panel("emptyPage")->isHidden());
    QVERIFY(f.panel("timetablePage")->isHidden());
    QVERIFY(f.panel("teacherBar")->isHidden());
    QVERIFY(f.panel("statusStrip")->isHidden());
    QVERIFY(f.animationTimer()->isActive());
    QCOMPARE(f.animationTimer()->interval(), 40);
    QVERIFY(control<QLabel>(w, "emptyText")->isVisible());
    QCOMPARE(control<QLabel>(w, "emptyText")->text(), QStringLiteral("Нет расписания на выбранную дату"));
    QCOMPARE(w.size(), QSize(927, 480)); // never loaded: the window keeps its size
    QCOMPARE(w.pos(), f.screenCentreFor(w.size()));

    QList<int> cycle; // 0, 1, ..., 74, 73, ..., 1, then again
    for (int k = 0; k < 75; ++k)
        cycle << k;
    for (int k = 73; k >= 1; --k)
        cycle << k;
    // The frames as the window draws them; each step shows the next one of the cycle.
    const std::vector<QPixmap> frames = emptyStateFrames();
    QCOMPARE(int(frames.size()), 75);
    std::vector<QImage> frameImages;
    for (const QPixmap &frame : frames) {
        QCOMPARE(frame.size(), QSize(50, 115));
        frameImages.push_back(frame.toImage());
    }
    QVERIFY(frameImages[0] != frameImages[37]);
    const QLabel *shown = control<QLabel>(w, "animationFrame");
    const auto shownFrameIs = [&](int frame) { return shown->pixmap().toImage() == frameImages[size_t(frame)]; };
    int step = 0;
    for (; step < 100; ++step) {
        w.showNextFrame();
        QVERIFY2(shownFrameIs(cycle[(step + realTicks) % 148]), qPrintable(QString::number(step)));
    }

    // A timetable stops it; the empty state again continues where it stopped.
    f.openToday(gridFileText(1, 1));
    QVERIFY(!f.animationTimer()->isActive());
    QVERIFY(f.panel("emptyPage")->isHidden());
    f.server.remove(timetablePathOf(kToday));
    w.showToday(false);
    QVERIFY(f.settled());
    QVERIFY(f.animationTimer()->isActive());
    QCOMPARE(w.size(), QSize(windowWidth(w, 1, f.columnWidth()), 33 + 36 + 85)); // the last timetable's size
    for (; step < 200; ++step) {
        w.showNextFrame();
        QVERIFY2(shownFrameIs(cycle[(step + realTicks) % 148]), qPrintable(QString::number(step)));
    }
    // The running timer shows the frames by itself; a hidden window does not animate.
    const QImage frameBefore = shown->pixmap().toImage();
    QTRY_VERIFY(shown->pixmap().toImage() != frameBefore);
    w.close();
    QVERIFY(!f.animationTimer()->isActive());
}

void TestTimetableWindow::freeRooms()
{
    Fixture f;
    const auto cell = [](const char *room, const char *teacher) {
        return CellFields{QStringLiteral("Урок"), QString::fromUtf8(room), QString::fromUtf8(teacher)};
    };
    f.openToday(fileText({QStringLiteral("5А"), QStringLiteral("5Б")},
                         {{cell("101", "Иванов"), cell("125", "Петров")},
                          {cell("101/102", "Иванов"), cell("103\\12\\125", "Петров")},
                          {cell("101/102/103", "Петров"), cell("12\\125", "Иванов")}}));
    f.server.set(QStringLiteral("/raspisanie/kab.ini"), QStringLiteral("101/102/103/12/125/Спортивный зал № 2 (малый)/"));
    TimetableWindow &w = f.w();
    f.teacherFilter()->setCurrentIndex(f.teacherFilter()->findText(QStringLiteral("Петров")));
    const QString highlight = f.highlight();

    QTest::mouseClick(control<PictureButton>(w, "freeRoomsButton"), Qt::LeftButton);
    QVERIFY(f.settled());
    FreeRoomsWindow &rooms = f.rooms();
    QVERIFY(rooms.isVisible());
    QVERIFY(!w.isVisible());
    QCOMPARE(f.server.requests().last(), QStringLiteral("/raspisanie/kab.ini"));
    QCOMPARE(rooms.windowTitle(), QStringLiteral("Свободные кабинеты"));
    QTableWidget *grid = control<QTableWidget>(rooms, "roomsTable");
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Урок"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Кабинеты"));
    const QStringList expected{QStringLiteral("102, 103, 12, Спортивный зал № 2 (малый)"),
                               QStringLiteral("12, 125, Спортивный зал № 2 (малый)"),
                               QStringLiteral("Спортивный зал № 2 (малый)")};
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(grid->item(row, 0)->text(), QString::number(row + 1));
        QCOMPARE(grid->item(row, 1)->text(), expected[row]);
    }
    // Five pixels a character, or what the font needs for the longest list: nothing is cut.
    const int longest = int(expected[0].size());
    const int needed = QFontMetrics(grid->font()).horizontalAdvance(expected[0]) + 10;
    QCOMPARE(grid->columnWidth(0), 35);
    QCOMPARE(grid->columnWidth(1), std::max(5 * longest + 10, needed));
    QCOMPARE(rooms.width(), 35 + grid->columnWidth(1) + 53);
    // Every lesson in view without scrolling.
    QVERIFY(grid->visualRect(grid->model()->index(2, 1)).bottom() < grid->viewport()->height());

    // Closing it brings the timetable back as it was.
    rooms.close();
    QVERIFY(!rooms.isVisible());
    QVERIFY(w.isVisible());
    QCOMPARE(f.highlight(), highlight);

    // A smaller list later: the column does not go below 70.
    f.server.set(QStringLiteral("/raspisanie/kab.ini"), QStringLiteral("101/"));
    QTest::mouseClick(control<PictureButton>(w, "freeRoomsButton"), Qt::LeftButton);
    QVERIFY(f.settled());
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->item(0, 1)->text(), QString());
    QCOMPARE(grid->columnWidth(1), 70);
    QCOMPARE(rooms.width(), 35 + 70 + 53);

    // Closing the timetable window (hidden behind the free rooms) closes both.
    QVERIFY(rooms.isVisible());
    w.close();
    QVERIFY(!w.isVisible());
    QVERIFY(!rooms.isVisible());
}

void TestTimetableWindow::freeRoomsMessages_data()
{
    QTest::addColumn<bool>("requestFails");
    QTest::addColumn<QString>("message");
    QTest::newRow("request failed") << true << QStringLiteral("Сервер временно недоступен. Попробуйте позже.");
    QTest::newRow("empty list") << false << QStringLiteral("Список кабинетов на сервере пуст");
}

void TestTimetableWindow::freeRoomsMessages()
{
    QFETCH(bool, requestFails);
    QFETCH(QString, message);
    Fixture f;
    f.openToday(gridFileText(2, 2));
    if (requestFails)
        f.server.fail(QStringLiteral("/raspisanie/kab.ini"));
    else
        f.server.set(QStringLiteral("/raspisanie/kab.ini"), QString());
    QTest::mouseClick(control<PictureButton>(f.w(), "freeRoomsButton"), Qt::LeftButton);
    QVERIFY(f.settled());
    QCOMPARE(f.message(), message);
    QVERIFY(f.w().isVisible());
    QVERIFY(!f.rooms().isVisible());
}

void TestTimetableWindow::newerChoiceReplacesTheRequestThatWaits_data()
{
    QTest::addColumn<QString>("choice"); // the newer choice: "calendar", "typed", "menu" or "close"
    QTest::addColumn<int>("heldMs");     // how long the server holds back the first answer
    QTest::newRow("another date in the calendar") << "calendar" << 1500;
    // The held answer comes while the typed date settles: it is not the picker's date any more.
    QTest::newRow("another date typed, answered while it settles") << "typed" << 150;
    QTest::newRow("the menu page") << "menu" << 1500;
    QTest::newRow("closing the window") << "close" << 1500;
}

// The server holds back today's timetable. While it waits, the window says so, and the buttons
// that would act on the page about to go do nothing; a newer choice replaces the request: the
// window shows the newer page, and the held answer, when it comes, is never shown. A window
// closed meanwhile stays closed.
void TestTimetableWindow::newerChoiceReplacesTheRequestThatWaits()
{
    QFETCH(QString, choice);
    QFETCH(int, heldMs);
    Fixture f;
    TimetableWindow &w = f.w();
    f.openToday(gridFileText(2, 2));
    f.server.set(timetablePathOf(kToday), gridFileText(8, 3, QStringLiteral("Школа первого ответа")));
    f.server.delay(timetablePathOf(kToday), heldMs);
    f.server.set(timetablePathOf(kToday.addDays(1)), gridFileText(5, 4));
    f.server.set(menuPathOf(kToday), kEmptyMenu);
    QStringList captions;
    connect(&w, &QWidget::windowTitleChanged, &w, [&captions](const QString &caption) { captions << caption; });
    PictureButton *copy = control<PictureButton>(w, "copyButton");
    PictureButton *rooms = control<PictureButton>(w, "freeRoomsButton");

    w.showToday(false);
    QVERIFY(!copy->isEnabled());
    QVERIFY(!rooms->isEnabled());
    QVERIFY(!f.teacherFilter()->isEnabled());
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    QTest::mouseClick(rooms, Qt::LeftButton);
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    QTRY_COMPARE(f.server.requests().size(), 2); // the held request is at the server

    if (choice == QLatin1String("close")) {
        w.close();
        QVERIFY(!f.program->server().isWaiting());
    } else if (choice == QLatin1String("menu")) {
        w.showToday(true);
        QVERIFY(f.settled());
    } else if (choice == QLatin1String("calendar")) {
        f.pickDate(kToday.addDays(1));
    } else {
        f.datePicker()->setDate(kToday.addDays(1));
        QTRY_COMPARE_WITH_TIMEOUT(f.server.requests().size(), 3, kSettleWait);
        QVERIFY(f.settled());
    }
    QVERIFY(copy->isEnabled());
    QVERIFY(rooms->isEnabled());
    QVERIFY(!QGuiApplication::overrideCursor());
    QTest::qWait(heldMs + 300); // past the held answer
    QVERIFY2(captions.filter(QStringLiteral("первого ответа")).isEmpty(), qPrintable(captions.join(QLatin1Char('|'))));
    if (choice == QLatin1String("close")) {
        QVERIFY(!w.isVisible());
        QCOMPARE(f.server.requests().size(), 2);
        return;
    }
    if (choice == QLatin1String("menu")) {
        QVERIFY(w.windowTitle().startsWith(QStringLiteral("Меню")));
        QVERIFY(f.panel("timetablePage")->isHidden());
        QVERIFY(!f.panel("emptyPage")->isHidden());
    } else {
        QCOMPARE(f.datePicker()->date(), kToday.addDays(1));
        QCOMPARE(f.shownLessons(), 5);
        QCOMPARE(f.shownClasses(), 4);
    }
    QCOMPARE(f.server.requests().size(), 3); // and the free rooms were not asked for
}

void TestTimetableWindow::copyHasTheShownCells()
{
    Fixture f;
    f.openToday(gridFileText(8, 4));
    f.openToday(gridFileText(6, 2));
    TimetableWindow &w = f.w();
    f.teacherFilter()->setCurrentIndex(1); // a highlight is not copied
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(control<PictureButton>(w, "copyButton"), Qt::LeftButton);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasHtml());
    // Beside the HTML, the same cells as tab-separated lines for plain-text fields.
    const QStringList lines = data->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], QStringLiteral("№\t1 класс\t2 класс"));
    QCOMPARE(lines[1], QStringLiteral("1\tУрок 1.1 11\tУрок 1.2 12"));
    QCOMPARE(lines[6], QStringLiteral("6\tУрок 6.1 61\tУрок 6.2 62"));
    const QString html = data->html();
    QVERIFY(html.startsWith(QStringLiteral("<table border=\"1\" style=\"border-collapse: collapse;\"><tr>")));
    QVERIFY(html.endsWith(QStringLiteral("</tr></table>")));
    const QStringList rows = html.split(QStringLiteral("<tr>")).mid(1);
    QCOMPARE(rows.size(), 7);
    for (const QString &row : rows) {
        QVERIFY(row.endsWith(QStringLiteral("</tr>")) || row.endsWith(QStringLiteral("</tr></table>")));
        QCOMPARE(row.count(QStringLiteral("<td>")), 3);
        QCOMPARE(row.count(QStringLiteral("</td>")), 3);
    }
    QVERIFY(rows[0].startsWith(QStringLiteral("<td><b>№</b><br></td><td><b>1 класс</b><br></td>")));
    QVERIFY(rows[6].startsWith(QStringLiteral("<td><b>6</b><br></td><td>Урок 6.1<br>61</td><td>Урок 6.2<br>62</td>")));
    QVERIFY(!html.contains(QStringLiteral("3 класс")));
    QVERIFY(!html.contains(QStringLiteral("Урок 7")));
}

void TestTimetableWindow::serverUnavailable_data()
{
    QTest::addColumn<bool>("menu");
    QTest::newRow("timetable") << false;
    QTest::newRow("menu") << true;
}

void TestTimetableWindow::serverUnavailable()
{
    QFETCH(bool, menu);
    Fixture f;
    TimetableWindow &w = f.w();
    f.openToday(filterFile());
    const QString caption = w.windowTitle();
    f.teacherFilter()->setCurrentIndex(1);
    const QString highlight = f.highlight();

    f.server.fail(timetablePathOf(kToday));
    f.server.fail(menuPathOf(kToday));
    w.showToday(menu);
    QVERIFY(f.settled());
    QVERIFY(!w.isVisible());
    QCOMPARE(f.message(), QStringLiteral("Сервер временно недоступен"));
    // The timetable stays as it was; only the menu's caption is already set.
    QCOMPARE(w.windowTitle(), menu ? QStringLiteral("Меню Школа") : caption);
    QCOMPARE(f.shownLessons(), 3);
    QCOMPARE(f.shownClasses(), 3);
    QCOMPARE(f.cells().labels[1][1].text, QStringLiteral("Алгебра"));
    QCOMPARE(f.highlight(), highlight);
    QVERIFY(!f.browser()->hasView());
}

void TestTimetableWindow::wideSchoolFitsTheScreen_data()
{
    QTest::addColumn<int>("classes");
    QTest::newRow("28 classes") << 28;
    QTest::newRow("100 classes") << 100;
}

void TestTimetableWindow::wideSchoolFitsTheScreen()
{
    QFETCH(int, classes);
    Fixture f;
    TimetableWindow &w = f.w();
    control<QSlider>(f.program->settingsWindow(), "columnWidth")->setValue(70);
    f.openToday(gridFileText(6, classes));
    const QRect area = w.screen()->availableGeometry();
    QCOMPARE(area.size(), QSize(1366, 768)); // the test screen
    QCOMPARE(w.width(), windowWidth(w, classes, 70));
    QVERIFY(w.frameGeometry().width() <= area.width());
    QVERIFY(area.contains(w.frameGeometry().topLeft()));
    QVERIFY(f.panel("topBar")->geometry().right() < w.width()); // the buttons at the right are in view
    QVERIFY(f.panel("buttonsPlate")->mapTo(&w, QPoint(f.panel("buttonsPlate")->width(), 0)).x() <= w.width());

    // The grid scrolls; at its right end the lesson numbers and class names are still shown
    // at the edges, and a click there hits no lesson beneath them.
    QScrollBar *bar = control<QScrollArea>(w, "gridScroll")->horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const QPoint shownCorner = f.grid()->mapFrom(control<QScrollArea>(w, "gridScroll")->viewport(), QPoint(0, 0));
    QVERIFY(shownCorner.x() > 0);
    const QImage picture = f.grid()->grab().toImage();
    const QPoint inHeader = shownCorner + QPoint(kLessonColumnWidth + 20, kGridMargin + 5);
    QCOMPARE(picture.pixel(inHeader) & 0xFFFFFF, QRgb(0x0061B0)); // a class name's cell
    const QPoint onNumber = shownCorner + QPoint(kGridMargin + 3, kGridMargin + kHeaderRowHeight + 10);
    QCOMPARE(picture.pixel(onNumber) & 0xFFFFFF, QRgb(0xFFFFFF)); // the number cell, not a lesson
    QVERIFY(!f.grid()->cellAt(onNumber).valid());
    QVERIFY(f.grid()->cellAt(onNumber + QPoint(kLessonColumnWidth + 10, 0)).valid());
}

void TestTimetableWindow::shortenedSubjectHintHasItWhole()
{
    Fixture f;
    control<QSlider>(f.program->settingsWindow(), "columnWidth")->setValue(55);
    const QString subject = QStringLiteral("Основы безопасности жизнедеятельности");
    f.openToday(fileText({QStringLiteral("5А"), QStringLiteral("5Б")},
                         {{CellFields{subject, QStringLiteral("1"), QStringLiteral("Иванов")},
                           CellFields{QStringLiteral("ИЗО"), QStringLiteral("2"), QStringLiteral("Петров")}}}));
    const QRect lesson = f.cell(1, 1).geometry;
    QCOMPARE(f.grid()->hintAt(lesson.center()), subject + QStringLiteral("\nИванов"));
    QCOMPARE(f.grid()->hintAt(f.cell(1, 2).geometry.center()), QStringLiteral("Петров"));
}

void TestTimetableWindow::damagedTimetableIsReported()
{
    Fixture f;
    TimetableWindow &w = f.w();
    f.openToday(gridFileText(2, 2));
    f.teacherFilter()->setCurrentIndex(2);
    const QString highlight = f.highlight();
    f.server.set(timetablePathOf(kToday.addDays(1)), QStringLiteral("rasp||Школа||два||2||5А$5Б$||"));
    f.pickDate(kToday.addDays(1));
    QVERIFY(f.message().contains(QStringLiteral("число уроков")));
    QCOMPARE(f.datePicker()->date(), kToday); // the picker names the date of the grid shown
    // The timetable shown stays usable: texts, teachers and filter as they were.
    QVERIFY(w.isVisible());
    QCOMPARE(f.shownLessons(), 2);
    QCOMPARE(f.cells().labels[1][1].text, QStringLiteral("Урок 1.1"));
    QCOMPARE(f.teacherBox(), QStringList({QStringLiteral("(не выбран)"), QStringLiteral("Учитель 1"),
                                          QStringLiteral("Учитель 2")}));
    QCOMPARE(f.highlight(), highlight);
    f.teacherFilter()->setCurrentIndex(1);
    QCOMPARE(f.highlight(), QStringLiteral("10/10"));
}

void TestTimetableWindow::menuCaptionTakesTheSchool()
{
    Fixture f;
    TimetableWindow &w = f.w();
    f.server.set(menuPathOf(kToday), kEmptyMenu);
    w.showToday(true);
    QVERIFY(f.settled());
    QCOMPARE(w.windowTitle(), QStringLiteral("Меню "));
    QVERIFY(!f.panel("emptyPage")->isHidden());
    QCOMPARE(control<QLabel>(w, "emptyText")->text(), QStringLiteral("Нет меню на выбранную дату"));
    QVERIFY(f.panel("menuPage")->isHidden());
    QVERIFY(f.panel("teacherBar")->isHidden());
    QVERIFY(f.panel("statusStrip")->isHidden());
    QVERIFY(f.animationTimer()->isActive());

    f.openToday(gridFileText(1, 1, QStringLiteral("Лицей № 2")));
    w.showToday(true);
    QVERIFY(f.settled());
    QCOMPARE(w.windowTitle(), QStringLiteral("Меню Лицей № 2"));
    f.program->config.schoolName = QStringLiteral("Гимназия");
    w.showToday(true);
    QVERIFY(f.settled());
    QCOMPARE(w.windowTitle(), QStringLiteral("Меню Гимназия"));
}

int runTimetableWindowTests(int argc, char **argv)
{
    TestTimetableWindow tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_timetable_window.moc"

// The editor's window part in a started program: the scheme list with its menu, the name
// field and the add button, the grid of time boxes with the weekday buttons, the copy menu,
// the save with its reload of the clock, the clipboard export, the two forms of the settings
// window and the read-only server mode.

#include "editor_tests.h"
#include "fakes.h"
#include "full_disk.h"
#include "program_folder.h"
#include "scheme_lines.h"
#include "shell_controls.h"

#include "clock/clock_tick.h"
#include "editor/bell_day_table.h"
#include "editor_ui/bell_editor.h"
#include "files/text_file.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/clock_widget.h"
#include "shell_ui/message_window.h"
#include "shell_ui/program.h"
#include "widgets_ui/picture_button.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <map>
#include <vector>

// Drives a started program through its settings window with clicks, keys and picks in the time
// boxes, then checks that the window, the files on disk, the running clock and the messages agree.
// Each test but the codepage one builds its own Fixture, which writes the schemes, sets a fake
// clock to a Monday and opens the window. Edits stay in a working copy until a save, and leaving
// them opens a question that askedDuring() or answer() clicks away from a timer. Error reports
// stay open until takeErrorReports() collects them, and cleanup() fails the test that leaves one.
Q_DECLARE_METATYPE(std::vector<Lesson>)

namespace {

// The codepage in which the fixture writes its files and the tests read the list back. The scheme
// names are Cyrillic, so a different codepage on either side would change them.
const QString kCodepage = QStringLiteral("windows-1251");
// The lines of spisok.ini before the first scheme name. Expected lists are written as this header
// plus the names, so a program that lost or changed a header line while rewriting the list would
// fail those comparisons.
const QStringList kListHeader{QStringLiteral("Конец"), QStringLiteral("Конец 2"), QStringLiteral("---"),
                              QStringLiteral("Ждём"), QStringLiteral("Ждём 2"), QStringLiteral("---")};


// "Первая": Monday two lessons, Friday three. "Вторая": Monday one lesson with a break after it
// (a file the editor would not write: its save drops a break after the last lesson).
QStringList firstScheme()
{
    // The outer key is the weekday, 1 for Monday. A lesson is start hour, start minute, length and
    // break: {8, 0, 45, 10} runs from 8:00 to 8:45, and its break leads to the next start at 8:55.
    return schemeLines({{1, {{8, 0, 45, 10}, {8, 55, 45, 0}}},
                        {5, {{9, 0, 40, 5}, {9, 45, 40, 10}, {10, 35, 40, 0}}}});
}
// The ends are worked out from start and length: 8:55 plus 45 gives 9:40. Hours are written
// without a leading zero, minutes with two digits, and the break of 0 after the last lesson shows
// as a blank box, so there is no 2.6 here.
const QString kFirstMonday = QStringLiteral(
    "1.1=8 1.2=00 1.3=8 1.4=45 1.5=45 1.6=10 2.1=8 2.2=55 2.3=9 2.4=40 2.5=45");
// 9:00 plus 40 is 9:40 and a break of 5 gives 9:45; 9:45 plus 40 is 10:25 and a break of 10 gives
// 10:35; the last lesson ends at 11:15.
const QString kFirstFriday = QStringLiteral(
    "1.1=9 1.2=00 1.3=9 1.4=40 1.5=40 1.6=5 2.1=9 2.2=45 2.3=10 2.4=25 2.5=40 2.6=10 "
    "3.1=10 3.2=35 3.3=11 3.4=15 3.5=40");
// The stored break of 10 is shown, but no lesson 2 at 11:55 is made up from it.
const QString kSecondMonday = QStringLiteral("1.1=11 1.2=00 1.3=11 1.4=45 1.5=45 1.6=10");

// Fills a list up to or near the limit of ten schemes. None of these names is "Первая" or
// "Вторая", so the fixture gives each of them the single Saturday lesson.
QStringList numberedNames(int count)
{
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << QStringLiteral("Схема %1").arg(n);
    return names;
}

// The exact bytes expected on disk. The last line ends in CRLF too, so a comparison also notices a
// missing line end at the end of the file.
QByteArray crlfBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += encodeText(line, kCodepage) + "\r\n";
    return bytes;
}

// The visible error reports, closed once read.
QStringList takeErrorReports()
{
    QStringList texts;
    // topLevelWidgets() lists hidden windows as well, so visibility is checked along with the
    // object name. Other message boxes are left as they are.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (box && box->objectName() == QLatin1String("ErrorReport") && box->isVisible()) {
            texts << box->text();
            // A closed box is no longer visible, so the next call returns only reports that came
            // up after this one.
            box->close();
        }
    }
    return texts;
}

// Child widgets of `parent` shown with it that leave its area or overlap each other.
QStringList untidyChildren(const QWidget *parent)
{
    QList<const QWidget *> shown;
    for (const QObject *child : parent->children()) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        // isVisibleTo() asks whether the child would show together with its parent, so a control
        // hidden on purpose is left out. A child that is a window of its own, such as a menu, has
        // its geometry in screen coordinates and cannot be compared with its siblings.
        if (widget && !widget->isWindow() && widget->isVisibleTo(parent))
            shown << widget;
    }
    QStringList faults;
    for (int a = 0; a < shown.size(); ++a) {
        // A child's geometry is given in its parent's coordinates, the same ones that rect() uses.
        if (!parent->rect().contains(shown[a]->geometry()))
            faults << shown[a]->objectName() + QStringLiteral(" outside ") + parent->objectName();
        // Starting at a + 1 looks at each pair once. Widgets that merely touch share no pixel and
        // so do not count as overlapping.
        for (int b = a + 1; b < shown.size(); ++b)
            if (shown[a]->geometry().intersects(shown[b]->geometry()))
                faults << shown[a]->objectName() + QStringLiteral(" over ") + shown[b]->objectName();
    }
    return faults;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once for each row with a new Fixture.
class TestBellEditor final : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test function and so before the first Program is made.
    void initTestCase() { isolateUserFolders(); }
    // Runs after each test function, and after each data row of one.
    void cleanup();

    void addsScheme_data();
    void addsScheme();
    void deletesScheme_data();
    void deletesScheme();
    void movesSchemeAndDisablesEntriesAtTheEnds();
    void selectingSchemeShowsItsTimesAsStored();
    void boxesRecalculate_data();
    void boxesRecalculate();
    void weekdaysKeepEditsUntilAnotherScheme();
    void unsavedEditsAreOffered_data();
    void unsavedEditsAreOffered();
    void copiesWeekdayThroughMenu();
    void savesWholeSchemeAndReloadsClock();
    void saveWithoutEditsKeepsTheFile_data();
    void saveWithoutEditsKeepsTheFile();
    void showsAndKeepsEveryTime_data();
    void showsAndKeepsEveryTime();
    void lessonsPastTenAreDroppedOnlyWhenAgreed_data();
    void lessonsPastTenAreDroppedOnlyWhenAgreed();
    void lessonPastMidnightIsRefused_data();
    void lessonPastMidnightIsRefused();
    void failedWriteIsReportedAndKeepsOldFile_data();
    void failedWriteIsReportedAndKeepsOldFile();
    void saveInReadOnlyFolderKeepsOldFile();
    void fullDiskKeepsSchemesAndListWhole_data();
    void fullDiskKeepsSchemesAndListWhole();
    void unknownCodepageWritesNoSchemeFiles();
    void schemeWithoutReadableFileHasNoBells_data();
    void schemeWithoutReadableFileHasNoBells();
    void fileWithoutBellsIsTold_data();
    void fileWithoutBellsIsTold();
    void clockStaysOnItsSchemeAfterAReload_data();
    void clockStaysOnItsSchemeAfterAReload();
    void bellsButtonShowsWhatTheClockRings_data();
    void bellsButtonShowsWhatTheClockRings();
    void exportsShownWeekday();
    void lessonLabelsFollowZeroLesson();
    void formsShowTheirControlsTidily_data();
    void formsShowTheirControlsTidily();
    void serverSchemesAreReadOnly();

private:
    // Being nested in a QObject class, the fixture's helpers can call the static connect() without
    // qualifying it.
    struct Fixture;
};

// A started program whose local folder holds the list `names` ("Первая" and "Вторая" with
// times, any other name a scheme with one lesson on Saturdays only), with the settings window
// open in full form on a Monday.
struct TestBellEditor::Fixture {
    // The order of these members matters. The program is given the folder's path and the players'
    // factory, so both are declared before it and outlive it: members are destroyed in reverse
    // order.
    TestProgramFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingPlayers players;
    Program program{folder.path()};

    // `under`: the folder the program folder is made in, "" for the system's temporary one.
    explicit Fixture(const QStringList &names = {QStringLiteral("Первая"), QStringLiteral("Вторая")},
                     const QString &under = QString())
        : folder(TestProgramFolder::WithTemplate, under)
    {
        QString error;
        QDir().mkpath(folder.file(QStringLiteral("local")));
        // The files have to be there before start() below. The order of the names sets the scheme
        // numbers, so "Первая" is the clock's scheme 1 and "Вторая" is 2.
        writeTextLines(folder.file(QStringLiteral("local/spisok.ini")), kListHeader + names, kCodepage, &error);
        for (const QString &name : names) {
            const QStringList lines = name == QStringLiteral("Первая") ? firstScheme()
                : name == QStringLiteral("Вторая")                    ? schemeLines({{1, {{11, 0, 45, 10}}}})
                                                                      : schemeLines({{6, {{9, 0, 45, 10}}}});
            writeTextLines(schemeFile(name), lines, kCodepage, &error);
        }
        // The replacements go in before start(), so the program runs on the fake clock and the
        // recording players from its first moment. The random index is fixed at 0 to make each run
        // the same.
        program.clock = clock;
        program.makeMediaPlayer = players.factory();
        program.randomIndex = [](int) { return 0; };
        program.onEnd = [] {};
        // The date has to be set before the window opens, since the weekday button checked then
        // follows the clock.
        clock->set(QDateTime(QDate(2026, 12, 21), QTime(8, 0))); // a Monday
        program.start();
        openSettingsWindow(program, true);
    }

    SettingsWindow &settings() { return program.settingsWindow(); }
    // The editor's controls, found on the settings window by their object names.
    template <class Control>
    Control *find(const char *name) { return control<Control>(settings(), name); }
    QListWidget *list() { return find<QListWidget>("schemeList"); }
    // The panel around the list is reached through the list itself, so moving the list into
    // another parent would change what the layout test measures.
    QWidget *group() { return list()->parentWidget(); }
    // Both numbers count from 1, so box(2, 4) is "lesson2EndMinute". The column has to be from 1
    // to 6, because it indexes the array of name endings directly.
    QComboBox *box(int lesson, int column)
    {
        static const char *const columns[] = {"StartHour", "StartMinute", "EndHour", "EndMinute", "Length", "Break"};
        // The temporary byte array lives until the end of the whole expression, so its characters
        // stay valid while the control is looked up.
        return find<QComboBox>(QByteArray("lesson" + QByteArray::number(lesson) + columns[column - 1]).constData());
    }
    QLabel *lessonNumber(int lesson) { return find<QLabel>(QByteArray("lesson" + QByteArray::number(lesson) + "Number").constData()); }
    QRadioButton *dayButton(int day) { return find<QRadioButton>(QByteArray("day" + QByteArray::number(day) + "Button").constData()); }
    QLabel *dayCaption(int day) { return find<QLabel>(QByteArray("day" + QByteArray::number(day) + "Caption").constData()); }
    // The weekday whose button is checked; 0 when none is.
    int checkedDay()
    {
        for (int day = 1; day <= 7; ++day)
            if (dayButton(day)->isChecked())
                return day;
        return 0;
    }
    // The items the time boxes show.
    TimeGrid grid()
    {
        // The texts are put straight into the grid, not through withUserChoice, so nothing is
        // recalculated and the result is what is on the screen.
        TimeGrid shown;
        for (int i = 1; i <= kLessons; ++i)
            for (int j = 1; j <= kItemsPerDay; ++j)
                shown(i, j) = box(i, j)->currentText();
        return shown;
    }
    // The editor as the rest of the program sees it.
    BellEditor &bellEditor() { return *part<BellEditor>(settings()); }
    QString schemeFile(const QString &name) const { return folder.file(QStringLiteral("local/") + name + QStringLiteral(".ini")); }
    // Undecoded bytes, so a comparison also notices a changed line end, space or encoding.
    // listFile() below decodes into lines instead.
    QByteArray bytesOf(const QString &name) const { return folder.readFile(QStringLiteral("local/") + name + QStringLiteral(".ini")); }
    QStringList listFile() const
    {
        // An unreadable list comes back as no lines at all, which cannot equal an expected list,
        // as those begin with kListHeader.
        return readTextLines(folder.file(QStringLiteral("local/spisok.ini")), kCodepage).value_or(QStringList());
    }
    // An empty string means that every one of the boxes is blank.
    QString shown() { return nonBlankBoxes(grid()); }
    // The names the list box shows; a marker when they are not the program's scheme list.
    QStringList listed()
    {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i)
            texts << list()->item(i)->text();
        // A mismatch between the widget and the program's list is returned as two descriptive
        // entries instead of the names. The caller's comparison then fails and prints both sides.
        if (texts != program.schemes.names())
            return {QStringLiteral("the list box shows ") + texts.join(QLatin1Char(',')),
                    QStringLiteral("the scheme list holds ") + program.schemes.names().join(QLatin1Char(','))};
        return texts;
    }
    // Empty while the message window is hidden, so comparing with QString() checks that no message
    // is up. A message still open from an earlier step counts as shown, so tests close or hide it
    // before the step they want to check.
    QString message() { return program.messageWindow().isVisible() ? shownMessage(program.messageWindow()) : QString(); }

    // Picks the items of `script` ("lesson.column=item ...") in the boxes, one after the other.
    void choose(const QString &script)
    {
        // Each pick is recalculated before the next one is made, so the order in the script
        // matters: a break picked before its length is not kept.
        for (const BoxText &choice : parseBoxes(script)) {
            QComboBox *combo = box(choice.lesson, choice.column);
            const int item = combo->findText(choice.text);
            // A failed check here leaves only choose(). The failure is recorded, but the calling
            // test goes on with the picks made so far.
            QVERIFY2(item >= 0, qPrintable(choice.text));
            combo->setCurrentIndex(item);
        }
    }
    void clickRow(int row)
    {
        QListWidget *shown = list();
        // visualItemRect() is in the coordinates of the viewport, so the click goes to the
        // viewport and not to the list widget around it.
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->visualItemRect(shown->item(row)).center());
    }
    // Does what a user does to add a scheme and checks nothing itself. The outcome is for the
    // caller to read, from message(), listed() or the error reports.
    void add(const QString &name)
    {
        find<QLineEdit>("schemeNameField")->setText(name);
        QTest::mouseClick(find<PictureButton>("addSchemeButton"), Qt::LeftButton);
    }
    // Runs `act`, answering every question it asks with a click on "Да" or "Нет"; returns the
    // questions in turn.
    QStringList askedDuring(bool yes, const std::function<void()> &act)
    {
        QStringList questions;
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, [&] {
            // While no question is open the timer does nothing, so an action that asks nothing
            // yields an empty list. Callers compare with that to show that no question came.
            if (!control<QFrame>(settings(), "questionOverlay")->isVisible())
                return;
            // The text is read before the click, since the click may bring up the next question in
            // the same label.
            questions << control<QLabel>(settings(), "questionText")->text();
            QTest::mouseClick(control<QPushButton>(settings(), yes ? "yesButton" : "noButton"), Qt::LeftButton);
        });
        // The timer has to run before act(), which may not return until its question is answered.
        // It repeats, so it also answers questions that follow one another.
        answerer.start(20);
        act();
        // The questions come in turn, each on the answer to the one before.
        if (!QTest::qWaitFor([&] { return !settings().isQuestionWaiting(); }, 10000))
            questions << QStringLiteral("(no answer came)");
        // A question still waiting after ten seconds adds the marker above to the list, so the
        // caller's comparison fails with a readable reason.
        return questions;
    }
    void clickSave() { QTest::mouseClick(find<QPushButton>("saveButton"), Qt::LeftButton); }
    // Answers the question that `ask` opens with a click on "Да" or "Нет"; returns the question.
    QString answer(bool yes, const std::function<void()> &ask)
    {
        // For an action that is sure to ask exactly once. Unlike askedDuring(), this clicks a
        // single time, 50 ms after the start, and takes the question to be open by then.
        QString question;
        QTimer click, giveUp;
        click.setSingleShot(true);
        connect(&click, &QTimer::timeout, [&] {
            question = control<QLabel>(settings(), "questionText")->text();
            QTest::mouseClick(control<QPushButton>(settings(), yes ? "yesButton" : "noButton"), Qt::LeftButton);
        });
        // A question left open fails the test instead of hanging it.
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, [&] {
            if (control<QFrame>(settings(), "questionOverlay")->isVisible())
                control<QPushButton>(settings(), "noButton")->click();
        });
        // Both timers start before ask(), which may be held up inside the question until one of
        // them clicks. The second answers "Нет" after five seconds if the question is still there.
        click.start(50);
        giveUp.start(5000);
        ask();
        // Two things have to be true: the text was read, and no question is waiting any more. If
        // either fails within ten seconds the empty result differs from the question expected by
        // the caller.
        if (!QTest::qWaitFor([&] { return !question.isEmpty() && !settings().isQuestionWaiting(); }, 10000))
            return QString();
        return question;
    }
};

void TestBellEditor::cleanup()
{
    // Taking the reports also closes them, so one test's leftover does not count against the next.
    // A test that expects a report has to take it before it ends.
    const QStringList reports = takeErrorReports();
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
}

void TestBellEditor::addsScheme_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");

    // An empty expected message stands for two outcomes, a scheme added and an empty name ignored.
    // addsScheme() tells them apart by the typed text.
    const QStringList two{QStringLiteral("Первая"), QStringLiteral("Вторая")};
    const QString tooMany = QStringLiteral("Количество расписаний должно быть не более 10");
    const QString badName = QStringLiteral("Недопустимое имя расписания");
    QTest::newRow("a third") << two << QStringLiteral("Третья") << QString();
    QTest::newRow("into an empty list") << QStringList() << QStringLiteral("Первая") << QString();
    // Names that differ only in letter case are two schemes, so this one is added beside "Первая".
    QTest::newRow("letter case counts") << two << QStringLiteral("первая") << QString();
    QTest::newRow("the tenth") << numberedNames(9) << QStringLiteral("Десятая") << QString();
    QTest::newRow("duplicate") << two << QStringLiteral("Вторая") << QStringLiteral("Такое расписание уже существует");
    QTest::newRow("an eleventh") << numberedNames(10) << QStringLiteral("Ещё одна") << tooMany;
    // The limit is checked before the name: with ten schemes even an empty name gets the message
    // about too many.
    QTest::newRow("empty name, ten schemes") << numberedNames(10) << QString() << tooMany;
    QTest::newRow("empty name") << two << QString() << QString();
    // The name becomes the name of the scheme's file, so characters and names that would lead to
    // another path are refused.
    QTest::newRow("slash") << two << QStringLiteral("5/6 классы") << badName;
    QTest::newRow("colon") << two << QStringLiteral("c:x") << badName;
    QTest::newRow("dot dot") << two << QStringLiteral("..") << badName;
    // The names of the folder's own files are refused in either letter case: "Spisok" here is
    // spelled differently from spisok.ini.
    QTest::newRow("the list file's name") << two << QStringLiteral("Spisok") << badName;
    QTest::newRow("the calendar's name") << two << QStringLiteral("calendar") << badName;
    QTest::newRow("the calendar's name, other case") << two << QStringLiteral("Calendar") << badName;
}

void TestBellEditor::addsScheme()
{
    QFETCH(QStringList, names);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Fixture f(names);
    // With an empty list the clock does not tick and the time panel is disabled; with one scheme
    // or more both are on.
    const bool clockRan = !names.isEmpty();
    QCOMPARE(f.program.bellClock->tickTimer()->isActive(), clockRan);
    QCOMPARE(f.find<QGroupBox>("timePanel")->isEnabled(), clockRan);
    const QByteArray listBefore = f.folder.readFile(QStringLiteral("local/spisok.ini"));
    // The focus is put elsewhere first. Otherwise the later check that it moves to the name field
    // could pass without anything having moved it.
    f.list()->setFocus();

    f.add(typed);

    const bool added = message.isEmpty() && !typed.isEmpty();
    QCOMPARE(f.message(), message);
    QCOMPARE(f.listed(), added ? names + QStringList{typed} : names);
    // The second condition is for the duplicate, whose file was there before. For the other
    // refusals no file of that name may appear.
    QCOMPARE(QFileInfo::exists(f.schemeFile(typed)), added || names.contains(typed));
    // A refusal leaves the list file as it was, byte for byte, and keeps the typed text in the
    // field so that the user can correct it.
    if (!added) {
        QCOMPARE(f.folder.readFile(QStringLiteral("local/spisok.ini")), listBefore);
        QCOMPARE(f.find<QLineEdit>("schemeNameField")->text(), typed);
        return;
    }
    QCOMPARE(f.list()->currentItem()->text(), typed);
    QCOMPARE(f.listFile(), kListHeader + names + QStringList{typed});
    // A new scheme is written at once with ten lesson lines. Each has 42 blank fields, which is 7
    // weekdays times 6 fields.
    QCOMPARE(f.bytesOf(typed), crlfBytes(QStringList(10, QStringLiteral(" :").repeated(42))));
    QCOMPARE(f.shown(), QString());
    QVERIFY(f.find<QLineEdit>("schemeNameField")->text().isEmpty());
    QCOMPARE(f.settings().focusWidget(), f.find<QLineEdit>("schemeNameField"));
    QVERIFY(f.find<QGroupBox>("timePanel")->isEnabled());
    // In an empty scheme the user can pick lesson 1's start and the length of each lesson checked.
    // The end of lesson 1 and the start of lesson 2 are worked out, so those boxes are disabled.
    QVERIFY(f.box(1, 1)->isEnabled());
    QVERIFY(!f.box(1, 3)->isEnabled());
    QVERIFY(f.box(2, 5)->isEnabled());
    QVERIFY(!f.box(2, 1)->isEnabled());
    // The clock stays on its scheme.
    QCOMPARE(f.program.bellClock->currentScheme(), clockRan ? 1 : 0);
    // Adding the first scheme to an empty list does not start the clock: the scheme number stays 0
    // and the timer stays off.
    QCOMPARE(f.program.bellClock->tickTimer()->isActive(), clockRan);
}

void TestBellEditor::deletesScheme_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("after");

    const QStringList two{QStringLiteral("Первая"), QStringLiteral("Вторая")};
    QTest::newRow("answered Нет") << two << 1 << false << two;
    QTest::newRow("the second") << two << 1 << true << QStringList{QStringLiteral("Первая")};
    // Row 0 is the scheme the clock is on. Once it is gone, "Вторая" moves up to row 0 and becomes
    // scheme 1.
    QTest::newRow("the first: the clock takes the next") << two << 0 << true << QStringList{QStringLiteral("Вторая")};
    QTest::newRow("the only one") << QStringList{QStringLiteral("Первая")} << 0 << true << QStringList();
}

void TestBellEditor::deletesScheme()
{
    QFETCH(QStringList, names);
    QFETCH(int, row);
    QFETCH(bool, yes);
    QFETCH(QStringList, after);
    Fixture f(names);
    const QString name = names.at(row);
    // The menu entry works on the selected scheme, so the row is clicked before the entry is
    // triggered.
    f.clickRow(row);
    QCOMPARE(f.list()->currentRow(), row);

    const QString question = f.answer(yes, [&] { f.find<QAction>("deleteEntry")->trigger(); });

    QCOMPARE(question, QStringLiteral("Вы действительно хотите удалить расписание звонков\r\n") + name + QLatin1Char('?'));
    QCOMPARE(f.listed(), after);
    // The file goes together with the list entry, and stays when the answer was "Нет".
    QCOMPARE(QFileInfo::exists(f.schemeFile(name)), !yes);
    QCOMPARE(f.listFile(), kListHeader + after);
    ClockWidget &widget = *f.program.clockWidget;
    QCOMPARE(f.program.bellClock->tickTimer()->isActive(), !after.isEmpty());
    // With the last scheme gone there is nothing to show or step through: the boxes are blank and
    // disabled, and the clock window hides its status line and all four arrows.
    if (after.isEmpty()) {
        QVERIFY(!f.find<QGroupBox>("timePanel")->isEnabled());
        QCOMPARE(f.shown(), QString());
        QVERIFY(control<QLabel>(widget, "statusLabel")->isHidden());
        for (const char *arrow : {"whiteLeftArrow", "whiteRightArrow", "blackLeftArrow", "blackRightArrow"})
            QVERIFY(control<PictureButton>(widget, arrow)->isHidden());
        return;
    }
    if (!yes) {
        QCOMPARE(f.list()->currentRow(), row);
        return;
    }
    // Row 0 is selected after either deletion, once because the remaining scheme was there already
    // and once because it moved up.
    QCOMPARE(f.list()->currentRow(), 0);
    QCOMPARE(f.program.bellClock->currentScheme(), 1);
    const bool secondIsLeft = after.first() == QStringLiteral("Вторая");
    QCOMPARE(f.shown(), secondIsLeft ? kSecondMonday : kFirstMonday);
    // start() takes the lesson first and the weekday second. It shows that the clock really holds
    // the times of the remaining scheme, not only its number.
    QCOMPARE(f.program.bellClock->bellTimes().start(1, 1), secondIsLeft ? QStringLiteral("11:00") : QStringLiteral("8:00"));
}

void TestBellEditor::movesSchemeAndDisablesEntriesAtTheEnds()
{
    Fixture f({QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В")});
    QCOMPARE(f.list()->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(f.find<QAction>("moveUpEntry")->text(), QStringLiteral("↑ выше"));
    QCOMPARE(f.find<QAction>("moveDownEntry")->text(), QStringLiteral("↓ ниже"));
    QCOMPARE(f.find<QAction>("deleteEntry")->text(), QStringLiteral("Удалить"));
    // The middle one of three can move both ways, so both entries start enabled.
    f.clickRow(1);
    QVERIFY(f.find<QAction>("moveUpEntry")->isEnabled());
    QVERIFY(f.find<QAction>("moveDownEntry")->isEnabled());

    // The steps build on each other: А Б В becomes Б А В, then А Б В again, then А В Б. In all of
    // them the moved scheme is "Б", so the selected row goes 0, 1, 2 with it.
    const struct {
        QAction *entry;
        QStringList names;
        int selected;
        bool up, down;
    } steps[] = {
        {f.find<QAction>("moveUpEntry"), {QStringLiteral("Б"), QStringLiteral("А"), QStringLiteral("В")}, 0, false, true},
        {f.find<QAction>("moveDownEntry"), {QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В")}, 1, true, true},
        {f.find<QAction>("moveDownEntry"), {QStringLiteral("А"), QStringLiteral("В"), QStringLiteral("Б")}, 2, true, false},
    };
    for (const auto &step : steps) {
        step.entry->trigger();
        QCOMPARE(f.listed(), step.names);
        // The new order is written to the list file with each move, not when the window closes.
        QCOMPARE(f.listFile(), kListHeader + step.names);
        QCOMPARE(f.list()->currentRow(), step.selected);
        QCOMPARE(f.find<QAction>("moveUpEntry")->isEnabled(), step.up);
        QCOMPARE(f.find<QAction>("moveDownEntry")->isEnabled(), step.down);
    }
    // Past the end nothing moves, even through an entry left enabled, and the clock's scheme
    // number stays.
    QAction *moveDown = f.find<QAction>("moveDownEntry");
    // At the bottom the entry was just found disabled. It is enabled by hand here so that the move
    // itself has to stop at the end of the list.
    moveDown->setEnabled(true);
    moveDown->trigger();
    QCOMPARE(f.listed(), steps[2].names);
    QCOMPARE(f.program.bellClock->currentScheme(), 1);
}

void TestBellEditor::selectingSchemeShowsItsTimesAsStored()
{
    Fixture f;
    QCOMPARE(f.shown(), kFirstMonday);
    f.clickRow(1);
    QCOMPARE(f.shown(), kSecondMonday);
    // Moving the selection with the keys takes its scheme as a click does: a save then writes
    // the times shown into the file of the scheme selected.
    f.list()->setFocus();
    QTest::keyClick(f.list(), Qt::Key_Up);
    QCOMPARE(f.list()->currentRow(), 0);
    QCOMPARE(f.shown(), kFirstMonday);
    QTest::keyClick(f.list(), Qt::Key_Down);
    QCOMPARE(f.shown(), kSecondMonday);
    // Opening the window again (it opens on the clock's scheme) shows today as the file holds
    // it: no start for a lesson 2 computed from the break after the last lesson.
    QTest::mouseClick(f.dayButton(2), Qt::LeftButton);
    // Leaving the window on an empty Tuesday makes the later check count: a Monday shown after
    // reopening can only come from the opening itself.
    QCOMPARE(f.shown(), QString());
    f.settings().close();
    // One step forward takes the clock from scheme 1 to scheme 2, which is why the window then
    // opens on "Вторая".
    clickArrow(*f.program.clockWidget, true);
    openSettingsWindow(f.program, true);
    QCOMPARE(f.checkedDay(), 1);
    QCOMPARE(f.shown(), kSecondMonday);
}

void TestBellEditor::boxesRecalculate_data()
{
    QTest::addColumn<QString>("choices");
    QTest::addColumn<QString>("shown");
    // 8:30 plus 45 ends at 9:15, the break of 10 starts lesson 2 at 9:25, and its 45 minutes end
    // at 10:10. The user picked five boxes and the other six were filled in.
    QTest::newRow("8:30, 45 and 10, then 45")
        << "1.1=8 1.2=30 1.5=45 1.6=10 2.5=45"
        << "1.1=8 1.2=30 1.3=9 1.4=15 1.5=45 1.6=10 2.1=9 2.2=25 2.3=10 2.4=10 2.5=45";
    // A minute has no meaning without its hour and is blanked again.
    QTest::newRow("a minute without an hour") << "1.2=30" << "";
    // Without a length the lesson has no end from which a break could run, so the break is dropped
    // and the start stays.
    QTest::newRow("a break before the length") << "1.1=8 1.2=30 1.6=10" << "1.1=8 1.2=30";
    // Clearing the hour blanks the whole of lesson 1. Lesson 2 keeps the start of 9:25 it was
    // given earlier, and with it its own end.
    QTest::newRow("lesson 1's hour cleared")
        << "1.1=8 1.2=30 1.5=45 1.6=10 2.5=45 1.1=_" << "2.1=9 2.2=25 2.3=10 2.4=10 2.5=45";
}

void TestBellEditor::boxesRecalculate()
{
    QFETCH(QString, choices);
    QFETCH(QString, shown);
    Fixture f;
    // A newly added scheme has a blank grid, so what is shown afterwards comes from the picks
    // alone.
    f.add(QStringLiteral("Новая"));
    f.choose(choices);
    QCOMPARE(f.shown(), shown);
}

void TestBellEditor::weekdaysKeepEditsUntilAnotherScheme()
{
    Fixture f;
    const QByteArray file = f.bytesOf(QStringLiteral("Первая"));
    QCOMPARE(f.dayCaption(1)->text(), QStringLiteral("пн"));
    QCOMPARE(f.dayCaption(7)->text(), QStringLiteral("вс"));
    f.choose(QStringLiteral("2.5=40"));
    // 8:55 plus 40 is 9:35, so the end follows the new length before anything is saved.
    QCOMPARE(f.box(2, 4)->currentText(), QStringLiteral("35"));

    // Not saved when asked, the edits stay in the working copy.
    QCOMPARE(f.askedDuring(false, [&] { QTest::mouseClick(f.dayButton(5), Qt::LeftButton); }).size(), 1);
    // "Нет" refuses the save but not the move: the other weekday is shown all the same.
    QCOMPARE(f.checkedDay(), 5);
    QCOMPARE(f.shown(), kFirstFriday);
    // No timer is running here to answer a question, as going back to Monday is expected to ask
    // nothing.
    QTest::mouseClick(f.dayButton(1), Qt::LeftButton);
    QCOMPARE(f.shown(), QString(kFirstMonday).replace(QStringLiteral("2.4=40 2.5=45"), QStringLiteral("2.4=35 2.5=40")));
    // The edits came back from memory. The file has not changed since before the first pick.
    QCOMPARE(f.bytesOf(QStringLiteral("Первая")), file);

    // Another scheme selected and the edits not saved: they are gone.
    QCOMPARE(f.askedDuring(false, [&] { f.clickRow(1); }).size(), 1);
    // Coming back reads "Первая" from its file again, so the refused 40 minutes are gone and the
    // stored 45 are shown.
    f.clickRow(0);
    QCOMPARE(f.shown(), kFirstMonday);
}

void TestBellEditor::unsavedEditsAreOffered_data()
{
    QTest::addColumn<QString>("leave");
    QTest::addColumn<bool>("save");
    // Three ways of leaving, each answered both ways, make six rows.
    for (const char *leave : {"another scheme", "another weekday", "window closed"})
        for (const bool save : {true, false})
            QTest::addRow("%s, %s", leave, save ? "saved" : "not saved") << QString::fromLatin1(leave) << save;
}

void TestBellEditor::unsavedEditsAreOffered()
{
    QFETCH(QString, leave);
    QFETCH(bool, save);
    Fixture f;
    const QByteArray before = f.bytesOf(QStringLiteral("Первая"));
    // One edit on Monday is enough: lesson 2 becomes five minutes shorter.
    f.choose(QStringLiteral("2.5=40"));

    const QStringList questions = f.askedDuring(save, [&] {
        if (leave == QLatin1String("another scheme"))
            f.clickRow(1);
        else if (leave == QLatin1String("another weekday"))
            QTest::mouseClick(f.dayButton(5), Qt::LeftButton);
        else
            f.settings().close();
    });

    // Exactly one question, whichever way the user leaves, and it names the scheme being left.
    QCOMPARE(questions, QStringList{QStringLiteral("Изменения в расписании «Первая» не сохранены. Сохранить их?")});
    // The edit changes lesson 2 on Monday from 45 to 40 minutes. Friday is written back unchanged,
    // since a save covers all weekdays.
    const QByteArray edited = crlfBytes(schemeLines({{1, {{8, 0, 45, 10}, {8, 55, 40, 0}}},
                                                     {5, {{9, 0, 40, 5}, {9, 45, 40, 10}, {10, 35, 40, 0}}}}));
    QCOMPARE(f.bytesOf(QStringLiteral("Первая")), save ? edited : before);
    if (leave == QLatin1String("another scheme"))
        QCOMPARE(f.shown(), kSecondMonday);
    // The window closes after either answer; the question only decides about the file.
    if (leave == QLatin1String("window closed"))
        QVERIFY(!f.settings().isVisible());
}

void TestBellEditor::copiesWeekdayThroughMenu()
{
    Fixture f;
    QCOMPARE(f.find<PictureButton>("copyDayButton")->toolTip(), QStringLiteral("Копировать расписание за ..."));
    QStringList entries;
    for (const QAction *entry : f.find<QMenu>("copyDayMenu")->actions())
        entries << entry->text();
    QCOMPARE(entries, (QStringList{QStringLiteral("понедельник"), QStringLiteral("вторник"), QStringLiteral("среда"),
                                   QStringLiteral("четверг"), QStringLiteral("пятница"), QStringLiteral("суббота"),
                                   QStringLiteral("воскресенье")}));
    // The button is clicked once to see that it opens the menu. The entries are triggered directly
    // afterwards, so the menu is closed first.
    QTest::mouseClick(f.find<PictureButton>("copyDayButton"), Qt::LeftButton);
    QVERIFY(f.find<QMenu>("copyDayMenu")->isVisible());
    f.find<QMenu>("copyDayMenu")->close();

    const QByteArray file = f.bytesOf(QStringLiteral("Первая"));
    f.find<QAction>("copyFromDay5")->trigger(); // "пятница" into the shown Monday
    QCOMPARE(f.checkedDay(), 1);
    QCOMPARE(f.shown(), kFirstFriday);
    // A copied day counts as an unsaved edit, so leaving it asks like any other edit.
    QCOMPARE(f.askedDuring(false, [&] { QTest::mouseClick(f.dayButton(2), Qt::LeftButton); }).size(), 1);
    // Tuesday is still empty, so the copy went into the shown Monday and nowhere else.
    QCOMPARE(f.shown(), QString());
    QTest::mouseClick(f.dayButton(1), Qt::LeftButton);
    QCOMPARE(f.shown(), kFirstFriday);
    // Copying works on the working copy only, and the file waits for a save.
    QCOMPARE(f.bytesOf(QStringLiteral("Первая")), file);

    // A copied empty day empties the shown one.
    f.find<QAction>("copyFromDay7")->trigger();
    QCOMPARE(f.shown(), QString());
}

void TestBellEditor::savesWholeSchemeAndReloadsClock()
{
    Fixture f;
    f.add(QStringLiteral("Новая"));
    f.choose(QStringLiteral("1.1=8 1.2=30 1.5=45 1.6=10 2.5=45"));
    // Monday's edits are refused here but stay in the working copy. The save below is made from
    // Tuesday and must still write them.
    QCOMPARE(f.askedDuring(false, [&] { QTest::mouseClick(f.dayButton(2), Qt::LeftButton); }).size(), 1);
    f.choose(QStringLiteral("1.1=9 1.2=00")); // no length: Tuesday is saved empty
    f.program.clockStatus.stop();
    QTest::mouseClick(f.find<QPushButton>("saveButton"), Qt::LeftButton);

    QCOMPARE(f.message(), QStringLiteral("Данные сохранены"));
    // One weekday without a lesson on a lesson's line: six fields of one space each.
    const QString emptyDay = QStringLiteral(" : : : : : :");
    // On the line of the tenth lesson the sixth field, the break, is written empty and not as a
    // space.
    const QString emptyLastLesson = QStringLiteral(" : : : : ::");
    // Each line is one lesson across the week. Monday takes the first six fields, start, end,
    // length and break, and six empty weekdays follow. Lesson 2 is the last of the day, so its
    // break is blank.
    QStringList lines{QStringLiteral("8:30:9:15:45:10:") + emptyDay.repeated(6),
                      QStringLiteral("9:25:10:10:45: :") + emptyDay.repeated(6)};
    // Lessons 3 to 9 are blank on all seven days. The tenth line is added separately because of
    // its different break field.
    while (lines.size() < 9)
        lines << emptyDay.repeated(7);
    lines << emptyLastLesson.repeated(7);
    QCOMPARE(f.bytesOf(QStringLiteral("Новая")), crlfBytes(lines));
    // The saved scheme stays in the editor; the clock goes on with the first of the list.
    QCOMPARE(f.list()->currentItem()->text(), QStringLiteral("Новая"));
    QCOMPARE(f.checkedDay(), 2);
    QCOMPARE(f.shown(), QString()); // re-read: Tuesday was saved empty
    QCOMPARE(f.program.bellClock->currentScheme(), 1);
    QCOMPARE(f.program.bellClock->bellTimes().start(1, 1), QStringLiteral("8:00"));
    QVERIFY(f.program.bellClock->tickTimer()->isActive());
    // The clock's own times are the same before and after this save, so this flag is what shows
    // that the save loaded them again.
    QCOMPARE(f.program.bellClock->tickFlags().schemeJustLoaded, true);

    // Saved on the first scheme, the clock takes the new times at once.
    f.program.messageWindow().close();
    // The earlier message was closed, so the text checked below comes from the second save. The
    // editor is still on Tuesday, hence the click on Monday before the pick.
    f.clickRow(0);
    QTest::mouseClick(f.dayButton(1), Qt::LeftButton);
    f.choose(QStringLiteral("1.2=30"));
    QTest::mouseClick(f.find<QPushButton>("saveButton"), Qt::LeftButton);
    QCOMPARE(f.message(), QStringLiteral("Данные сохранены"));
    // Moving the start from 8:00 to 8:30 carries the rest along: the end becomes 9:15, and after
    // the break of 10 lesson 2 starts at 9:25. Friday still starts at 9:00.
    QCOMPARE(f.program.bellClock->bellTimes().start(1, 1), QStringLiteral("8:30"));
    QCOMPARE(f.program.bellClock->bellTimes().end(1, 1), QStringLiteral("9:15"));
    QCOMPARE(f.program.bellClock->bellTimes().start(2, 1), QStringLiteral("9:25"));
    QCOMPARE(f.program.bellClock->bellTimes().start(1, 5), QStringLiteral("9:00"));
}

namespace {

// Schemes as other programs and people write them: any minute, lessons of any length, fields
// without a break, text after the last field, lessons past the tenth.
QByteArray generatedScheme(quint32 seed)
{
    // The generator is seeded, so a row that fails gives the same bytes when it is run again.
    QRandomGenerator random(seed);
    QStringList lines;
    // Gives 10, 11 or 12 lines, so some of the files have lessons the grid cannot show.
    const int lineCount = 10 + int(random.bounded(3));
    for (int i = 0; i < lineCount; ++i) {
        QString line;
        for (int d = 1; d <= 7; ++d) {
            // A weekday without a lesson is six empty fields about one time in four and six single
            // spaces otherwise. A save has to keep whichever the file used.
            QStringList items(6, random.bounded(4) == 0 ? QString() : QStringLiteral(" "));
            // About two weekdays in three get a lesson. The others keep the blank fields made
            // above.
            if (random.bounded(3) != 0) {
                // The start is at most 22:59, since the upper bound is not included.
                const int start = int(random.bounded(23 * 60));
                // The lesson lasts 1 to 90 minutes and ends by 23:59. For the latest start, minute
                // 1379, the bound is 60, so bounded() never gets zero here.
                const int end = start + 1 + int(random.bounded(std::min(90, 24 * 60 - 1 - start)));
                items = {QString::number(start / 60), twoDigits(start % 60), QString::number(end / 60),
                         twoDigits(end % 60), QString::number(end - start), QString::number(random.bounded(30))};
            }
            line += items.join(QLatin1Char(':')) + QLatin1Char(':');
        }
        // About one line in five carries text behind its last field, which a save must also keep.
        if (random.bounded(5) == 0)
            line += QStringLiteral("после полей");
        lines << line;
    }
    return crlfBytes(lines);
}

} // namespace

void TestBellEditor::saveWithoutEditsKeepsTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The files are read from the source tree, so the rows grow with the samples kept there and no
    // list of names has to be maintained.
    const QString source = QStringLiteral(UROKOMER_SOURCE_DIR "/");
    const QStringList folders{QStringLiteral("resources/demo/local"), QStringLiteral("tools/server-sample/zvonok"),
                              QStringLiteral("tests/fuzz/corpus/scheme_file")};
    const QStringList notSchemes{QStringLiteral("spisok.ini"), QStringLiteral("calendar.ini")};
    for (const QString &folder : folders) {
        const QFileInfoList files = QDir(source + folder).entryInfoList(QDir::Files, QDir::Name);
        // An emptied or renamed folder fails here. Without this check it would just add no rows
        // and the test would pass having compared nothing.
        QVERIFY(!files.isEmpty());
        for (const QFileInfo &file : files) {
            if (notSchemes.contains(file.fileName()))
                continue;
            QFile in(file.filePath());
            QVERIFY(in.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(folder + QLatin1Char('/') + file.fileName())) << in.readAll();
        }
    }
    for (quint32 seed = 1; seed <= 12; ++seed)
        QTest::addRow("generated %u", seed) << generatedScheme(seed);
}

// Whatever the file holds, showing each of its weekdays and saving without an edit writes the
// file as it was.
void TestBellEditor::saveWithoutEditsKeepsTheFile()
{
    QFETCH(QByteArray, bytes);
    Fixture f;
    // The file is replaced while the editor is still on "Первая", so the click on row 1 below is
    // what reads the new bytes.
    f.folder.writeFile(QStringLiteral("local/Вторая.ini"), bytes);

    // Should a question come up, it is answered "Нет" and lands in the list, so the comparison
    // with an empty list fails.
    const QStringList questions = f.askedDuring(false, [&] {
        f.clickRow(1);
        for (int day = 1; day <= 7; ++day)
            QTest::mouseClick(f.dayButton(day), Qt::LeftButton);
        f.clickSave();
    });

    QCOMPARE(questions, QStringList());
    QCOMPARE(f.message(), QStringLiteral("Данные сохранены"));
    // This also holds for files with lessons past the tenth or text after the fields, which the
    // grid does not show: without an edit they are neither dropped nor asked about.
    QCOMPARE(f.bytesOf(QStringLiteral("Вторая")), bytes);
}

void TestBellEditor::showsAndKeepsEveryTime_data()
{
    // A vector of lessons can be a column because its type is declared to Qt's meta type system at
    // the top.
    QTest::addColumn<std::vector<Lesson>>("monday");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<std::vector<Lesson>>("saved");

    // Minutes that are not multiples of five: 8:32 plus 45 is 9:17, plus 10 is 9:27, plus 45 is
    // 10:12. Shortening lesson 2 leaves lesson 1 alone.
    QTest::newRow("minute 32") << std::vector<Lesson>{{8, 32, 45, 10}, {9, 27, 45, 0}}
        << QStringLiteral("1.1=8 1.2=32 1.3=9 1.4=17 1.5=45 1.6=10 2.1=9 2.2=27 2.3=10 2.4=12 2.5=45")
        << QStringLiteral("2.5=40") << std::vector<Lesson>{{8, 32, 45, 10}, {9, 27, 40, 0}};
    // The smallest lengths: 13:01 to 13:02, a break of one minute, then 13:03 to 13:04. A break of
    // 2 moves lesson 2 to 13:04 and keeps its length.
    QTest::newRow("one-minute lessons") << std::vector<Lesson>{{13, 1, 1, 1}, {13, 3, 1, 0}}
        << QStringLiteral("1.1=13 1.2=01 1.3=13 1.4=02 1.5=1 1.6=1 2.1=13 2.2=03 2.3=13 2.4=04 2.5=1")
        << QStringLiteral("1.6=2") << std::vector<Lesson>{{13, 1, 1, 2}, {13, 4, 1, 0}};
    // 23:02 plus 57 ends at 23:59, the last minute of the day, which still has to be shown and
    // accepted.
    QTest::newRow("a lesson at 23:59") << std::vector<Lesson>{{23, 2, 57, 0}}
        << QStringLiteral("1.1=23 1.2=02 1.3=23 1.4=59 1.5=57")
        << QStringLiteral("1.5=50") << std::vector<Lesson>{{23, 2, 50, 0}};
}

// A scheme is shown with the times its file holds, and a save of one edit changes only what
// follows from it.
void TestBellEditor::showsAndKeepsEveryTime()
{
    QFETCH(std::vector<Lesson>, monday);
    QFETCH(QString, shown);
    QFETCH(QString, edit);
    QFETCH(std::vector<Lesson>, saved);
    Fixture f;
    // A day that is never opened in this test. It must come through a save of Monday's edit with
    // its odd start and its one minute intact.
    const std::vector<Lesson> friday{{7, 32, 1, 0}};
    f.folder.writeFile(QStringLiteral("local/Вторая.ini"), crlfBytes(schemeLines({{1, monday}, {5, friday}})));

    f.clickRow(1);
    QCOMPARE(f.shown(), shown);
    f.choose(edit);
    f.clickSave();

    QCOMPARE(f.message(), QStringLiteral("Данные сохранены"));
    QCOMPARE(f.bytesOf(QStringLiteral("Вторая")), crlfBytes(schemeLines({{1, saved}, {5, friday}})));
}

void TestBellEditor::lessonsPastTenAreDroppedOnlyWhenAgreed_data()
{
    QTest::addColumn<bool>("agreed");
    QTest::newRow("dropped") << true;
    QTest::newRow("kept") << false;
}

// Lessons 11 and 12 of a file are dropped by a save only after the user agreed to it.
void TestBellEditor::lessonsPastTenAreDroppedOnlyWhenAgreed()
{
    QFETCH(bool, agreed);
    Fixture f;
    // Monday has a lesson from 12:00 to 12:45 with a break of 10, and the other six weekdays are
    // blank. Added twice after the ten usual lines, it becomes lessons 11 and 12.
    const QString pastTen = QStringLiteral("12:00:12:45:45:10:") + QStringLiteral(" : : : : : :").repeated(6);
    const QByteArray twelve = crlfBytes(schemeLines({{1, {{11, 0, 45, 10}}}}) << pastTen << pastTen);
    f.folder.writeFile(QStringLiteral("local/Вторая.ini"), twelve);
    f.clickRow(1);
    // The edit is needed. A save without one writes the file back as it was and asks nothing.
    f.choose(QStringLiteral("1.5=40"));

    const QStringList questions = f.askedDuring(agreed, [&] { f.clickSave(); });

    QCOMPARE(questions, QStringList{QStringLiteral(
        "В файле расписания «Вторая» есть уроки после десятого (11, 12). Редактор показывает только десять "
        "уроков: при сохранении они будут удалены. Сохранить?")});
    QCOMPARE(f.message(), agreed ? QStringLiteral("Данные сохранены") : QString());
    // When agreed, ten lines remain, with the new length of 40. The break of 10 is written as
    // none, since no lesson follows it. When refused, all twelve lines stay, and so does the old
    // length.
    QCOMPARE(f.bytesOf(QStringLiteral("Вторая")), agreed ? crlfBytes(schemeLines({{1, {{11, 0, 40, 0}}}})) : twelve);
}

void TestBellEditor::lessonPastMidnightIsRefused_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("savedMonday");   // lesson 1 on Monday in the file after a save
    // Lesson 1 would run from 23:00 to 23:45 and lesson 2 from 23:55 for 45 minutes, to 24:40. The
    // pick is refused because of the lesson after it, and Monday stays as it was.
    QTest::newRow("the next lesson would end after midnight") << 0 << QString() << QStringLiteral("1.1=23")
                                                            << kFirstMonday << QStringLiteral("8:00:8:45:45:10");
    // The state after the allowed first pick: 11:00 becomes 23:00, lesson 1 ends at 23:45, and the
    // break of 10 puts the start of lesson 2 at 23:55, still before midnight.
    const QString late = QStringLiteral("1.1=23 1.2=00 1.3=23 1.4=45 1.5=45 1.6=10 2.1=23 2.2=55");
    // Lesson 2 has no length: the save ends the day with lesson 1.
    const QString lateSaved = QStringLiteral("23:00:23:45:45: ");
    // Starting at 23:30, the 45 minutes would end at 24:15.
    QTest::newRow("the lesson would end after midnight") << 1 << QStringLiteral("1.1=23") << QStringLiteral("1.2=30")
                                                         << late << lateSaved;
    // 23:45 plus a break of 20 would start lesson 2 at 24:05.
    QTest::newRow("the next lesson would start after midnight") << 1 << QStringLiteral("1.1=23")
                                                                << QStringLiteral("1.6=20") << late << lateSaved;
}

void TestBellEditor::lessonPastMidnightIsRefused()
{
    QFETCH(int, row);
    QFETCH(QString, before);
    QFETCH(QString, refused);
    QFETCH(QString, shown);
    QFETCH(QString, savedMonday);
    Fixture f;
    const QString name = row == 0 ? QStringLiteral("Первая") : QStringLiteral("Вторая");
    f.clickRow(row);
    f.choose(before);
    // Any message from the first picks is put away, so the one checked below belongs to the
    // refused pick.
    f.program.messageWindow().hide();
    f.choose(refused);

    QCOMPARE(f.shown(), shown);
    QCOMPARE(f.message(), QStringLiteral("Урок не может закончиться после полуночи: с этим выбором урок закончился бы "
                                         "или следующий начался бы позже 24:00. Выбор отменён."));
    // What is saved is the grid as shown, without the refused choice.
    f.clickSave();
    const QStringList saved = readTextLines(f.schemeFile(name), kCodepage).value_or(QStringList());
    // The first line is lesson 1 and its first six fields are Monday.
    QCOMPARE(saved.value(0).section(QLatin1Char(':'), 0, 5), savedMonday);
}

void TestBellEditor::failedWriteIsReportedAndKeepsOldFile_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("blocked");  // made a directory, so the file cannot be written
    QTest::addColumn<bool>("listed");      // the new name reached the list file
    QTest::newRow("save") << "save" << "Вторая.ini" << false;
    // A failure at the list file stops the whole addition, so no scheme file is made either.
    QTest::newRow("add: the list file") << "add" << "spisok.ini" << false;
    // Adding writes the list file first and the scheme file second, so here the new name is
    // already in the list when the failure comes.
    QTest::newRow("add: the scheme file") << "add" << "Новая.ini" << true;
}

void TestBellEditor::failedWriteIsReportedAndKeepsOldFile()
{
    QFETCH(QString, action);
    QFETCH(QString, blocked);
    QFETCH(bool, listed);
    Fixture f;
    f.clickRow(1);
    const QString path = f.folder.file(QStringLiteral("local/") + blocked);
    const QStringList listBefore = f.listFile();
    // A directory cannot be made where a file of that name stands, so the file goes first. For
    // "Новая.ini" there is none, and the call changes nothing.
    QFile::remove(path);
    QVERIFY(QDir().mkpath(path));
    // A copy taken before the action, to show later that a failed write did not disturb the times
    // the clock rings by.
    const BellTimes bellTimes = f.program.bellClock->bellTimes();

    if (action == QLatin1String("save")) {
        f.choose(QStringLiteral("1.5=40"));
        QTest::mouseClick(f.find<QPushButton>("saveButton"), Qt::LeftButton);
        QCOMPARE(f.listed(), (QStringList{QStringLiteral("Первая"), QStringLiteral("Вторая")}));
        // The end minute follows the refused save's pick: 11:00 plus 40 is 11:40. The user can try
        // again without entering it anew.
        QCOMPARE(f.box(1, 4)->currentText(), QStringLiteral("40")); // the edit stays in the grid
    } else {
        f.add(QStringLiteral("Новая"));
        QCOMPARE(f.listed().last(), QStringLiteral("Новая")); // what was done stays done
        // After a failed addition the name stays in the field, whereas a successful one empties
        // it.
        QCOMPARE(f.find<QLineEdit>("schemeNameField")->text(), QStringLiteral("Новая"));
        if (listed)
            QCOMPARE(f.listFile(), listBefore + QStringList{QStringLiteral("Новая")});
    }
    const QStringList reports = takeErrorReports();
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().contains(blocked), qPrintable(reports.first()));
    // The directory was not replaced by a file, so the obstacle was still there when the write was
    // tried.
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(f.message(), QString());
    QCOMPARE(f.program.bellClock->bellTimes().entry, bellTimes.entry);
    QVERIFY(f.program.bellClock->tickTimer()->isActive());
    if (action == QLatin1String("add") && !listed)
        QVERIFY(!QFileInfo::exists(f.schemeFile(QStringLiteral("Новая"))));
}

void TestBellEditor::saveInReadOnlyFolderKeepsOldFile()
{
    Fixture f;
    f.clickRow(1);
    const QString file = f.schemeFile(QStringLiteral("Вторая"));
    const auto bytes = [&file] {
        QFile in(file);
        // A file that cannot be opened gives no bytes. The check for content below keeps two such
        // failures from comparing as equal.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    QVERIFY(!before.isEmpty());
    // An immutable folder refuses new files even to root, as a read-only disk does.
    const QString local = f.folder.file(QStringLiteral("local"));
    // The command fails where the flag is unknown or not permitted, and the test is skipped, not
    // failed.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), local}) != 0)
        QSKIP("chattr +i is not available on this file system");
    // Takes the flag off again however the test ends. It is declared after the fixture and so runs
    // before the fixture's folder is removed, which the flag would prevent.
    const auto undo = qScopeGuard([&] { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), local}); });

    f.choose(QStringLiteral("1.5=40"));
    QTest::mouseClick(f.find<QPushButton>("saveButton"), Qt::LeftButton);
    QCOMPARE(takeErrorReports().size(), 1);
    // The old scheme is still whole, so the failed save did not begin by emptying or removing it.
    QCOMPARE(bytes(), before);
    QCOMPARE(f.message(), QString()); // no "Данные сохранены"
    QVERIFY(f.program.bellClock->tickTimer()->isActive());
}

void TestBellEditor::fullDiskKeepsSchemesAndListWhole_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("save a scheme") << "save";
    QTest::newRow("add a scheme") << "add";
}

// On a real full disk a save writes nothing and says so; "Данные сохранены" is not shown.
void TestBellEditor::fullDiskKeepsSchemesAndListWhole()
{
    QFETCH(QString, action);
    // Declared before the fixture, so the program and its folder are gone before the disk is.
    FullDisk disk;
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    // The program folder is made on the small disk while there is still room. The disk is filled
    // only after the scheme is selected.
    Fixture f({QStringLiteral("Первая"), QStringLiteral("Вторая")}, disk.path());
    // Reports from the start are dropped, so the single one counted below comes from the save or
    // the addition.
    takeErrorReports();
    const QMap<QString, QByteArray> before{{QStringLiteral("spisok"), f.folder.readFile(QStringLiteral("local/spisok.ini"))},
                                           {QStringLiteral("Вторая"), f.bytesOf(QStringLiteral("Вторая"))}};
    f.clickRow(1);
    QVERIFY(disk.fill());
    if (action == QLatin1String("save")) {
        f.choose(QStringLiteral("1.5=40"));
        QTest::mouseClick(f.find<QPushButton>("saveButton"), Qt::LeftButton);
    } else {
        f.add(QStringLiteral("Новая"));
    }
    const QStringList reports = takeErrorReports();
    QCOMPARE(reports.size(), 1);
    // The report has to name a file in the local folder, so the user learns what was not written.
    QVERIFY2(reports.first().contains(QStringLiteral("local/")), qPrintable(reports.first()));
    QCOMPARE(f.message(), QString());
    QCOMPARE(f.folder.readFile(QStringLiteral("local/spisok.ini")), before.value(QStringLiteral("spisok")));
    QCOMPARE(f.bytesOf(QStringLiteral("Вторая")), before.value(QStringLiteral("Вторая")));
    // An addition must not leave an empty or partly written scheme file behind.
    QVERIFY(!QFileInfo::exists(f.schemeFile(QStringLiteral("Новая"))));
    // Gives the space back before the program and its folder are taken down.
    disk.makeRoom();
}

// The names in the list would come back as replacement characters, orphaning the schemes.
void TestBellEditor::unknownCodepageWritesNoSchemeFiles()
{
    // Built without the fixture, because the settings file naming the unknown codepage has to be
    // in place before the program starts.
    TestProgramFolder folder;
    folder.writeFile(QStringLiteral("urokomer.ini"), "[database]\npassword=\"k7#Rwp2Lm_q\"\n[text]\ncodepage=windows-9999\n");
    // The list and the scheme are written in windows-1251, so their Cyrillic names really are
    // unreadable to a program that cannot use that codepage.
    folder.writeFile(QStringLiteral("local/spisok.ini"), crlfBytes(kListHeader + QStringList{QStringLiteral("Первая")}));
    folder.writeFile(QStringLiteral("local/Первая.ini"), crlfBytes(firstScheme()));
    const QByteArray list = folder.readFile(QStringLiteral("local/spisok.ini"));
    Program program(folder.path());
    program.onEnd = [] {};
    program.start();
    QStringList reports = takeErrorReports();
    // Told at start (beside the scheme that the list, read as UTF-8, seems to name).
    QCOMPARE(reports.filter(QStringLiteral("\"windows-9999\"")).size(), 1);

    // The window still opens in its full form. The refusal comes when something is to be written,
    // not before.
    openSettingsWindow(program, true);
    control<QLineEdit>(program.settingsWindow(), "schemeNameField")->setText(QStringLiteral("Вторая"));
    QTest::mouseClick(control<PictureButton>(program.settingsWindow(), "addSchemeButton"), Qt::LeftButton);
    reports = takeErrorReports();
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().contains(QStringLiteral("\"windows-9999\"")), qPrintable(reports.first()));
    // The list keeps its original bytes, and its name can be read again once the setting is right.
    QCOMPARE(folder.readFile(QStringLiteral("local/spisok.ini")), list);
    QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("local/Вторая.ini"))));
}

void TestBellEditor::schemeWithoutReadableFileHasNoBells_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("file removed") << "removed";
    QTest::newRow("a folder in its place") << "folder";
    QTest::newRow("over 1 MB") << "large";
}

// The arrow, the editor's selection and the clock all meet the same missing file: the clock
// has no bells (not the times of the scheme before), the grid is empty, one message names it.
void TestBellEditor::schemeWithoutReadableFileHasNoBells()
{
    QFETCH(QString, fault);
    Fixture f;
    takeErrorReports();
    const QString path = f.schemeFile(QStringLiteral("Вторая"));
    // The program started on "Первая", so damage done to this file now is first met when the clock
    // or the editor turns to the second scheme.
    QVERIFY(QFile::remove(path));
    if (fault == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    // One byte over the limit, the smallest file that counts as too large.
    if (fault == QLatin1String("large"))
        f.folder.writeFile(QStringLiteral("local/Вторая.ini"), QByteArray(kMaxTextFileBytes + 1, ':'));
    QCOMPARE(f.program.bellClock->bellTimes().start(1, 1), QStringLiteral("8:00")); // on "Первая"

    clickArrow(*f.program.clockWidget, true);
    QCOMPARE(f.program.bellClock->currentScheme(), 2);
    // A default BellTimes has no entries, so being equal to it means that none of the times of
    // "Первая" were carried over.
    QVERIFY(f.program.bellClock->bellTimes().entry == BellTimes().entry);
    f.clickRow(1);
    QCOMPARE(f.shown(), QString());
    // The third meeting with the same file, after the arrow and the click on the list. The count
    // below shows that the three together gave one report.
    f.program.bellClock->tick();
    QVERIFY(clockText(*f.program.clockWidget).startsWith(QStringLiteral("Вторая")));
    const QStringList reports = takeErrorReports();
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().contains(path), qPrintable(reports.first()));

    // Back on a readable scheme the clock has its times again.
    clickArrow(*f.program.clockWidget, false);
    QCOMPARE(f.program.bellClock->bellTimes().start(1, 1), QStringLiteral("8:00"));
}

void TestBellEditor::fileWithoutBellsIsTold_data()
{
    QTest::addColumn<QString>("file"); // in the local folder
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    const QString noBells = QStringLiteral("нет ни одного звонка");
    const QString noSchemes = QStringLiteral("нет ни одного расписания");
    QByteArray noise;
    // A fixed formula, not a random generator, gives the same bytes in every run. The largest
    // product is about 243 million, which fits an int.
    for (int i = 0; i < 30 * 1024; ++i)
        noise += char((i * 7919 + i / 13) % 256);
    QTest::newRow("scheme of random bytes") << "Первая.ini" << noise << noBells;
    QTest::newRow("empty scheme file") << "Первая.ini" << QByteArray() << noBells;
    // The same content that adding a new scheme writes: ten lessons, blank on all weekdays.
    QTest::newRow("the empty scheme") << "Первая.ini" << crlfBytes(QStringList(10, QStringLiteral(" :").repeated(42)))
                                      << noBells;
    QTest::newRow("empty list file") << "spisok.ini" << QByteArray() << noSchemes;
    // The list ends inside its header, so it has no name at all.
    QTest::newRow("list file cut off") << "spisok.ini" << crlfBytes(kListHeader.mid(0, 3)) << noSchemes;
}

// A file that reads but rings nothing is no day off: "Обновить" meets it, one message names it
// and the log has a line; meeting it again says nothing more.
void TestBellEditor::fileWithoutBellsIsTold()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    Fixture f;
    takeErrorReports();
    f.folder.writeFile(QStringLiteral("local/") + file, bytes);
    const QString path = f.folder.file(QStringLiteral("local/") + file);
    // The file name is escaped because its dot would otherwise match any character. The log line
    // has the same ending for a list file and a scheme, although the reports shown to the user
    // differ.
    const QRegularExpression logLine(QStringLiteral("^в файле .*") + QRegularExpression::escape(file)
                                     + QStringLiteral(" нет ни одного звонка$"));
    // Announced before the action that logs it. The test also fails if the line does not come, so
    // this both allows the warning and demands it.
    QTest::ignoreMessage(QtWarningMsg, logLine);
    chooseTrayEntry(*f.program.clockWidget, "refreshEntry");
    const QStringList reports = takeErrorReports();
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().contains(path) && reports.first().contains(says), qPrintable(reports.first()));
    // Nothing rings today: without a list the clock stands still, a scheme has no next bell.
    if (file == QLatin1String("spisok.ini"))
        QVERIFY(!f.program.bellClock->tickTimer()->isActive());
    else
        QVERIFY(!nextBell(f.program.bellClock->bellTimes(), 1, 0));

    // The log line is expected on the second refresh as well. Only the report to the user is not
    // repeated.
    QTest::ignoreMessage(QtWarningMsg, logLine);
    chooseTrayEntry(*f.program.clockWidget, "refreshEntry");
    QCOMPARE(takeErrorReports(), QStringList());
}

void TestBellEditor::clockStaysOnItsSchemeAfterAReload_data()
{
    QTest::addColumn<QString>("reload");
    QTest::addColumn<bool>("gone"); // the scheme is gone from the list file before the reload
    QTest::newRow("Обновить") << "refresh" << false;
    QTest::newRow("closing the settings window") << "close" << false;
    // Covers two reloads in one row: saving "Первая" while the clock is on "Вторая", and then
    // closing the window.
    QTest::newRow("Сохранить of another scheme, then closing") << "save" << false;
    QTest::newRow("Обновить, the scheme gone") << "refresh" << true;
}

// "Вторая" chosen with the arrow: a reload keeps the clock on it while the list has it.
void TestBellEditor::clockStaysOnItsSchemeAfterAReload()
{
    QFETCH(QString, reload);
    QFETCH(bool, gone);
    // The third scheme matters for the row where "Вторая" disappears: it moves up to position 2,
    // so a clock that kept only its number would land on the wrong scheme.
    Fixture f({QStringLiteral("Первая"), QStringLiteral("Вторая"), QStringLiteral("Третья")});
    f.settings().close();
    ClockWidget &widget = *f.program.clockWidget;
    clickArrow(widget, true);
    QCOMPARE(f.program.bellClock->currentScheme(), 2);
    if (gone)
        f.folder.writeFile(QStringLiteral("local/spisok.ini"),
                           crlfBytes(kListHeader + QStringList{QStringLiteral("Первая"), QStringLiteral("Третья")}));
    // The checks run in a lambda because the save row needs them twice. The tick before the last
    // one makes the clock draw its text again, and its first line is the scheme's name.
    const auto expectClockOn = [&](const QString &name, int position, const QString &start) {
        QCOMPARE(f.program.bellClock->currentScheme(), position);
        QCOMPARE(f.program.bellClock->bellTimes().start(1, 1), start);
        QVERIFY(f.program.bellClock->tickTimer()->isActive());
        f.program.bellClock->tick();
        QCOMPARE(clockText(widget).section(QStringLiteral("\r\n"), 0, 0), name);
    };

    if (reload == QLatin1String("refresh")) {
        chooseTrayEntry(widget, "refreshEntry");
    } else {
        openSettingsWindow(f.program, true);
        if (reload == QLatin1String("save")) {
            f.clickRow(0);
            f.choose(QStringLiteral("1.2=30"));
            QTest::mouseClick(f.find<QPushButton>("saveButton"), Qt::LeftButton);
            QCOMPARE(f.message(), QStringLiteral("Данные сохранены"));
            f.program.messageWindow().close();
            // The saved edit belongs to "Первая", so the clock's start of 11:00 has to stay as it
            // was.
            expectClockOn(QStringLiteral("Вторая"), 2, QStringLiteral("11:00"));
        }
        // Closing the window reloads the schemes too, so the checks after this cover a second
        // reload in the save row.
        f.settings().close();
    }
    if (gone)
        expectClockOn(QStringLiteral("Первая"), 1, QStringLiteral("8:00"));
    else
        expectClockOn(QStringLiteral("Вторая"), 2, QStringLiteral("11:00"));
}

void TestBellEditor::exportsShownWeekday()
{
    Fixture f;
    QCOMPARE(f.find<PictureButton>("clipboardButton")->toolTip(), QStringLiteral("Копировать в буфер обмена"));
    // A click on the box, not a call, so the setting has to reach the clock on its own.
    QTest::mouseClick(control<QCheckBox>(f.settings(), "lessonZeroBox"), Qt::LeftButton);
    QVERIFY(f.program.bellClock->lessonZero());
    f.choose(QStringLiteral("2.6=5")); // an edit not saved goes along
    // Emptied first, so that what is read back can only have come from the button.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(f.find<PictureButton>("clipboardButton"), Qt::LeftButton);

    // The rows are numbered as the editor's labels: 0..9 with a lesson 0.
    const QString html = QGuiApplication::clipboard()->mimeData()->html();
    // The second argument numbers the rows from 0. The grid is read from the boxes, so the export
    // has to match what is on the screen.
    QCOMPARE(html, bellDayTable(f.grid(), true));
    QVERIFY(html.contains(QStringLiteral("<tr><td>0</td><td>8:00</td><td>8:45</td><td>45</td><td>10</td></tr>")));
    // Row 1 is the second lesson. Its new break of 5 after 9:40 gives the third lesson, in row 2,
    // a start of 9:45.
    QVERIFY(html.contains(QStringLiteral("<tr><td>1</td><td>8:55</td><td>9:40</td><td>45</td><td>5</td></tr>")));
    QVERIFY(html.contains(QStringLiteral("<tr><td>2</td><td>9:45</td><td> </td><td> </td><td> </td></tr>")));
    QVERIFY(html.endsWith(QStringLiteral("<tr><td>9</td><td> </td><td> </td><td> </td><td> </td></tr></table>")));
    // Ten rows numbered from 0 end at 9, so a row 10 would mean one too many or the wrong
    // numbering.
    QVERIFY(!html.contains(QStringLiteral("<tr><td>10</td>")));
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->text().section(QLatin1Char('\n'), 1, 1).section(QLatin1Char('\t'), 0, 0),
             QStringLiteral("0"));
}

void TestBellEditor::bellsButtonShowsWhatTheClockRings_data()
{
    QTest::addColumn<QString>("move");     // what takes the clock elsewhere
    QTest::addColumn<QString>("calendar"); // the calendar file's line, read at a refresh
    QTest::addColumn<QDate>("day");        // the clock's date when the bells button is clicked
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("weekday");
    QTest::addColumn<QString>("shown");
    const QDate monday(2026, 12, 21);
    QTest::newRow("an arrow click") << "arrow" << QString() << monday << "Вторая" << 1 << kSecondMonday;
    // 28 December 2026 is a Monday, so only the scheme changes and the weekday stays 1.
    QTest::newRow("the calendar's scheme for a day") << "midnight" << "28.12.2026:Вторая" << QDate(2026, 12, 28)
                                                     << "Вторая" << 1 << kSecondMonday;
    // 26 December 2026 is a Saturday. The line keeps the scheme and makes the day run as weekday
    // 5, so Friday's button and times are expected.
    QTest::newRow("a Saturday that runs as Friday") << "midnight" << "26.12.2026:=5" << QDate(2026, 12, 26)
                                                    << "Первая" << 5 << kFirstFriday;
}

// The side panel's bells button opens the bell schedules on the scheme and the weekday the
// clock rings today, however it got there, not on what the list showed when last open.
void TestBellEditor::bellsButtonShowsWhatTheClockRings()
{
    QFETCH(QString, move);
    QFETCH(QString, calendar);
    QFETCH(QDate, day);
    QFETCH(QString, scheme);
    QFETCH(int, weekday);
    QFETCH(QString, shown);
    Fixture f;
    QCOMPARE(f.shown(), kFirstMonday); // opened on the Monday of "Первая"
    f.settings().close();
    if (!calendar.isEmpty()) {
        // The calendar is written and refreshed while the clock still shows 21 December, so its
        // line takes effect only when the date moves on.
        f.folder.writeFile(QStringLiteral("local/calendar.ini"), crlfBytes({calendar}));
        chooseTrayEntry(*f.program.clockWidget, "refreshEntry");
    }
    if (move == QLatin1String("arrow"))
        clickArrow(*f.program.clockWidget, true);
    // For the arrow row this is the date already set. For the others it is the jump past midnight,
    // which the following tick notices.
    f.clock->set(QDateTime(day, QTime(8, 0)));
    f.program.bellClock->tick(); // no one touches anything: the clock follows its day
    QCOMPARE(f.program.schemes.nameAt(f.program.bellClock->currentScheme()), scheme);

    clickPanelButton(*f.program.sidePanel, "bellsButton");
    QVERIFY(f.settings().isVisible());
    QCOMPARE(f.list()->currentItem() ? f.list()->currentItem()->text() : QString(), scheme);
    // In a list widget the current item and the selected one are separate states, and the user
    // sees only the selection.
    QVERIFY(f.list()->currentItem()->isSelected());
    QCOMPARE(f.checkedDay(), weekday);
    QCOMPARE(f.shown(), shown);
    // The label names the real day of the date. On the Saturday that runs as Friday it still says
    // Saturday, while the boxes show Friday.
    QCOMPARE(f.find<QLabel>("todayLabel")->text(), QStringLiteral("сегодня ") + weekdayName(day.dayOfWeek()));
}

void TestBellEditor::lessonLabelsFollowZeroLesson()
{
    Fixture f;
    QCheckBox *lessonZeroBox = control<QCheckBox>(f.settings(), "lessonZeroBox");
    QCOMPARE(f.lessonNumber(1)->text(), QStringLiteral("1"));
    // The labels follow the box at once, while the window stays open.
    QTest::mouseClick(lessonZeroBox, Qt::LeftButton);
    QCOMPARE(f.lessonNumber(1)->text(), QStringLiteral("0"));
    // All labels shift by one, so the tenth row reads 9.
    QCOMPARE(f.lessonNumber(10)->text(), QStringLiteral("9"));
    // A screen reader names the rows' boxes by the same numbers.
    QCOMPARE(f.find<QComboBox>("lesson1StartHour")->accessibleName(), QStringLiteral("Урок 0: начало, час."));
    // Switched off, then on again below, to show that the labels go both ways and that the last
    // state is kept when the window closes.
    QTest::mouseClick(lessonZeroBox, Qt::LeftButton);
    QCOMPARE(f.lessonNumber(1)->text(), QStringLiteral("1"));
    QCOMPARE(f.lessonNumber(10)->text(), QStringLiteral("10"));
    QTest::mouseClick(lessonZeroBox, Qt::LeftButton);
    f.settings().close();
    QCOMPARE(f.lessonNumber(1)->text(), QStringLiteral("0"));
}

void TestBellEditor::formsShowTheirControlsTidily_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("group");
    // The full form is larger and puts the schedule panel at y 340, below the other settings. The
    // short form is little more than that panel with a margin of 10.
    QTest::newRow("full") << true << QSize(950, 782) << QRect(10, 340, 930, 432);
    QTest::newRow("bell schedules only") << false << QSize(650, 490) << QRect(10, 10, 630, 470);
}

void TestBellEditor::formsShowTheirControlsTidily()
{
    QFETCH(bool, full);
    QFETCH(QSize, window);
    QFETCH(QRect, group);
    Fixture f;
    // Opened in the other form first, on a Wednesday: the form and the day follow each opening.
    openSettingsWindow(f.program, !full);
    f.settings().close();
    // 23 December 2026 is a Wednesday, so the day button expected after this opening is 3, not the
    // Monday of the earlier ones.
    f.clock->set(QDateTime(QDate(2026, 12, 23), QTime(8, 0)));
    openSettingsWindow(f.program, full);

    QCOMPARE(f.settings().size(), window);
    QCOMPARE(f.group()->geometry(), group);
    // The controls that change a scheme exist in both forms and are shown only in the full one.
    for (const char *editing : {"saveButton", "schemeNameField", "addSchemeButton", "copyDayButton"})
        QCOMPARE(f.find<QWidget>(editing)->isVisible(), full);
    QCOMPARE(control<QCheckBox>(f.settings(), "inTurnBox")->isVisible(), full);
    QVERIFY(f.list()->isVisible());
    QVERIFY(f.find<QGroupBox>("timePanel")->isVisible());
    QVERIFY(f.find<PictureButton>("clipboardButton")->isVisible());
    QCOMPARE(f.checkedDay(), 3);
    QCOMPARE(f.find<QLabel>("todayLabel")->text(), QStringLiteral("сегодня Среда"));
    QVERIFY(f.find<QLabel>("todayLabel")->isVisible());
    QCOMPARE(f.shown(), QString()); // "Первая" has no Wednesday

    // Everything shown lies inside its panel and nothing covers anything else.
    for (const QWidget *panel : {f.group(), f.find<QWidget>("timePanel"), f.find<QWidget>("headerStrip")}) {
        const QStringList faults = untidyChildren(panel);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
    }
    QVERIFY(f.settings().rect().contains(f.group()->geometry()));
    // The height of a box and of the header strip is read from the widgets, since it can differ
    // with style and font. The other numbers are the fixed layout.
    QCOMPARE(f.box(1, 1)->geometry(), QRect(30, f.find<QFrame>("headerStrip")->height() + 20, 50, f.box(1, 1)->height()));
    QCOMPARE(f.box(2, 6)->y(), f.box(1, 6)->y() + f.box(1, 6)->height() + 5);
    // The first column starts at 30 and the sixth at 330, the same place as the seventh weekday
    // button checked below, so both rows reach equally far to the right.
    QCOMPARE(f.box(10, 6)->x(), 330);
    QCOMPARE(f.dayButton(7)->x(), 30 + 6 * 50);
    QCOMPARE(f.dayButton(1)->y(), f.lessonNumber(10)->y() + 30);
}

void TestBellEditor::serverSchemesAreReadOnly()
{
    Fixture f;
    // Changing the source alone is not enough for the window; applyBellSource() makes it take over
    // the new mode.
    f.program.source.setLocal(false);
    f.settings().applyBellSource();
    QCOMPARE(f.program.source.folder(), QStringLiteral("server"));
    // The list as a download leaves it.
    QString error;
    QVERIFY(writeTextLines(f.folder.file(QStringLiteral("server/spisok.ini")), kListHeader + QStringList{QStringLiteral("Первая")},
                           kCodepage, &error));
    QVERIFY(writeTextLines(f.folder.file(QStringLiteral("server/Первая.ini")), firstScheme(), kCodepage, &error));
    // The files were written behind the program's back, so it has to be told to read them. The
    // list then has one scheme and not the two of the local folder, which shows where it was read
    // from.
    f.program.schemeLoader.reload();
    QCOMPARE(f.listed(), QStringList{QStringLiteral("Первая")});

    for (const char *editing : {"schemeNameField", "addSchemeButton", "copyDayButton", "saveButton"})
        QVERIFY(!f.find<QWidget>(editing)->isEnabled());
    // The copy button is hidden as well as disabled, unlike the other editing controls, for which
    // only the disabled state is checked.
    QVERIFY(f.find<PictureButton>("copyDayButton")->isHidden());
    // Without the menu there is no way from the list to move or delete a scheme.
    QCOMPARE(f.list()->contextMenuPolicy(), Qt::NoContextMenu);
    // All sixty boxes are checked, because some are disabled in local mode too and a few samples
    // could pass by chance.
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 6; ++j)
            QVERIFY(!f.box(i, j)->isEnabled());
    // The times can still be looked at, weekday by weekday.
    QVERIFY(f.find<QGroupBox>("timePanel")->isEnabled());
    QCOMPARE(f.shown(), kFirstMonday);
    QTest::mouseClick(f.dayButton(5), Qt::LeftButton);
    QCOMPARE(f.shown(), kFirstFriday);

    // Going back restores the local list of two and all editing controls, with no reload asked for
    // by the test.
    f.program.source.setLocal(true);
    f.settings().applyBellSource();
    QCOMPARE(f.listed(), (QStringList{QStringLiteral("Первая"), QStringLiteral("Вторая")}));
    for (const char *editing : {"schemeNameField", "addSchemeButton", "copyDayButton", "saveButton"})
        QVERIFY(f.find<QWidget>(editing)->isEnabled());
    QVERIFY(f.find<PictureButton>("copyDayButton")->isVisible());
    QCOMPARE(f.list()->contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(f.box(1, 1)->isEnabled());
}

// The tests open widgets, so a QApplication has to exist before this is called. The result is that
// of qExec(), 0 when no test failed.
int runBellEditorTests(int argc, char **argv)
{
    TestBellEditor tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_bell_editor.moc"

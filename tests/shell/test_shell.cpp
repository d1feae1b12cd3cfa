// The program's start: the windows in order, the single-instance rule between real processes,
// the message window and the yes/no overlay.

#include "error_reports.h"
#include "full_disk.h"
#include "program_folder.h"
#include "shell_controls.h"

#include "files/file_listing.h"
#include "platform/instance_guard.h"
#include "platform_ui/platform_choice.h"
#include "settings_ui/settings_window.h"
#include "shell/panel_slide.h"
#include "shell_ui/clock_widget.h"
#include "shell_ui/fitted_label.h"
#include "shell_ui/message_window.h"
#include "shell_ui/program.h"
#include "shell_ui/side_panel.h"
#include "timetable_ui/timetable_window.h"
#include "widgets_ui/picture_button.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>

namespace {

// A program started in a throw-away folder whose end is recorded instead of performed, on a
// desktop with a tray unless told otherwise.
struct StartedProgram {
    // Unscoped, so tests write StartedProgram::WithoutTray; the tray itself is never touched,
    // since the choice only decides what the trayAvailable hook answers.
    enum Desktop { WithTray, WithoutTray };
    // Files a test needs at start cannot be added through this helper, because start() has already
    // run when the constructor returns. Such tests write into a TestProgramFolder first and build
    // a Program on it themselves.
    explicit StartedProgram(TestProgramFolder::Content content = TestProgramFolder::WithTemplate,
                            Desktop desktop = WithTray)
        : folder(content), program(folder.path())
    {
        // Both hooks go in before start(), so anything the start does already meets the recorded
        // end and the pretended tray. They capture `this`, so the object has to stay where it was
        // built.
        program.onEnd = [this] { ++ends; };
        program.trayAvailable = [this] { return tray; };
        // The hook reads `tray` when it is called, not when it is installed, so setting it here is
        // early enough as long as it comes before start().
        tray = desktop == WithTray;
        program.start();
    }
    bool tray = true;
    // Declared before `program` on purpose: the constructor passes folder.path() to it, and
    // members are destroyed in reverse order, so the program is gone before its folder object is.
    TestProgramFolder folder;
    Program program;
    // A count rather than a flag, so that a test comparing it with 1 also notices an end that is
    // reported twice.
    int ends = 0;
};

// Reads the flag the widget carries, not the real stacking on the screen, so the result does not
// depend on the window manager.
bool stayOnTop(const QWidget *w)
{
    return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// What a window paints itself at `point`, without its controls (transparent where it paints
// nothing).
QColor paintedUnderControls(QWidget &window, const QPoint &point)
{
    // The format has an alpha channel, and a new QImage holds undefined pixels. Without the fill
    // below, a spot the window leaves unpainted would give a random colour instead of alpha 0.
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The empty flags matter: render() by default also draws the window background and the child
    // widgets. With neither, the image holds only what the window's own painting puts there.
    window.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image.pixelColor(point);
}

// The mouse moved over a picture button, as the desktop reports it.
void moveMouseOver(PictureButton *button)
{
    // sendEvent delivers at once, without the event loop, so the caller can check the effect on
    // the next line. No mouse button is held in the event, which makes it a hover and not a drag.
    const QPointF inside = QRectF(button->rect()).center();
    QMouseEvent move(QEvent::MouseMove, inside, button->mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
}

// Asks `question` in the settings window's overlay and waits, the program running, until it
// is answered: "Да" or "Нет", "" when no answer came within 10 s.
QString answerTo(SettingsWindow &settings, const QString &question)
{
    // The callback may run before askYesNo returns, as it does when a question is refused with
    // "Нет" at once. qWaitFor tests its condition before it waits, so that case returns
    // immediately; otherwise it runs events until the callback fills `answer`.
    QString answer;
    settings.askYesNo(question, [&answer](bool yes) { answer = yes ? QStringLiteral("Да") : QStringLiteral("Нет"); });
    return QTest::qWaitFor([&answer] { return !answer.isEmpty(); }, 10000) ? answer : QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot named like a test plus
// _data supplies that test's rows, and the test body then runs once for each row with init()
// before it and cleanup() after it.
class TestShell final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listingIsDepthFirstFilesOnly();
    void listingIsInNaturalOrder();
    void naturalOrder_data();
    void naturalOrder();
    void startFillsChoosersAndFolders();
    void startListsTheFoldersWithoutRunningEvents();
    void startWithoutAnyFilesGoesOn();
    void startMakesOnlyTheWindowsItShows();

    void messageEndsProgramOnlyForCode1_data();
    void messageEndsProgramOnlyForCode1();
    void messageStaysInFrontOfOpenWindows();
    void laterMessageReplacesEarlier();

    void yesNoQuestionAnswersAndBlocksTheSettings_data();
    void yesNoQuestionAnswersAndBlocksTheSettings();
    void yesNoQuestionAnswersNoWhenProgramEnds();
    void clicksWhileAQuestionWaitsAreRefused();
    void enterAnswersTheFocusedButton_data();
    void enterAnswersTheFocusedButton();

    void trayMenuOpensWindowsAndEnds();
    void placementWaitsWhileTrayMenuIsOpen_data();
    void placementWaitsWhileTrayMenuIsOpen();
    void widgetIsPlacedEverySecond_data();
    void widgetIsPlacedEverySecond();
    void widgetKeepsItsWidthWithALongText();
    void textIsFittedIntoTheWidget_data();
    void textIsFittedIntoTheWidget();
    void solidBackdropWithoutACompositor_data();
    void solidBackdropWithoutACompositor();
    void panelRightClickOpensTheMenuOnlyWithoutATray_data();
    void panelRightClickOpensTheMenuOnlyWithoutATray();
    void lastWayToTheMenuIsNotHidden_data();
    void lastWayToTheMenuIsNotHidden();
    void settingsFormsAndWidgetVisibility_data();
    void settingsFormsAndWidgetVisibility();

    void panelSlidesOutAndBackInThirteenEvents();
    void panelClickWhileSlidingOutSendsItBack();
    void panelButtonsInLocalMode();

    void platformChoice_data();
    void platformChoice();

    void secondCopyIsRefused();
    void secondCopyLeavesTheRunningCopysLog();
    void lockIsFreeAfterFirstCopyEnds();
    void lockThatCannotBeMadeIsToldAndTheProgramRuns();
    void startTidiesWhatAKillLeft();
};

void TestShell::init()
{
    // Done per row and not once per class, so rows of the same test are set up the same way as
    // separate tests.
    isolateUserFolders();
}

// Error boxes have no parent: one left open would outlive the test and be reported as a leak.
void TestShell::cleanup()
{
    closeErrors();
}

void TestShell::listingIsDepthFirstFilesOnly()
{
    // Covers three cases at once: a file two folders down is found, a dot file is listed like the
    // rest, and the empty folder adds no entry of its own.
    TestProgramFolder folder(TestProgramFolder::Empty);
    folder.writeFile(QStringLiteral("m/a.mp3"), "a");
    folder.writeFile(QStringLiteral("m/sub/deep/b.mp3"), "b");
    folder.writeFile(QStringLiteral("m/.hidden.mp3"), "h");
    QDir().mkpath(folder.file(QStringLiteral("m/empty")));

    QStringList files;
    listFilesDepthFirst(folder.file(QStringLiteral("m")), files);
    // Sorting first makes this a test of which files are found. The order they are listed in has
    // its own test below.
    files.sort();
    QCOMPARE(files, QStringList({folder.file(QStringLiteral("m/.hidden.mp3")), folder.file(QStringLiteral("m/a.mp3")),
                                 folder.file(QStringLiteral("m/sub/deep/b.mp3"))}));

    // A folder that does not exist is not an error for the caller: the list simply stays empty.
    QStringList none;
    listFilesDepthFirst(folder.file(QStringLiteral("missing")), none);
    QVERIFY(none.isEmpty());
}

void TestShell::listingIsInNaturalOrder()
{
    TestProgramFolder folder(TestProgramFolder::Empty);
    // The names are written in a jumbled order. "1/x.mp3" puts a folder among the files, to see
    // that folders take their place by name and are not listed before or after all the files.
    for (const char *name : {"10 Финал.mp3", "2 b.mp3", "01 a.mp3", "B.mp3", "a.mp3", "1/x.mp3"})
        folder.writeFile(QStringLiteral("m/") + QString::fromUtf8(name), "m");
    QStringList files;
    listFilesDepthFirst(folder.file(QStringLiteral("m")), files);
    QStringList names;
    // Cuts off the folder path including its final slash, so "…/m/1/x.mp3" is compared as
    // "1/x.mp3".
    for (const QString &file : files)
        names << file.mid(folder.file(QStringLiteral("m/")).size());
    // The folder "1" comes after "01 a.mp3" because both begin with the number 1 and the one with
    // more leading zeros goes first. 2 comes before 10 by value, and names starting with a digit
    // come before those starting with a letter.
    QCOMPARE(names, (QStringList{"01 a.mp3", "1/x.mp3", "2 b.mp3", "10 Финал.mp3", "a.mp3", "B.mp3"}));
}

void TestShell::naturalOrder_data()
{
    // Each row lists the names in the order they must end up in. The test derives its shuffled
    // input from the row, so a row needs no second list, but it does need at least two names to
    // test anything.
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("numbers") << QStringList{"01", "2", "10"};
    QTest::newRow("number in a name") << QStringList{"track 9", "track 10"};
    // By plain character codes the capital "П" would come before the small "з", so case has to be
    // set aside. "Урок 2" before "урок 10" shows that the number counts for more than the
    // difference in case.
    QTest::newRow("Cyrillic, case aside") << QStringList{"звонок", "Перемена", "Урок 2", "урок 10"};
    // "B" and "b" are equal once case is set aside, so a further rule has to separate them: the
    // capital goes first.
    QTest::newRow("mixed case") << QStringList{"a.mp3", "B.mp3", "b.mp3", "C.mp3"};
    QTest::newRow("equal numbers, more zeros first") << QStringList{"001 a.mp3", "01 a.mp3", "1 a.mp3"};
    // Both start with the number 1, and the leading zero decides before the rest of the name is
    // looked at. If the rest came first, "1", which has nothing left after its number, would lead.
    QTest::newRow("equal numbers, then the rest") << QStringList{"01 a.mp3", "1"};
    QTest::newRow("digits at the end") << QStringList{"file", "file01", "file1", "file2", "file10"};
    QTest::newRow("empty name") << QStringList{"", "1", "a"};
    // The first number has 20 digits and is above 18446744073709551615, the largest unsigned
    // 64-bit value. Turning digits into an integer would overflow here, whereas 20 digits against
    // 21 gives the right order.
    QTest::newRow("numbers past 64 bits") << QStringList{"99999999999999999999", "100000000000000000000"};
}

// The order does not depend on the order the names came in: names that differ only in
// leading zeros or in case still have a fixed place.
void TestShell::naturalOrder()
{
    QFETCH(QStringList, sorted);
    QStringList names = sorted;
    // Reversed input shows up names the comparison treats as equal: a stable sort would leave such
    // a pair the wrong way round.
    std::reverse(names.begin(), names.end());
    sortNaturally(names);
    QCOMPARE(names, sorted);
    // A second starting order: the first name goes to the end and the others move up, so "01",
    // "2", "10" becomes "2", "10", "01".
    std::rotate(names.begin(), names.begin() + 1, names.end());
    sortNaturally(names);
    QCOMPARE(names, sorted);
}

void TestShell::startFillsChoosersAndFolders()
{
    // A Program is built by hand here because the sound files must be in the folder before start()
    // lists them.
    TestProgramFolder folder;
    folder.writeFile(QStringLiteral("sound/1/begin/one.mp3"), "1");
    folder.writeFile(QStringLiteral("sound/1/begin/more/two.mp3"), "2");
    folder.writeFile(QStringLiteral("sound/1/end/fin.mp3"), "3");
    folder.writeFile(QStringLiteral("music/tune.mp3"), "4");
    Program program(folder.path());
    program.start();

    SettingsWindow &settings = program.settingsWindow();
    // Two, because the file in the subfolder "more" counts as well as the one directly in "begin".
    QCOMPARE(program.bellClock->voiceFiles(Announcement::LessonStart).size(), 2);
    QCOMPARE(control<QComboBox>(settings, "beginSoundChooser")->count(), 2);
    QVERIFY(program.bellClock->voiceFiles(Announcement::LessonStart).contains(folder.file(QStringLiteral("sound/1/begin/more/two.mp3"))));
    // The chooser and the voice list must run in parallel: row i of the chooser shows the bare
    // name of file i. If they got out of step, choosing one name would stand for another file.
    for (int i = 0; i < program.bellClock->voiceFiles(Announcement::LessonStart).size(); ++i)
        QCOMPARE(control<QComboBox>(settings, "beginSoundChooser")->itemText(i), QFileInfo(program.bellClock->voiceFiles(Announcement::LessonStart).at(i)).fileName());
    QCOMPARE(control<QComboBox>(settings, "beginSoundChooser")->currentIndex(), 0);
    // No break sounds were written, so the chooser stays empty, without a placeholder entry.
    QCOMPARE(control<QComboBox>(settings, "breakSoundChooser")->count(), 0);
    QCOMPARE(control<QComboBox>(settings, "endSoundChooser")->currentText(), QStringLiteral("fin.mp3"));
    QCOMPARE(program.bellClock->musicTrackCount(), 1);
    // There is one track but none has been used yet, which is -1 and not 0, since 0 would be a
    // valid index.
    QCOMPARE(program.bellClock->lastMusicTrack(), -1);

    for (const char *sub : {"local", "music", "server"})
        QVERIFY(QFileInfo(folder.file(QString::fromLatin1(sub))).isDir());
    QVERIFY(QFile::exists(folder.file(QStringLiteral("data.bcs"))));
    QCOMPARE(program.clockWidget->height(), 40);
    QVERIFY(!program.messageWindow().isVisible());
    // The pictures are compiled in: the side panel and the arrows have them.
    QCOMPARE(control<PictureButton>(*program.sidePanel, "timetableButton")->pixmap().size(), QSize(105, 100));
    QCOMPARE(control<PictureButton>(*program.clockWidget, "whiteLeftArrow")->pixmap().size(), QSize(15, 36));
}

// The sound and music folders are listed at start in one go: no timer or other pending event
// runs in the middle of the start, before the settings are loaded.
void TestShell::startListsTheFoldersWithoutRunningEvents()
{
    TestProgramFolder folder;
    folder.writeFile(QStringLiteral("sound/1/begin/one.mp3"), "1");
    folder.writeFile(QStringLiteral("music/tune.mp3"), "2");
    Program program(folder.path());
    // `pending` is the timer's context object. The timer is dropped together with it when the test
    // returns, so the lambda cannot run later with a reference to a local that is gone.
    QObject pending;
    bool ranInStart = false;
    // A zero timer fires as soon as events are processed at all, so any processing inside start()
    // would set the flag. Nothing between here and the check runs the event loop, so only start()
    // itself could be the cause.
    QTimer::singleShot(0, &pending, [&] { ranInStart = true; });
    program.start();
    QVERIFY(!ranInStart);
    QCOMPARE(program.bellClock->voiceFiles(Announcement::LessonStart).size(), 1);
}

void TestShell::startWithoutAnyFilesGoesOn()
{
    StartedProgram started(TestProgramFolder::Empty);
    QVERIFY(!QFile::exists(started.folder.file(QStringLiteral("data.bcs"))));
    // Without a settings file the run goes on the template's settings, compiled in.
    QCOMPARE(started.program.settings.store().read(QStringLiteral("set_1"), QStringLiteral("Setting"), QStringLiteral("5")),
             QStringLiteral("1"));
    QCOMPARE(control<QComboBox>(started.program.settingsWindow(), "beginSoundChooser")->count(), 0);
    QCOMPARE(started.ends, 0);
}

// The settings and the message window are made when first asked for, not at every start; the
// widget and the side panel stand at once, and the settings window is there once opened.
void TestShell::startMakesOnlyTheWindowsItShows()
{
    StartedProgram started;
    // Looks for the windows by object name among Qt's top-level widgets. Asking the program
    // through settingsWindow() or messageWindow() would create the very window whose absence is
    // being checked.
    const auto windowsMade = [] {
        QStringList names;
        for (const QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("settingsWindow") || window->objectName() == QLatin1String("messageWindow"))
                names << window->objectName();
        return names;
    };
    // This has to stay ahead of any call to the two window accessors, for the same reason.
    QCOMPARE(windowsMade(), QStringList());
    QVERIFY(started.program.clockWidget->isVisible());

    chooseTrayEntry(*started.program.clockWidget, "settingsEntry");
    // Opening the settings must not bring the message window along, so the list is compared whole.
    // Only after that is it harmless to call settingsWindow() in the next check.
    QCOMPARE(windowsMade(), QStringList{QStringLiteral("settingsWindow")});
    QVERIFY(started.program.settingsWindow().isVisible());
}

void TestShell::messageEndsProgramOnlyForCode1_data()
{
    // `ends` is how often the program should report its end once the message is closed. It follows
    // the code alone, and the way of closing must make no difference.
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<int>("ends");
    QTest::newRow("info, button") << 0 << true << 0;
    QTest::newRow("info, close box") << 0 << false << 0;
    QTest::newRow("fatal, button") << 1 << true << 1;
    QTest::newRow("fatal, close box") << 1 << false << 1;
}

void TestShell::messageEndsProgramOnlyForCode1()
{
    QFETCH(int, code);
    QFETCH(bool, byButton);
    QFETCH(int, ends);
    StartedProgram started;
    MessageWindow &message = started.program.messageWindow();
    message.showMessage(QStringLiteral("Данные сохранены"), code == 1 ? MessageKind::Fatal : MessageKind::Information);
    QVERIFY(message.isVisible());
    QCOMPARE(shownMessage(message), QStringLiteral("Данные сохранены"));

    // The button and the window's close box are separate paths into the message window. close()
    // sends the same close event as the close box does.
    if (byButton)
        QTest::mouseClick(control<QPushButton>(message, "okButton"), Qt::LeftButton);
    else
        message.close();
    QVERIFY(!message.isVisible());
    QCOMPARE(started.ends, ends);
}

void TestShell::messageStaysInFrontOfOpenWindows()
{
    StartedProgram started;
    Program &p = started.program;
    p.settingsWindow().show();
    QVERIFY(stayOnTop(&p.settingsWindow()));
    // Asking for the timetable creates it but does not show it. It is the hidden window in this
    // test, next to the visible settings window.
    QVERIFY(stayOnTop(&p.timetable()));

    p.messageWindow().showMessage(QStringLiteral("Такое расписание уже существует"), MessageKind::Information);
    // The message makes room by taking the stay-on-top flag away from windows that are visible.
    // Changing flags with setWindowFlags hides a widget, so visibility is checked together with
    // the flag each time.
    QVERIFY(!stayOnTop(&p.settingsWindow()));
    QVERIFY(p.settingsWindow().isVisible()); // still open, just no longer above the message
    QVERIFY(stayOnTop(&p.timetable())); // hidden windows are left alone
    QVERIFY(stayOnTop(&p.messageWindow()));

    QTest::mouseClick(control<QPushButton>(p.messageWindow(), "okButton"), Qt::LeftButton);
    // Closing the message gives the flag back to the window that lost it. The timetable never lost
    // its flag and must come out unchanged.
    QVERIFY(stayOnTop(&p.settingsWindow()));
    QVERIFY(stayOnTop(&p.timetable()));
    QVERIFY(p.settingsWindow().isVisible());
}

void TestShell::laterMessageReplacesEarlier()
{
    StartedProgram started;
    MessageWindow &message = started.program.messageWindow();
    // The fatal message comes first on purpose. The second call has to replace the kind as well as
    // the text: if the fatal kind stuck, closing the later, harmless message would end the
    // program.
    message.showMessage(QStringLiteral("Программа уже запущена"), MessageKind::Fatal);
    message.showMessage(QStringLiteral("Вы не подключены к серверу"), MessageKind::Information);
    QCOMPARE(shownMessage(message), QStringLiteral("Вы не подключены к серверу"));
    message.close();
    QCOMPARE(started.ends, 0);
}

void TestShell::yesNoQuestionAnswersAndBlocksTheSettings_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Да") << true;
    QTest::newRow("Нет") << false;
}

void TestShell::yesNoQuestionAnswersAndBlocksTheSettings()
{
    QFETCH(bool, yes);
    StartedProgram started;
    SettingsWindow &settings = started.program.settingsWindow();
    settings.show();
    // A widget only has the keyboard focus while its window is active, so the focus check below
    // would fail without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&settings));

    // A timer that keeps firing shows the program goes on while the question waits.
    int ticks = 0;
    QTimer clock;
    connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(10);

    // The lambda stores its findings here and they are verified after the wait. A QVERIFY inside
    // it would return from the lambda only, and the question would then stay unanswered.
    bool blockedWhileOpen = false, focusOnYes = false, centred = false;
    QString shown;
    // Set up before the question is asked, because answerTo does not return until there is an
    // answer. The timer fires inside that wait, with the overlay open.
    QTimer::singleShot(150, [&] {
        blockedWhileOpen = !control<QGroupBox>(settings, "settingsGroup")->isEnabled() && !control<QGroupBox>(settings, "bellsGroup")->isEnabled();
        focusOnYes = control<QPushButton>(settings, "yesButton")->hasFocus();
        shown = control<QLabel>(settings, "questionText")->text();
        // The overlay is a child of the window, so its geometry and the window's rect() share the
        // same coordinates and the centres can be compared directly.
        centred = control<QFrame>(settings, "questionOverlay")->geometry().center() == settings.rect().center();
        // The click comes after all the readings, since answering hides the overlay and enables
        // the groups again.
        QTest::mouseClick(control<QPushButton>(settings, yes ? "yesButton" : "noButton"), Qt::LeftButton);
    });
    const QString answer = answerTo(settings, QStringLiteral("Вы действительно хотите удалить расписание звонков\r\nА?"));

    QCOMPARE(answer, yes ? QStringLiteral("Да") : QStringLiteral("Нет"));
    QVERIFY(blockedWhileOpen);
    QVERIFY(focusOnYes);
    QVERIFY(centred);
    QCOMPARE(shown, QStringLiteral("Вы действительно хотите удалить расписание звонков\r\nА?"));
    QVERIFY(ticks > 0); // the timer fired while the question waited
    QVERIFY(!control<QFrame>(settings, "questionOverlay")->isVisible());
    QVERIFY(control<QGroupBox>(settings, "settingsGroup")->isEnabled());
    QVERIFY(control<QGroupBox>(settings, "bellsGroup")->isEnabled());
}

void TestShell::yesNoQuestionAnswersNoWhenProgramEnds()
{
    StartedProgram started;
    // Replaces the counting hook of StartedProgram: here the end really has to leave the event
    // loop, so that exec() below returns.
    started.program.onEnd = [] { QCoreApplication::exit(0); };
    SettingsWindow &settings = started.program.settingsWindow();
    settings.show();
    QString answer;
    // As in the running program: the question is asked from the event loop, and the exit
    // item is chosen while it is open.
    QTimer::singleShot(0, [&] {
        settings.askYesNo(QStringLiteral("?"), [&](bool yes) { answer = yes ? QStringLiteral("Да") : QStringLiteral("Нет"); });
    });
    // The order is fixed by the delays: the question opens at 0 ms, the program ends at 100 ms
    // with the question still open, and after 5 s the loop is left with code 1. The code tells the
    // two exits apart.
    QTimer::singleShot(100, [&] { started.program.endProgram(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // a hang fails, not blocks
    QCOMPARE(QCoreApplication::exec(), 0);
    // Whoever asked still gets an answer when the program ends, and it is the refusing one, so
    // nothing is deleted or changed on the way out.
    QCOMPARE(answer, QStringLiteral("Нет"));
    // Once ending, a new question is not even shown.
    QCOMPARE(answerTo(settings, QStringLiteral("?")), QStringLiteral("Нет"));
    QVERIFY(!control<QFrame>(settings, "questionOverlay")->isVisible());
}

// While a question waits, it is the only thing the window answers to: every group is disabled,
// a second question is answered "Нет" at once without being shown, the window stays open when
// it is closed and stays as it is when it is opened again. The answer then reaches the one who asked, and the window works again.
void TestShell::clicksWhileAQuestionWaitsAreRefused()
{
    StartedProgram started;
    SettingsWindow &settings = started.program.settingsWindow();
    started.program.openSettings(true);
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    // Both callbacks add to one list, so it shows the order the answers came in as well as the
    // answers.
    QStringList answers;
    settings.askYesNo(QStringLiteral("Первый?"), [&](bool yes) { answers << (yes ? "первый: Да" : "первый: Нет"); });

    // QVERIFY2 prints the group's name on failure, since the line number alone would not say which
    // turn of the loop failed.
    for (const char *group : {"settingsGroup", "otherGroup", "bellsGroup"})
        QVERIFY2(!control<QGroupBox>(settings, group)->isEnabled(), group);
    // The click goes to a button in a disabled group. findChild returns null where there is no
    // such child, which is the expected result here.
    QTest::mouseClick(control<QPushButton>(settings, "logButton"), Qt::LeftButton);
    QVERIFY(!settings.findChild<QWidget *>(QStringLiteral("logWindow")));
    settings.askYesNo(QStringLiteral("Второй?"), [&](bool yes) { answers << (yes ? "второй: Да" : "второй: Нет"); });
    // No events ran since the second question was asked, so its callback was called inside
    // askYesNo. The text check that follows shows the first question was not overwritten.
    QCOMPARE(answers, QStringList({QStringLiteral("второй: Нет")}));
    QCOMPARE(control<QLabel>(settings, "questionText")->text(), QStringLiteral("Первый?"));
    settings.close();
    QVERIFY(settings.isVisible());
    QVERIFY(control<QFrame>(settings, "questionOverlay")->isVisible());
    // Opened again from the side panel's bells, it stays the full form the question is about.
    started.program.openSettings(false);
    QVERIFY(control<QGroupBox>(settings, "settingsGroup")->isVisible());
    QVERIFY(control<QFrame>(settings, "questionOverlay")->isVisible());

    QTest::mouseClick(control<QPushButton>(settings, "yesButton"), Qt::LeftButton);
    // The first question keeps its own callback although another was asked in between, and each
    // callback has run exactly once.
    QCOMPARE(answers, QStringList({QStringLiteral("второй: Нет"), QStringLiteral("первый: Да")}));
    QVERIFY(!control<QFrame>(settings, "questionOverlay")->isVisible());
    QVERIFY(control<QGroupBox>(settings, "otherGroup")->isEnabled());
    // The same click as before, now with an effect. This shows it was the waiting question that
    // blocked the button earlier, not a button that never works.
    QTest::mouseClick(control<QPushButton>(settings, "logButton"), Qt::LeftButton);
    QVERIFY(control<QWidget>(settings, "logWindow")->isVisible());
}

void TestShell::enterAnswersTheFocusedButton_data()
{
    QTest::addColumn<bool>("focusOnNo");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Да has the focus") << false << QStringLiteral("Да");
    QTest::newRow("Нет has the focus") << true << QStringLiteral("Нет");
}

void TestShell::enterAnswersTheFocusedButton()
{
    QFETCH(bool, focusOnNo);
    QFETCH(QString, answer);
    StartedProgram started;
    SettingsWindow &settings = started.program.settingsWindow();
    settings.show();
    QVERIFY(QTest::qWaitForWindowActive(&settings));
    // Runs while answerTo waits below. Without the setFocus call the focus is where the overlay
    // put it, on "Да", so the first row also tests the default.
    QTimer::singleShot(50, &settings, [&] {
        if (focusOnNo)
            control<QPushButton>(settings, "noButton")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    // The flag is needed because of the row that expects "Нет": the rescue click gives that same
    // answer, and the comparison alone would pass without Enter having worked. Its 3 s lie well
    // within the 10 s of answerTo.
    bool unanswered = false; // after 3 s the test ends the question itself, and fails
    QTimer::singleShot(3000, &settings, [&] {
        unanswered = true;
        control<QPushButton>(settings, "noButton")->click();
    });
    QCOMPARE(answerTo(settings, QStringLiteral("?")), answer);
    QVERIFY(!unanswered);

    // The message window: Enter on its button closes it, as a click does.
    MessageWindow &message = started.program.messageWindow();
    message.showMessage(QStringLiteral("Программа уже запущена"), MessageKind::Fatal);
    // The settings window was the active one until now, and the focus only moves to the button
    // once the message window is active.
    message.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&message));
    QPushButton *ok = control<QPushButton>(message, "okButton");
    QCOMPARE(QApplication::focusWidget(), ok);
    // Key_Enter is the key on the number pad, while the overlay above was answered with
    // Key_Return, the main one. Qt reports them as different keys, so between them both are
    // covered.
    QTest::keyClick(ok, Qt::Key_Enter);
    QVERIFY(!message.isVisible());
    QCOMPARE(started.ends, 1);
}

void TestShell::trayMenuOpensWindowsAndEnds()
{
    StartedProgram started;
    ClockWidget &widget = *started.program.clockWidget;
    QCOMPARE(control<QSystemTrayIcon>(widget, "trayIcon")->toolTip(), QStringLiteral("Урокомер \"Звонкоград\""));

    QMenu *menu = control<QMenu>(widget, "trayMenu");
    // The visible captions are compared first and the named actions further down, so a caption
    // that ended up on the wrong entry would be noticed.
    QStringList captions;
    for (QAction *action : menu->actions())
        captions << action->text();
    QCOMPARE(captions, QStringList({QStringLiteral("Звонки"), QStringLiteral("Расписание уроков"),
                                    QStringLiteral("Меню"), QStringLiteral("Выход")}));
    // "Звонки" is a submenu and not a command. menu() returns null for an ordinary action, so it
    // is checked before its entries are read.
    QMenu *bells = menu->actions().first()->menu();
    QVERIFY(bells);
    QCOMPARE(bells->actions().at(0)->text(), QStringLiteral("Настройка"));
    QCOMPARE(bells->actions().at(1)->text(), QStringLiteral("Обновить"));
    QAction *timetable = control<QAction>(widget, "timetableEntry");
    QAction *menuEntry = control<QAction>(widget, "menuEntry");
    QAction *exit = control<QAction>(widget, "exitEntry");
    // Ties each object name to its place in the menu: entries 1, 2 and 3 after the submenu must be
    // these very actions.
    QCOMPARE(menu->actions().mid(1), (QList<QAction *>{timetable, menuEntry, exit}));

    // Local mode (the template's): the timetable and menu entries are off.
    QVERIFY(!timetable->isEnabled());
    QVERIFY(!menuEntry->isEnabled());
    QVERIFY(exit->isEnabled());

    // trigger() does nothing on a disabled action, so the window opening also shows that
    // "Настройка" is enabled in local mode.
    bells->actions().at(0)->trigger();
    QVERIFY(started.program.settingsWindow().isVisible());
    QCOMPARE(started.program.settingsWindow().size(), QSize(950, 782));
    exit->trigger();
    QCOMPARE(started.ends, 1);
}

void TestShell::placementWaitsWhileTrayMenuIsOpen_data()
{
    QTest::addColumn<bool>("ticking");
    QTest::newRow("the clock ticks") << true;
    QTest::newRow("the clock stands still") << false;
}

void TestShell::placementWaitsWhileTrayMenuIsOpen()
{
    QFETCH(bool, ticking);
    StartedProgram started;
    Program &p = started.program;
    ClockWidget &widget = *p.clockWidget;
    // Emitting the timer's timeout by hand gives exactly one tick at a chosen moment, where
    // waiting for the real one would make the test slow and its order uncertain.
    SecondTimer *tick = p.bellClock->tickTimer();
    QMenu *menu = control<QMenu>(widget, "trayMenu");
    // A second's events: one tick (whose text may resize and so place the widget) or a notice.
    if (ticking)
        emit tick->timeout();
    else
        p.clockStatus.showNotice(QStringLiteral("Ожидание подключения ..."));
    // Lets pending layout and resize events finish. `place` depends on the widget's size, and a
    // later resize would make it the wrong position to compare with.
    QCoreApplication::processEvents();
    const QPoint place = widgetPlacementOnScreen(widget.size());
    const QPoint away = place - QPoint(0, 50);

    // Only the signals are sent, and the menu is never really opened: a popup would grab the
    // mouse. This is enough to set and clear what isMenuOpen() reports.
    emit menu->aboutToShow();
    QVERIFY(p.clockWidget->isMenuOpen());
    widget.move(away);
    if (ticking)
        emit tick->timeout();
    else
        QTest::qWait(1200);
    QCOMPARE(widget.pos(), away);

    // Waiting must not turn into staying away for good: after the menu closes, the next tick or
    // the next second brings the widget back.
    emit menu->aboutToHide();
    QVERIFY(!p.clockWidget->isMenuOpen());
    if (ticking)
        emit tick->timeout();
    QTRY_COMPARE_WITH_TIMEOUT(widget.pos(), place, 3000);
}

// The placement rides on the clock's second tick; while the clock stands still (a notice, a
// wait for the server) the widget is placed all the same.
void TestShell::widgetIsPlacedEverySecond_data()
{
    QTest::addColumn<bool>("ticking");
    QTest::newRow("the clock ticks") << true;
    QTest::newRow("the clock stands still") << false;
}

void TestShell::widgetIsPlacedEverySecond()
{
    QFETCH(bool, ticking);
    StartedProgram started;
    Program &p = started.program;
    // start() sets the tick timer running, while a notice leaves it stopped. The check below makes
    // sure the row really tests the case it is named after.
    if (ticking)
        p.clockStatus.start();
    else
        p.clockStatus.showNotice(QStringLiteral("Ожидание подключения ..."));
    QCOMPARE(p.bellClock->tickTimer()->isActive(), ticking);
    QCoreApplication::processEvents(); // the placement made at start
    const QPoint place = widgetPlacementOnScreen(p.clockWidget->size());
    // Moved 50 pixels up by hand, because a widget already in its place would pass the check
    // without having been placed again.
    p.clockWidget->move(place - QPoint(0, 50));
    QTRY_COMPARE_WITH_TIMEOUT(p.clockWidget->pos(), place, 3000);
}

void TestShell::widgetKeepsItsWidthWithALongText()
{
    StartedProgram started;
    ClockWidget &widget = *started.program.clockWidget;
    widget.show();
    // Both lines are far longer than the widget is wide. A plain label would ask the layout for
    // more width, and the widget would grow along the taskbar.
    control<FittedLabel>(widget, "statusLabel")->setText(QStringLiteral("Основное расписание с очень длинным названием\r\n"
                                          "Идёт 10 урок. До окончания урока 45 минут"));
    QTest::qWait(50); // let the layout run
    QCOMPARE(widget.width(), ClockWidget::designWidth);
}

void TestShell::textIsFittedIntoTheWidget_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("smaller");
    // `elided` only goes with `smaller`: text is cut off when even the smallest font is too wide,
    // never as the first measure.
    QTest::addColumn<bool>("elided");
    QTest::newRow("short: as it is") << QStringLiteral("Основное\r\nИдёт 1 урок") << false << false;
    QTest::newRow("a little long: a smaller font")
        << QStringLiteral("Основное расписание\r\nИдёт 10 урок. До окончания урока 45 минут") << true << false;
    QTest::newRow("far too long: smallest font, cut off")
        << QStringLiteral("Расписание звонков для очень длинного названия схемы в школе номер один\r\nИдёт 1 урок")
        << true << true;
}

void TestShell::textIsFittedIntoTheWidget()
{
    QFETCH(QString, text);
    QFETCH(bool, smaller);
    QFETCH(bool, elided);
    StartedProgram started;
    ClockWidget &widget = *started.program.clockWidget;
    // The arrows take 15 pixels on each side. With 272 left for the text, the design width is 302:
    // 302 - 2 * 15 = 272, which is checked below against the label's real room.
    widget.applyTextColour(true); // with its arrows: 272 pixels for the text
    widget.show();
    FittedLabel *label = control<FittedLabel>(widget, "statusLabel");
    label->setText(text);
    QTest::qWait(50); // let the layout run
    QCOMPARE(widget.width(), ClockWidget::designWidth);
    // Fitting changes only what is painted. text() keeps the full wording, and the painted version
    // has to be asked for separately through fitted().
    QCOMPARE(label->text(), text); // the whole text stays, for whoever reads it

    const FittedText shown = label->fitted();
    const int room = label->contentsRect().width();
    QCOMPARE(room, ClockWidget::designWidth - 2 * 15);
    // Measured with the font chosen by the fitting and not with the label's own, which in the
    // "smaller" rows is wider and would make good lines seem too long.
    const QFontMetrics metrics(shown.font);
    for (const QString &line : shown.text.split(QLatin1Char('\n')))
        QVERIFY2(metrics.horizontalAdvance(line) <= room, qPrintable(line));
    QCOMPARE(shown.font.pointSizeF() < label->font().pointSizeF(), smaller);
    QVERIFY(shown.font.pointSizeF() >= FittedLabel::kSmallestPointSize);
    // 0x2026 is the single ellipsis character, the mark of a line that was cut. A text that only
    // needed a smaller font must not contain it.
    QCOMPARE(shown.text.contains(QChar(0x2026)), elided);
    QCOMPARE(shown.text.count(QLatin1Char('\n')), 1); // two lines, "\r\n" between them
}

void TestShell::solidBackdropWithoutACompositor_data()
{
    QTest::addColumn<bool>("composites");
    QTest::addColumn<bool>("white");
    QTest::newRow("compositor, white text") << true << true;
    QTest::newRow("compositor, black text") << true << false;
    QTest::newRow("no compositor, white text") << false << true;
    QTest::newRow("no compositor, black text") << false << false;
}

void TestShell::solidBackdropWithoutACompositor()
{
    QFETCH(bool, composites);
    QFETCH(bool, white);
    StartedProgram started;
    Program &p = started.program;
    // The hook reads this variable by reference each time it is asked, so the test can switch the
    // compositor off and on while the program runs.
    bool compositing = true;
    p.screenComposites = [&compositing] { return compositing; };
    compositing = composites;
    control<QCheckBox>(p.settingsWindow(), "sidePanelBox")->setChecked(true);
    control<QRadioButton>(p.settingsWindow(), white ? "whiteTextButton" : "blackTextButton")->click();
    // The backdrop is chosen when the windows are placed. Calling this directly saves waiting up
    // to a second for the regular placement.
    p.sidePanel->placeWindows();

    // The expected text colours. The black text is 0x02 in each channel and not pure black.
    const QColor text = white ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x02, 0x02, 0x02);
    const QImage widget = p.clockWidget->grab().toImage();
    const QPoint corner(1, 1); // beside the text and the arrows
    // The panel's buttons are left out of the picture, so the pixel shows the panel's own ground
    // even if a button covers that corner.
    const QColor panel = paintedUnderControls(*p.sidePanel, corner);
    if (composites) {
        QCOMPARE(qAlpha(widget.pixel(corner)), 0); // translucent: the desktop shows through
        QCOMPARE(panel.alpha(), 0);
        return;
    }
    // From here on there is no compositor, so a translucent pixel would not show the desktop: the
    // corner has to be fully opaque.
    const QColor drawn = widget.pixelColor(corner);
    QCOMPARE(drawn.alpha(), 255);
    QCOMPARE(panel, drawn); // the panel stands on the widget's backdrop
    // Far from the text colour: a lightness difference of more than half the scale.
    QVERIFY2(std::abs(drawn.lightness() - text.lightness()) > 128, qPrintable(drawn.name()));

    // The compositor comes back: the next placement makes the widget translucent again.
    compositing = true;
    p.sidePanel->placeWindows();
    QCOMPARE(qAlpha(p.clockWidget->grab().toImage().pixel(corner)), 0);
}

void TestShell::panelRightClickOpensTheMenuOnlyWithoutATray_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("with a tray: the tray has it") << true;
    QTest::newRow("without a tray: the panel opens it") << false;
}

void TestShell::panelRightClickOpensTheMenuOnlyWithoutATray()
{
    QFETCH(bool, tray);
    StartedProgram started(TestProgramFolder::WithTemplate, tray ? StartedProgram::WithTray : StartedProgram::WithoutTray);
    Program &p = started.program;
    control<QCheckBox>(p.settingsWindow(), "sidePanelBox")->setChecked(true);
    QVERIFY(p.sidePanel->isVisible());
    PictureButton *bells = control<PictureButton>(*p.sidePanel, "bellsButton");
    // The event is sent to a button and not to the panel, as a user would mostly hit one. Qt
    // passes a context menu event the button leaves unaccepted on to its parents.
    const QPoint onButton = bells->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, onButton, bells->mapToGlobal(onButton));
    QApplication::sendEvent(bells, &click);
    QMenu *menu = control<QMenu>(*p.clockWidget, "trayMenu");
    QCOMPARE(menu->isVisible(), !tray);
    if (tray)
        return;
    // The whole menu: "Прочее" and "Выход" are reached from the panel alone.
    QCOMPARE(menu->actions().size(), 4);
    // Hidden again before the entry is chosen, so no open popup is left over when the test ends.
    menu->hide();
    chooseTrayEntry(*p.clockWidget, "exitEntry");
    QCOMPARE(started.ends, 1);
}

void TestShell::lastWayToTheMenuIsNotHidden_data()
{
    // A refusal needs both conditions: no tray, and the other window not shown. Either a tray or
    // the other window still leads to the menu, and then the box may be cleared.
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("hideWidget"); // else the panel
    QTest::addColumn<bool>("otherShown");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no tray, widget, panel off") << false << true << false << true;
    QTest::newRow("no tray, panel, widget off") << false << false << false << true;
    QTest::newRow("no tray, widget, panel on") << false << true << true << false;
    QTest::newRow("no tray, panel, widget on") << false << false << true << false;
    QTest::newRow("tray, widget, panel off") << true << true << false << false;
}

void TestShell::lastWayToTheMenuIsNotHidden()
{
    QFETCH(bool, tray);
    QFETCH(bool, hideWidget);
    QFETCH(bool, otherShown);
    QFETCH(bool, refused);
    StartedProgram started(TestProgramFolder::WithTemplate, tray ? StartedProgram::WithTray : StartedProgram::WithoutTray);
    Program &p = started.program;
    QCheckBox *hidden = control<QCheckBox>(p.settingsWindow(), hideWidget ? "clockShownBox" : "sidePanelBox");
    QCheckBox *other = control<QCheckBox>(p.settingsWindow(), hideWidget ? "sidePanelBox" : "clockShownBox");
    // The other window is settled first and the one under test is switched on after it, so
    // clearing that box below is the only step that could take away the last way to the menu.
    other->setChecked(otherShown);
    hidden->setChecked(true);
    // No message may be up yet, otherwise the one checked further down could come from the
    // preparation and not from the refusal.
    QVERIFY(!p.messageWindow().isVisible());

    hidden->setChecked(false);
    // On a refusal the box must go back to checked, so that the settings do not claim something
    // different from what the screen shows.
    QCOMPARE(hidden->isChecked(), refused);
    // The casts are needed because the two pointers have unrelated types, and the conditional
    // operator does not look for a common base class by itself.
    QWidget *window = hideWidget ? static_cast<QWidget *>(p.clockWidget.get()) : static_cast<QWidget *>(p.sidePanel.get());
    QCOMPARE(window->isVisible(), refused);
    QCOMPARE(p.messageWindow().isVisible(), refused);
    if (refused) {
        const QString message = shownMessage(p.messageWindow());
        QVERIFY2(message.contains(QStringLiteral("правой кнопкой")), qPrintable(message));
        // The whole text fits the message window's text area.
        const QLabel *label = control<QLabel>(p.messageWindow(), "messageLabel");
        // heightForWidth gives the height the wrapped text needs at the label's present width. A
        // larger value than height() would mean the last lines are cut off.
        QVERIFY(label->heightForWidth(label->width()) <= label->height());
        // The message names the box of the other window: turning that one on is how the user can
        // then hide this one.
        QVERIFY2(message.contains(hideWidget ? QStringLiteral("«Отображать боковую панель»")
                                             : QStringLiteral("«Информация на панели задач»")),
                 qPrintable(message));
    }
}

void TestShell::settingsFormsAndWidgetVisibility_data()
{
    QTest::addColumn<bool>("fullForm"); // from the tray menu; else from the side panel's bells button
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("settingsShown");
    QTest::newRow("full") << true << QSize(950, 782) << true;
    QTest::newRow("bell schedules only") << false << QSize(650, 490) << false;
}

void TestShell::settingsFormsAndWidgetVisibility()
{
    QFETCH(bool, fullForm);
    QFETCH(QSize, size);
    QFETCH(bool, settingsShown);
    StartedProgram started;
    Program &p = started.program;
    // placeWindows() also decides whether the widget is visible, so it is called after every
    // change here instead of waiting for the next second.
    p.sidePanel->placeWindows();
    QVERIFY(p.clockWidget->isVisible());

    openSettingsWindow(p, fullForm);
    QCOMPARE(p.settingsWindow().size(), size);
    QCOMPARE(control<QGroupBox>(p.settingsWindow(), "settingsGroup")->isVisible(), settingsShown);
    QCOMPARE(control<QGroupBox>(p.settingsWindow(), "otherGroup")->isVisible(), settingsShown);
    QVERIFY(control<QGroupBox>(p.settingsWindow(), "bellsGroup")->isVisible());
    p.sidePanel->placeWindows();
    QVERIFY(!p.clockWidget->isVisible()); // the settings window hides the widget

    p.settingsWindow().close();
    QVERIFY(!p.settingsWindow().isVisible());
    p.sidePanel->placeWindows();
    QVERIFY(p.clockWidget->isVisible());

    // "Информация на панели задач" off: the widget stays hidden.
    control<QCheckBox>(p.settingsWindow(), "clockShownBox")->setChecked(false);
    p.sidePanel->placeWindows();
    QVERIFY(!p.clockWidget->isVisible());
}

void TestShell::panelSlidesOutAndBackInThirteenEvents()
{
    // x of the three pictures and the window's width after each event.
    struct Frame {
        int topX, middleX, bottomX, width;
    };
    // Each event moves a picture by 20, and the next one sets off in the event where the one
    // before reaches 100. The last event pulls all three back to 97. The width is the furthest
    // picture plus 105, so 20 gives 125 and 97 gives 202.
    const Frame out[] = {{20, 0, 0, 125}, {40, 0, 0, 145}, {60, 0, 0, 165}, {80, 0, 0, 185},
                         {100, 20, 0, 205}, {100, 40, 0, 205}, {100, 60, 0, 205}, {100, 80, 0, 205},
                         {100, 100, 20, 205}, {100, 100, 40, 205}, {100, 100, 60, 205}, {100, 100, 80, 205},
                         {97, 97, 97, 202}};
    // The same wave backwards, starting from 97: the top goes 77, 57, 37, 17, -3, and the middle
    // sets off in the fifth event. The width shrinks only once the bottom one moves, as 77 + 105 =
    // 182. The last event sets all to 0.
    const Frame back[] = {{77, 97, 97, 202}, {57, 97, 97, 202}, {37, 97, 97, 202}, {17, 97, 97, 202},
                          {-3, 77, 97, 202}, {-3, 57, 97, 202}, {-3, 37, 97, 202}, {-3, 17, 97, 202},
                          {-3, -3, 77, 182}, {-3, -3, 57, 162}, {-3, -3, 37, 142}, {-3, -3, 17, 122},
                          {0, 0, 0, 105}};
    PanelSlide slide;
    slide.startOut();
    for (size_t i = 0; i < std::size(out); ++i) {
        const bool ended = slide.step();
        // step() must report the end on the thirteenth event and on no earlier one, since that is
        // the caller's sign to stop its timer.
        QCOMPARE(ended, i + 1 == std::size(out));
        QCOMPARE(slide.topX, out[i].topX);
        QCOMPARE(slide.middleX, out[i].middleX);
        QCOMPARE(slide.bottomX, out[i].bottomX);
        QCOMPARE(slide.width, out[i].width);
    }
    QCOMPARE(slide.stage, PanelSlide::fullyOut);
    // The way back starts from the state the way out has left, which is why one PanelSlide is used
    // for both.
    slide.startBack();
    for (size_t i = 0; i < std::size(back); ++i) {
        const bool ended = slide.step();
        QCOMPARE(ended, i + 1 == std::size(back));
        QCOMPARE(slide.topX, i + 1 == std::size(back) ? 0 : back[i].topX);
        QCOMPARE(slide.bottomX, back[i].bottomX);
        QCOMPARE(slide.width, back[i].width);
    }
    QCOMPARE(slide.stage, PanelSlide::atRest);
}

void TestShell::panelClickWhileSlidingOutSendsItBack()
{
    StartedProgram started;
    SidePanel &panel = *started.program.sidePanel;
    PictureButton *timetable = control<PictureButton>(panel, "timetableButton");
    QTimer *slideTimer = control<QTimer>(panel, "slideTimer");
    // At rest the window stands mostly off the left edge: 105 pixels wide at x = -97 leaves a
    // strip of 8 pixels for the mouse to find.
    QCOMPARE(panel.pos().x(), -97);
    QCOMPARE(panel.width(), 105);
    moveMouseOver(timetable);
    QVERIFY(slideTimer->isActive());
    // The steps are made by hand, and the running timer adds none because no events are processed
    // here. Six steps stop the slide in the middle, before its thirteenth and last.
    for (int i = 0; i < 6; ++i)
        panel.slideStep();
    // The bells button opens the reduced settings window in any mode.
    clickPanelButton(panel, "bellsButton");
    QCOMPARE(started.program.settingsWindow().size(), QSize(650, 490));
    // Read after the click, so the next step is measured from where the picture really stood when
    // the panel turned round.
    const int outAtClick = timetable->x();
    panel.slideStep();
    QCOMPARE(timetable->x(), outAtClick - PanelSlide::kStep); // on its way back
    // A whole way back takes 13 steps, so 20 are plenty. The limit keeps a slide that never ends
    // from hanging the test, and the timer check after it then fails.
    for (int i = 0; i < 20 && slideTimer->isActive(); ++i)
        panel.slideStep();
    QVERIFY(!slideTimer->isActive());
    // The slide was sent back by the click, so no delayed return may be left waiting to start the
    // movement again.
    QVERIFY(!control<QTimer>(panel, "slideBackTimer")->isActive());
    QCOMPARE(panel.width(), 105);
    QCOMPARE(control<PictureButton>(panel, "menuButton")->x(), 0);

    // Where the window must stay on screen, the content slides: the strip is 8 pixels wide.
    panel.setSlidesContent(true);
    QCOMPARE(panel.pos().x(), 0);
    QCOMPARE(panel.width(), 8);
    QCOMPARE(timetable->x(), -97);

    moveMouseOver(timetable); // back at rest: the next move opens it again
    QVERIFY(slideTimer->isActive());
}

void TestShell::panelButtonsInLocalMode()
{
    StartedProgram started;
    Program &p = started.program;
    QCOMPARE(p.source.isLocal(), true);
    clickPanelButton(*p.sidePanel, "timetableButton");
    QVERIFY(p.messageWindow().isVisible());
    QCOMPARE(shownMessage(p.messageWindow()), QStringLiteral("Вы не подключены к серверу"));
    QVERIFY(!p.timetable().isVisible());
    // Closed before the next click, because both buttons give the same text and an open message
    // would hide that the second one had shown nothing.
    p.messageWindow().close();
    clickPanelButton(*p.sidePanel, "menuButton");
    QCOMPARE(shownMessage(p.messageWindow()), QStringLiteral("Вы не подключены к серверу"));
    QVERIFY(!p.timetable().isVisible());
    // Turning "Отображать боковую панель" off hides the panel at once.
    control<QCheckBox>(p.settingsWindow(), "sidePanelBox")->setChecked(true);
    QVERIFY(p.sidePanel->isVisible());
    control<QCheckBox>(p.settingsWindow(), "sidePanelBox")->setChecked(false);
    QVERIFY(!p.sidePanel->isVisible());
}

void TestShell::platformChoice_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<bool>("xAnswers");
    // The choice expected from chosenPlatform, where an empty array means it picks none. "xcb"
    // needs all of these: a non-empty WAYLAND_DISPLAY, a DISPLAY, no QT_QPA_PLATFORM, and an X
    // server that answers.
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("xAsked");
    const QStringList wayland = {QStringLiteral("WAYLAND_DISPLAY=wayland-0"), QStringLiteral("DISPLAY=:1")};
    QTest::newRow("Wayland with XWayland") << wayland << true << QByteArray("xcb") << true;
    QTest::newRow("Wayland, the X server does not answer") << wayland << false << QByteArray() << true;
    QTest::newRow("Wayland without DISPLAY") << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-0")} << true
                                             << QByteArray() << false;
    // A platform set by the user wins without the X server being asked at all, whichever of the
    // two it names.
    QTest::newRow("the user chose wayland") << (wayland + QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland")})
                                            << true << QByteArray() << false;
    QTest::newRow("the user chose xcb") << (wayland + QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")}) << true
                                        << QByteArray() << false;
    QTest::newRow("X11 session") << QStringList{QStringLiteral("DISPLAY=:0")} << true << QByteArray() << false;
    // A variable that is present but empty counts as not set, so this is treated like the X11
    // session above.
    QTest::newRow("empty WAYLAND_DISPLAY") << QStringList{QStringLiteral("WAYLAND_DISPLAY="), QStringLiteral("DISPLAY=:0")}
                                           << true << QByteArray() << false;
    QTest::newRow("no display at all") << QStringList{} << true << QByteArray() << false;
}

void TestShell::platformChoice()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, xAnswers);
    QFETCH(QByteArray, platform);
    QFETCH(bool, xAsked);
    QProcessEnvironment env;
    // Splits at the first "=": section 0 is the name, and everything from section 1 on is the
    // value. "WAYLAND_DISPLAY=" therefore gives a variable that exists with an empty value.
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    // Records every question put to the X server. The comparison at the end then checks that it
    // was asked at most once, and with the value of DISPLAY.
    QByteArrayList asked;
    const QByteArray chosen = chosenPlatform(env, [&](const QByteArray &display) {
        asked << display;
        return xAnswers;
    });
    QCOMPARE(chosen, platform);
    QCOMPARE(asked, xAsked ? QByteArrayList{":1"} : QByteArrayList{});
}

void TestShell::secondCopyIsRefused()
{
    // The first copy: the real program, in a folder of its own.
    TestProgramFolder firstFolder;
    QProcess first;
    first.setWorkingDirectory(firstFolder.path());
    first.start(QStringLiteral(UROKOMER_BINARY), {});
    QVERIFY(first.waitForStarted());
    // A guard made only to learn where the lock file is. It never tries to take the lock, so it
    // does not get in the way of the real program.
    const QString lock = InstanceGuard().lockPath();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 10000);
    // The lock appears before the rest of the start is done. The "local" folder shows that this
    // copy got past the check and went on loading.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(firstFolder.file(QStringLiteral("local"))).isDir(), 10000);

    // A second real copy keeps running with its message, and loads nothing.
    TestProgramFolder secondFolder;
    QProcess second;
    second.setWorkingDirectory(secondFolder.path());
    second.start(QStringLiteral(UROKOMER_BINARY), {});
    QVERIFY(second.waitForStarted());
    // Something that must not happen cannot be waited for, so the copy gets 1.5 s in which it
    // would have created its folders.
    QTest::qWait(1500);
    QCOMPARE(second.state(), QProcess::Running);
    QVERIFY(!QFileInfo(secondFolder.file(QStringLiteral("local"))).exists());
    second.kill();
    second.waitForFinished();

    // The same copy in this process: its message carries the exit flag, and closing it ends it.
    {
        StartedProgram refused;
        MessageWindow &message = refused.program.messageWindow();
        QVERIFY(message.isVisible());
        QCOMPARE(shownMessage(message), QStringLiteral("Программа уже запущена"));
        QVERIFY(!QFileInfo(refused.folder.file(QStringLiteral("local"))).exists());
        QTest::mouseClick(control<QPushButton>(message, "okButton"), Qt::LeftButton);
        QCOMPARE(refused.ends, 1);
    }
    QCOMPARE(first.state(), QProcess::Running);

    // The first copy killed: its lock is stale, and a new copy starts normally.
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished());
    StartedProgram next;
    QVERIFY(!next.program.messageWindow().isVisible());
    QVERIFY(QFileInfo(next.folder.file(QStringLiteral("local"))).isDir());
}

// Both copies of the real program in one folder: the second, refused and then ended, has
// written nothing into the log of the first.
void TestShell::secondCopyLeavesTheRunningCopysLog()
{
    TestProgramFolder folder;
    const QString log = folder.file(QStringLiteral("urokomer.log"));
    // A log that cannot be opened yet reads as empty, so the polling below just goes on until the
    // file is there.
    const auto logBytes = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QProcess first;
    first.setWorkingDirectory(folder.path());
    first.start(QStringLiteral(UROKOMER_BINARY), {});
    QVERIFY(first.waitForStarted());
    // A failed QVERIFY or QCOMPARE returns from the test at once. The guard ends the first copy on
    // that path too, so it cannot keep the lock and spoil the tests after this one.
    const auto endFirst = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder.file(QStringLiteral("local"))).isDir(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(logBytes().contains("program запуск"), 10000);
    // The first copy's start is written whole: its log stands still.
    QByteArray before = logBytes();
    // std::exchange stores the new reading in `before` and hands back the previous one. When both
    // are equal the log did not grow for half a second. Twenty rounds limit this to 10 s, and
    // `before` holds the latest reading either way.
    for (int wait = 0; wait < 20; ++wait) {
        QTest::qWait(500);
        if (std::exchange(before, logBytes()) == before)
            break;
    }

    QProcess second;
    second.setWorkingDirectory(folder.path());
    second.start(QStringLiteral(UROKOMER_BINARY), {});
    QVERIFY(second.waitForStarted());
    QTest::qWait(1500);
    QCOMPARE(second.state(), QProcess::Running); // showing "Программа уже запущена"
    // Ended as the system ends a program: the way that logs its end.
    ::kill(pid_t(second.processId()), SIGTERM);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(first.state(), QProcess::Running);
    // Leaves time for a late write to reach the file before the log is compared byte for byte.
    QTest::qWait(500);
    QCOMPARE(logBytes(), before);
}

void TestShell::lockIsFreeAfterFirstCopyEnds()
{
    {
        // Two guards in one process are enough for this: the lock belongs to the guard object, so
        // the second is refused although the process is the same.
        InstanceGuard first;
        QCOMPARE(first.tryAcquire(), InstanceGuard::Outcome::Acquired);
        InstanceGuard second;
        QCOMPARE(second.tryAcquire(), InstanceGuard::Outcome::HeldElsewhere);
    }
    // The block above has destroyed both guards. The lock must be free as soon as its holder is
    // gone, without the process having to end.
    InstanceGuard again;
    QCOMPARE(again.tryAcquire(), InstanceGuard::Outcome::Acquired);
}

// A runtime folder on a full disk: the lock cannot be made, which is no running copy.
void TestShell::lockThatCannotBeMadeIsToldAndTheProgramRuns()
{
    FullDisk disk;
    // Not every machine allows the small disk to be mounted. The test is then skipped with the
    // reason, not failed.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.whyNot()));
    QVERIFY(disk.fill());
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Set up before the variable is changed, so the old value comes back on every way out of the
    // test, a failed check included.
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runtime); });
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(disk.path()));

    // The order of the locals matters at the end as well: the program goes first, then the
    // variable is restored, and the disk, declared first, goes last, when nothing uses it any
    // more.
    StartedProgram started;
    MessageWindow &message = started.program.messageWindow();
    QVERIFY(message.isVisible());
    // The folder's path in the text tells the user where the trouble is and sets this message
    // apart from "Программа уже запущена".
    QVERIFY2(shownMessage(message).contains(disk.path()), qPrintable(shownMessage(message)));
    QVERIFY(QFileInfo(started.folder.file(QStringLiteral("local"))).isDir()); // the start went on
    QTest::mouseClick(control<QPushButton>(message, "okButton"), Qt::LeftButton);
    // A lock that cannot be made is only told about. Closing the message must not end the program,
    // unlike the refusal of a second copy.
    QCOMPARE(started.ends, 0);
}

// What a killed copy left half-done: temporary files of interrupted saves, and a "server"
// folder put aside while a download took its place.
void TestShell::startTidiesWhatAKillLeft()
{
    TestProgramFolder folder;
    // Leftovers and good files are mixed: the names with a six-character ending stand for
    // unfinished saves, and the plain "local/spisok.ini" beside one of them must survive.
    for (const char *file : {"local/spisok.ini.Ab12Cd", "server.old/spisok.ini", "server.download/spisok.ini",
                             "data.bcs.x1Y2z3", "local/spisok.ini"})
        folder.writeFile(QString::fromLatin1(file), "x\r\n");
    Program program(folder.path());
    program.onEnd = [] {};
    program.start();
    for (const char *gone : {"local/spisok.ini.Ab12Cd", "server.old", "server.download", "data.bcs.x1Y2z3"})
        QVERIFY2(!QFileInfo::exists(folder.file(QString::fromLatin1(gone))), gone);
    // The test itself writes nothing under "server", so the text found there shows that start()
    // put a folder back in its place and did not just delete both.
    QCOMPARE(folder.readFile(QStringLiteral("server/spisok.ini")), QByteArray("x\r\n"));
    // The tidying has to go by the ending of the name: the finished file starts with the same
    // "spisok.ini" as the leftover that was removed.
    QCOMPARE(folder.readFile(QStringLiteral("local/spisok.ini")), QByteArray("x\r\n"));
}

// Returns what qExec returns, which is 0 when no test failed. No application object is made here,
// and these tests create widgets, so the caller must have a QApplication before calling this.
int runShellTests(int argc, char **argv)
{
    TestShell test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_shell.moc"

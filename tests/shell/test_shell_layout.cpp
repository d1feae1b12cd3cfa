// How the bell editor, the message window, the clock widget and the side panel stand on a
// laptop's screen at each desktop scale with a large font: nothing cut, nothing overlapping,
// nothing out of reach, and the widget and the panel in their places.

#include "fakes.h"
#include "layout_check.h"
#include "program_folder.h"
#include "scheme_lines.h"
#include "shell_controls.h"

#include "files/text_file.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/fitted_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QScreen>
#include <QtTest>

namespace {

const QString kCodepage = QStringLiteral("windows-1251");

// A full Monday of ten lessons, so that every row of the grid shows times.
QStringList fullMonday()
{
    std::vector<Lesson> lessons;
    for (int i = 0; i < 10; ++i)
        lessons.push_back({8 + i, 0, 45, 10});
    return schemeLines({{1, lessons}});
}

// What a screenshot is called: the window's state and the scale it was taken at.
QString shotName(const QString &state)
{
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    return state + QStringLiteral("_scale_") + QString::fromLatin1(scale.isEmpty() ? QByteArray("1") : scale);
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A started program on a Monday morning whose local list holds `names` (every scheme a full
// Monday), its widget and side panel shown.
struct StartedProgram {
    TestProgramFolder folder{TestProgramFolder::WithTemplate};
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingPlayers players;
    Program program{folder.path()};

    explicit StartedProgram(const QStringList &names)
    {
        QString error;
        QDir().mkpath(folder.file(QStringLiteral("local")));
        const QStringList header{QStringLiteral("Уроки закончились."), QStringLiteral("Уроки закончились."), QStringLiteral("---"),
                                 QStringLiteral("Ждём"), QStringLiteral("Ждём"), QStringLiteral("---")};
        writeTextLines(folder.file(QStringLiteral("local/spisok.ini")), header + names, kCodepage, &error);
        for (const QString &name : names)
            writeTextLines(folder.file(QStringLiteral("local/") + name + QStringLiteral(".ini")), fullMonday(), kCodepage, &error);
        program.clock = clock;
        program.makeMediaPlayer = players.factory();
        program.randomIndex = [](int) { return 0; };
        program.onEnd = [] {};
        program.trayAvailable = [] { return true; };
        clock->set(QDateTime(QDate(2026, 12, 21), QTime(8, 10))); // a Monday, in lesson 1
        program.start();
        control<QCheckBox>(program.settingsWindow(), "sidePanelBox")->setChecked(true);
    }
};

// Every problem of the bell editor's group and what it holds, in the window it is shown in.
QStringList editorProblems(const QWidget &window)
{
    const QWidget *group = control<QListWidget>(window, "schemeList")->parentWidget();
    QStringList problems;
    // Within the window, or in a part of it that scrolls.
    if (!window.rect().contains(QRect(group->mapTo(&window, QPoint(0, 0)), group->size()))
        && !layout_check::insideScrollArea(group, &window))
        problems << QStringLiteral("the bell group sticks out of the window");
    layout_check::checkChildren(group, &window, problems);
    return problems;
}

// The mouse moved over the panel's top picture, as the desktop reports it.
void moveMouseOverPanel(SidePanel &panel)
{
    PictureButton *button = control<PictureButton>(panel, "timetableButton");
    const QPointF inside = QRectF(button->rect()).center();
    QMouseEvent move(QEvent::MouseMove, inside, button->mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
}

} // namespace

class TestShellLayout final : public QObject {
    Q_OBJECT

private slots:
    void editorFitsInEveryState_data();
    void editorFitsInEveryState();
    void messageWindowFitsItsText_data();
    void messageWindowFitsItsText();
    void widgetStandsWholeAtTheBottomCentre_data();
    void widgetStandsWholeAtTheBottomCentre();
    void sidePanelStandsAtTheScreenEdge();
    void placesFollowTheScreen_data();
    void placesFollowTheScreen();
};

void TestShellLayout::editorFitsInEveryState_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("edited");
    const QStringList two{QStringLiteral("Основное расписание"), QStringLiteral("Сокращённые уроки")};
    QTest::newRow("full form, a scheme selected") << true << two << false;
    QTest::newRow("full form, a day edited") << true << two << true;
    QTest::newRow("full form, the list empty") << true << QStringList() << false;
    QTest::newRow("bell schedules only, a scheme selected") << false << two << false;
    QTest::newRow("bell schedules only, the list empty") << false << QStringList() << false;
}

void TestShellLayout::editorFitsInEveryState()
{
    QFETCH(bool, full);
    QFETCH(QStringList, names);
    QFETCH(bool, edited);
    StartedProgram started(names);
    openSettingsWindow(started.program, full);
    SettingsWindow &window = started.program.settingsWindow();
    if (edited) {
        control<QComboBox>(window, "lesson3Length")->setCurrentIndex(1);
        control<QComboBox>(window, "lesson5Break")->setCurrentIndex(2);
    }
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QStringList problems = editorProblems(window);
    layout_check::saveScreenshot(window, shotName(QStringLiteral("editor_") + QString::fromLatin1(QTest::currentDataTag())
                                                                                  .replace(QLatin1Char(' '), QLatin1Char('_'))
                                                                                  .remove(QLatin1Char(','))));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void TestShellLayout::messageWindowFitsItsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << QStringLiteral("Данные сохранены");
    QTest::newRow("two lines") << QStringLiteral("Вы действительно хотите удалить расписание звонков\r\nОсновное расписание?");
    QTest::newRow("long") << QStringLiteral(
        "Файл расписания «/home/школа/Урокомер/local/Основное расписание.ini» не прочитан: в строке 4 "
        "поле 17 не время урока. Расписание показано пустым; исправьте файл или сохраните расписание "
        "заново в окне настроек. Пока файл не исправлен, звонки по этому расписанию не подаются.");
    QStringList files;
    for (int n = 1; n <= 40; ++n)
        files << QStringLiteral("/home/школа/Урокомер/local/Расписание номер %1.ini").arg(n);
    QTest::newRow("longer than the screen") << QStringLiteral("Не прочитаны файлы расписаний:\n") + files.join(QLatin1Char('\n'));
}

void TestShellLayout::messageWindowFitsItsText()
{
    QFETCH(QString, text);
    StartedProgram started({QStringLiteral("Основное расписание")});
    MessageWindow &window = started.program.messageWindow();
    started.program.showMessage(text);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(shownMessage(window), text);
    const QStringList problems = layout_check::problemsOf(window);
    layout_check::saveScreenshot(window, shotName(QStringLiteral("message_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QVERIFY(available().contains(window.frameGeometry()));
    // The button that closes it is there to press.
    QVERIFY(control<QPushButton>(window, "okButton")->isVisible());
}

void TestShellLayout::widgetStandsWholeAtTheBottomCentre_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << QStringLiteral("Перейдите в настройки");
    QTest::newRow("two lines") << QStringLiteral("Основное расписание\r\nИдёт 1 урок. До окончания урока 35 минут");
}

// The widget keeps its designed size (scaled with the screen, as every logical size is) and
// stands whole at the bottom centre of the desktop; its text is fitted into it, however large
// the font.
void TestShellLayout::widgetStandsWholeAtTheBottomCentre()
{
    QFETCH(QString, text);
    StartedProgram started({QStringLiteral("Основное расписание")});
    ClockWidget &widget = *started.program.clockWidget;
    FittedLabel *label = control<FittedLabel>(widget, "statusLabel");
    label->setText(text);
    started.program.sidePanel->placeWindows();
    QVERIFY(widget.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
    layout_check::saveScreenshot(widget, shotName(QStringLiteral("widget_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));

    const QStringList problems = layout_check::problemsOf(widget);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QCOMPARE(widget.size(), QSize(ClockWidget::designWidth, 40));
    QVERIFY2(available().contains(widget.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(widget.x()).arg(widget.y()).arg(widget.width()).arg(widget.height())));
    QCOMPARE(widget.geometry().bottom(), available().bottom());
    QVERIFY(qAbs(widget.geometry().center().x() - QGuiApplication::primaryScreen()->geometry().center().x()) <= 1);

    const FittedText shown = label->fitted();
    const QFontMetrics metrics(shown.font);
    const QStringList lines = shown.text.split(QLatin1Char('\n'));
    QVERIFY2(metrics.height() * lines.size() <= label->contentsRect().height(),
             qPrintable(QStringLiteral("%1 lines of %2 pixels in %3").arg(lines.size()).arg(metrics.height()).arg(label->contentsRect().height())));
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
}

// At rest only the pictures' right 8 pixels are on the screen, at its left edge; slid out, the
// three pictures stand whole on it. Either way the panel is within the desktop's height.
void TestShellLayout::sidePanelStandsAtTheScreenEdge()
{
    StartedProgram started({QStringLiteral("Основное расписание")});
    SidePanel &panel = *started.program.sidePanel;
    panel.placeWindows();
    QVERIFY(panel.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QRect desktop = available();
    const char *const buttons[] = {"timetableButton", "menuButton", "bellsButton"};
    const auto onScreen = [&](const char *name) {
        const PictureButton *button = control<PictureButton>(panel, name);
        return QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).intersected(desktop);
    };
    for (const char *name : buttons) {
        const QRect shown = onScreen(name);
        QCOMPARE(shown.left(), desktop.left());
        QCOMPARE(shown.width(), 8);
        QCOMPARE(shown.height(), 100);
    }

    // Slid out: thirteen events of the slide.
    moveMouseOverPanel(panel);
    for (int i = 0; i < 13; ++i)
        panel.slideStep();
    layout_check::saveScreenshot(panel, shotName(QStringLiteral("side_panel_out")));
    const QStringList problems = layout_check::problemsOf(panel);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    for (const char *name : buttons) {
        const PictureButton *button = control<PictureButton>(panel, name);
        QCOMPARE(onScreen(name).size(), button->size());
        QCOMPARE(button->size(), QSize(105, 100));
    }
}

void TestShellLayout::placesFollowTheScreen_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<QPoint>("widget");
    QTest::addColumn<QPoint>("panel");
    QTest::newRow("laptop") << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 728) << QPoint(532, 688) << QPoint(-97, 214);
    QTest::newRow("laptop at scale 2") << QRect(0, 0, 683, 384) << QRect(0, 0, 683, 364) << QPoint(191, 324) << QPoint(-97, 22);
    QTest::newRow("right of another screen") << QRect(1920, 0, 1366, 768) << QRect(1920, 0, 1366, 728)
                                             << QPoint(1920 + 532, 688) << QPoint(1920 - 97, 214);
    QTest::newRow("below another screen") << QRect(0, 1080, 1366, 768) << QRect(0, 1080, 1366, 728)
                                          << QPoint(532, 1080 + 688) << QPoint(-97, 1080 + 214);
}

// The widget and the panel stand on the screen they are placed on, wherever the desktop puts
// that screen among others.
void TestShellLayout::placesFollowTheScreen()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, desktop);
    QFETCH(QPoint, widget);
    QFETCH(QPoint, panel);
    QCOMPARE(widgetPlacement(screen, desktop, QSize(ClockWidget::designWidth, 40)), widget);
    QCOMPARE(panelRestingPlace(screen), panel);
}

int runShellLayoutTests(int argc, char **argv)
{
    TestShellLayout tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_shell_layout.moc"

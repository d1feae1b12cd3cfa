// The settings window and its pages laid out on the screen they open on: the full form, the
// bell schedules only, the question overlay shown, the calendar page (editable and from the
// server) and the log window. None cuts a text, overlaps two controls or leaves one out of
// reach, at whatever scale and font the test runs with.

#include "error_reports.h"
#include "fakes.h"
#include "layout_check.h"
#include "program_folder.h"
#include "shell_controls.h"

#include "settings_ui/settings_window.h"
#include "shell_ui/program.h"

#include <QGroupBox>
#include <QPushButton>
#include <QtTest>

namespace {

// A program on the demo schemes on Monday 21.12.2026 at noon, with sounds to choose from.
struct OnDemo {
    OnDemo()
    {
        const QString local = folder.file(QStringLiteral("local"));
        QDir().mkpath(local);
        for (const QString &file : QDir(QStringLiteral(UROKOMER_APP_DIR "/local")).entryList(QDir::Files))
            QFile::copy(QStringLiteral(UROKOMER_APP_DIR "/local/") + file, local + QLatin1Char('/') + file);
        for (const char *file : {"sound/1/begin/Звонок на урок.mp3", "sound/1/peremena/Перемена.mp3",
                                 "sound/1/end/Учебный день завершён.mp3", "sound/3/Колокольчик.mp3"})
            folder.writeFile(QString::fromUtf8(file), "mp3");
        clock->set(QDateTime(QDate(2026, 12, 21), QTime(12, 0)));
        program = std::make_unique<Program>(folder.path());
        program->clock = clock;
        program->makeMediaPlayer = players.factory();
        program->onEnd = [] {};
        program->start();
    }
    SettingsWindow &settings() { return program->settingsWindow(); }

    TestProgramFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingPlayers players;
    std::unique_ptr<Program> program;
};

// Shows `window`, checks it and saves its picture as `name`.
void verifyLaidOut(QWidget &window, const QString &name)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The layouts settle on the events of the show.
    QApplication::processEvents();
    layout_check::saveScreenshot(window, name);
    const QStringList problems = layout_check::problemsOf(window);
    QVERIFY2(problems.isEmpty(), qPrintable(name + QStringLiteral(":\n") + problems.join(QLatin1Char('\n'))));
    // Whole on the screen, its frame too.
    const QRect area = window.screen()->availableGeometry();
    QVERIFY2(area.contains(window.frameGeometry()),
             qPrintable(QStringLiteral("%1: frame %2,%3 %4x%5 is not within the screen's %6x%7")
                            .arg(name).arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                            .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())
                            .arg(area.width()).arg(area.height())));
}

} // namespace

class TestSettingsLayout final : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { closeErrors(); }

    void settingsWindow_data();
    void settingsWindow();
    void questionOverlay();
    void calendarPage_data();
    void calendarPage();
    void logWindow();
};

void TestSettingsLayout::settingsWindow_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("announcements");
    QTest::newRow("full form") << true << true;
    QTest::newRow("full form, announcements off") << true << false;
    QTest::newRow("bell schedules only") << false << true;
}

void TestSettingsLayout::settingsWindow()
{
    QFETCH(bool, full);
    QFETCH(bool, announcements);
    OnDemo demo;
    SettingsWindow &window = demo.settings();
    control<QCheckBox>(window, "announcementsBox")->setChecked(announcements);
    window.showForm(full, demo.clock->now().date());
    verifyLaidOut(window, QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
}

void TestSettingsLayout::questionOverlay()
{
    OnDemo demo;
    SettingsWindow &window = demo.settings();
    window.showForm(true, demo.clock->now().date());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bool answered = false;
    window.askYesNo(QStringLiteral("Вы действительно хотите удалить расписание звонков\r\n"
                                   "«Сокращённые уроки перед праздником»?"),
                    [&](bool) { answered = true; });
    verifyLaidOut(window, QStringLiteral("question"));
    // The overlay stands within the window, whole.
    const QWidget *overlay = control<QFrame>(window, "questionOverlay");
    QVERIFY(window.rect().contains(overlay->geometry()));
    control<QPushButton>(window, "noButton")->click();
    QVERIFY(answered);
}

void TestSettingsLayout::calendarPage_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("local") << BellSource::localFolder();
    QTest::newRow("server") << BellSource::serverFolder();
}

void TestSettingsLayout::calendarPage()
{
    QFETCH(QString, source);
    OnDemo demo;
    demo.folder.writeFile(QStringLiteral("server/calendar.ini"), "01.01.2027:-\r\nне дата\r\n");
    demo.program->source.setFolder(source);
    SettingsWindow &window = demo.settings();
    window.showForm(true, demo.clock->now().date());
    window.show();
    control<QPushButton>(window, "calendarButton")->click();
    verifyLaidOut(*control<QWidget>(window, "calendarPage"), QStringLiteral("calendar_") + source);
}

void TestSettingsLayout::logWindow()
{
    OnDemo demo;
    SettingsWindow &window = demo.settings();
    window.showForm(true, demo.clock->now().date());
    window.show();
    control<QPushButton>(window, "logButton")->click();
    verifyLaidOut(*control<QWidget>(window, "logWindow"), QStringLiteral("log"));
}

int runSettingsLayoutTests(int argc, char **argv)
{
    TestSettingsLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings_layout.moc"

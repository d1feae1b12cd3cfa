// The settings window: every stored setting loaded at start, each control storing its cell
// at once, the close of the window, and the start-with-the-system entries.

#include "error_reports.h"
#include "fakes.h"
#include "immutable_folder.h"
#include "program_folder.h"
#include "settings_cells.h"
#include "shell_controls.h"

#include "files/ini_file.h"
#include "log/event_log.h"
#include "settings_ui/settings_window.h"
#include "settings_ui/sound_outputs_dialog.h"
#include "shell_ui/clock_widget.h"
#include "shell_ui/message_window.h"
#include "shell_ui/program.h"
#include "shell_ui/side_panel.h"
#include "timetable_ui/timetable_window.h"
#include "widgets_ui/picture_button.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QtTest>

#include <functional>

#include <unistd.h>

namespace {

using Cells = std::vector<std::tuple<const char *, int, QString>>;

// A program started on a template whose cells were first set to `cells`, on a fixed date, on
// a desktop with a tray unless told otherwise; `beforeStart` is given the database just before
// the program starts.
struct Started {
    // The order matters: the schemes, the database, its cells and the sounds are on the disk and
    // the clock is set before Program is made, so the start finds them as a real one would.
    // `beforeStart` runs between the making of the program and its start, the last moment to lock
    // or change the database.
    explicit Started(const Cells &cells = {}, const QDate &today = QDate(2026, 12, 21), bool demoSchemes = false,
                     bool tray = true, const std::function<void(const QString &database)> &beforeStart = {})
    {
        // Without these the folder has no bell schemes, which the test of hidden arrows relies on.
        // Tests that expect the text of a lesson ask for them.
        if (demoSchemes) {
            QDir().mkpath(folder.file(QStringLiteral("local")));
            for (const QString &file : QDir(QStringLiteral(UROKOMER_APP_DIR "/local")).entryList(QDir::Files))
                QFile::copy(QStringLiteral(UROKOMER_APP_DIR "/local/") + file, folder.file(QStringLiteral("local/") + file));
        }
        QFile::copy(folder.file(QStringLiteral("data.000")), database());
        // Written straight into the file, before a program has opened it, so the start reads them
        // as settings stored earlier.
        for (const auto &[column, id, value] : cells)
            setCell(database(), column, id, value);
        // Two files give the lesson start chooser an index 1 to pick. No file is put into the
        // folders of the other sounds, so a chooser can be seen disabled for want of files.
        folder.writeFile(QStringLiteral("sound/1/begin/a.mp3"), "a");
        folder.writeFile(QStringLiteral("sound/1/begin/b.mp3"), "b");
        clock->set(QDateTime(today, QTime(12, 0)));
        makeProgram(tray);
        if (beforeStart)
            beforeStart(database());
        program->start();
    }
    // The program ended and started again on the same folder, with a tray.
    void restart()
    {
        // Ended before the new one is made: assigning the new pointer alone would build the second
        // Program while the first still held the same folder.
        program.reset();
        makeProgram(true);
        program->start();
    }
    // Makes the program without starting it, with its clock, players, end and tray replaced by the
    // test's. They must be in place before start(). A restart goes through here too, so the new
    // program's players are added to the same `players.made` list, after those of the old one.
    void makeProgram(bool tray)
    {
        program = std::make_unique<Program>(folder.path());
        program->clock = clock;
        program->makeMediaPlayer = players.factory();
        program->onEnd = [] {};
        // Captured by value, as the parameter is gone by the time the program asks.
        program->trayAvailable = [tray] { return tray; };
    }
    QString database() const { return folder.file(QStringLiteral("data.bcs")); }
    // Reads the database file itself, past the running program, so a comparison shows what was
    // really stored and not what a control displays.
    QString cell(const char *column, int id) const { return cellOf(database(), column, id); }
    // The reference belongs to the present program: after restart() or program.reset() it must be
    // taken anew.
    SettingsWindow &settings() { return *program->settingsWindow; }

    // Declared before `program`, as are the clock and the players: members are destroyed in
    // reverse order, so the program ends while its folder, clock and players still exist.
    TestProgramFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Kept in the order they were made, and the tests count on that order: for the first program,
    // index 1 is the player the music volume goes to and index 2 the one of the preview.
    RecordingPlayers players;
    std::unique_ptr<Program> program;
};

// What a user does to one control of the settings window, found by its object name.
using Act = std::function<void(SettingsWindow &)>;
// Returns the act without doing it, so that a data row can hold it before there is a window. Only
// the pointer to the name is captured, so the name must be a string literal. A box set to the
// state it already has sends no toggle, so a row has to ask for the other state.
Act check(const char *box, bool on)
{
    return [=](SettingsWindow &window) { control<QCheckBox>(window, box)->setChecked(on); };
}
// Looked up as QAbstractButton, so that one helper serves radio buttons and push buttons alike.
Act click(const char *button)
{
    return [=](SettingsWindow &window) { control<QAbstractButton>(window, button)->click(); };
}
// The value must differ from the one loaded at the start: QSlider reports no change for an equal
// value, and nothing would be stored.
Act slide(const char *bar, int value)
{
    return [=](SettingsWindow &window) { control<QSlider>(window, bar)->setValue(value); };
}
// The index must exist and differ from the current one, or the chooser reports no change.
Act choose(const char *chooser, int index)
{
    return [=](SettingsWindow &window) { control<QComboBox>(window, chooser)->setCurrentIndex(index); };
}


} // namespace

// Each slot ending in _data fills a table, and the slot of the same name runs once for each of its
// rows. Every test makes its own program folder, so none depends on what another one stored or on
// the order they run in.
class TestSettingsWindow final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each data row, even a failed one. An error box left
    // open would otherwise be read by shownError() in the next test.
    void cleanup() { closeErrors(); }

    void gridSizesAreResetEverySixtyDays_data();
    void gridSizesAreResetEverySixtyDays();
    void serverAddressAndPortAreChecked_data();
    void serverAddressAndPortAreChecked();
    void loadAppliesEveryValue();
    void badNumbersTakeDesignValuesAndAreNamed();
    void handlersStoreTheirCells_data();
    void handlersStoreTheirCells();
    void chosenButtonRereadsItsIndex();
    void closingStoresAddressAndPortTogether();
    void closingTheReducedFormStoresNothing();
    void autostartEntries();
    void twoProgramFoldersKeepTheirOwnAutostartEntries_data();
    void twoProgramFoldersKeepTheirOwnAutostartEntries();
    void columnWidthDragLandsOnItsStep();
    void captionsAndChoosersShowTheirWholeText();
    void bothWaysToTheMenuHiddenWithoutATrayBringsTheWidgetBack_data();
    void bothWaysToTheMenuHiddenWithoutATrayBringsTheWidgetBack();
    void databaseTurnsReadOnlyWhileRunning();
    void refusedStoreNamesTheSettingAndTheFile_data();
    void refusedStoreNamesTheSettingAndTheFile();
    void unreadableDatabaseRunsOnTheTemplate_data();
    void unreadableDatabaseRunsOnTheTemplate();
    void damagedIniFileKeepsTheSettings_data();
    void damagedIniFileKeepsTheSettings();
    void soundOutputsAreChosenAndStored();
};

// Both sides of the limit, counted back from 21.12.2026: 22.10.2026 is 60 days back and keeps the
// sizes, 21.10.2026 is 61 days back and resets them.
void TestSettingsWindow::gridSizesAreResetEverySixtyDays_data()
{
    QTest::addColumn<QString>("lastReset");
    QTest::addColumn<bool>("reset");
    const QDate today(2026, 12, 21);
    QTest::newRow("60 days back") << today.addDays(-60).toString(QStringLiteral("dd.MM.yyyy")) << false;
    QTest::newRow("61 days back") << today.addDays(-61).toString(QStringLiteral("dd.MM.yyyy")) << true;
    // A date ahead of today, as after a wrong clock was put right, does not count as old: the
    // sizes and the date stay.
    QTest::newRow("in the future") << today.addDays(5).toString(QStringLiteral("dd.MM.yyyy")) << false;
    // Shaped like a date, but February has no 31st day, so there is no last reset to count from
    // and the sizes are reset.
    QTest::newRow("not a date") << QStringLiteral("31.02.2026") << true;
}

// Stores a grid of 30 classes by 9 lessons with the date of its last reset, then lets the start
// decide. A reset brings 17 by 6 and today's date, otherwise the three cells stay exactly as
// written.
void TestSettingsWindow::gridSizesAreResetEverySixtyDays()
{
    QFETCH(QString, lastReset);
    QFETCH(bool, reset);
    Started s({{"set_3", 7, QStringLiteral("30")}, {"set_3", 8, QStringLiteral("9")}, {"set_3", 9, lastReset}});
    QCOMPARE(s.cell("set_3", 7), reset ? QStringLiteral("17") : QStringLiteral("30"));
    QCOMPARE(s.cell("set_3", 8), reset ? QStringLiteral("6") : QStringLiteral("9"));
    QCOMPARE(s.cell("set_3", 9), reset ? QStringLiteral("21.12.2026") : lastReset);
    // Comparing the grid as well as the cells shows that the reset comes before the timetable is
    // built: done later, the cells would say 17 while the grid still had 30.
    QCOMPARE(s.program->timetable().gridClasses(), reset ? 17 : 30); // the grid built at the start
    QCOMPARE(s.program->timetable().gridLessons(), reset ? 6 : 9);
}

void TestSettingsWindow::serverAddressAndPortAreChecked_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("shownAddress");
    QTest::addColumn<QString>("shownPort");
    QTest::newRow("good") << "10.0.0.25" << "8080" << "10.0.0.25" << "8080";
    // An address of three numbers instead of four and a port with a letter: both come out empty,
    // not mended or cut to the part that could be read.
    QTest::newRow("three parts") << "1.2.3" << "80a" << "" << "";
    // 256 does not fit into a part of an address, whose largest value is 255, and a port cannot be
    // negative.
    QTest::newRow("part over 255") << "10.0.0.256" << "-1" << "" << "";
}

// Checks two places for each value, the field of the window and the source the program reads
// schemes from, so the two cannot disagree about what was accepted.
void TestSettingsWindow::serverAddressAndPortAreChecked()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, shownAddress);
    QFETCH(QString, shownPort);
    Started s({{"set_1", 3, address}, {"set_1", 4, port}});
    QCOMPARE(control<QLineEdit>(s.settings(), "serverAddressEdit")->text(), shownAddress);
    QCOMPARE(s.program->source.serverAddress(), shownAddress);
    QCOMPARE(control<QLineEdit>(s.settings(), "serverPortEdit")->text(), shownPort);
    QCOMPARE(s.program->source.serverPort(), shownPort);
}

void TestSettingsWindow::loadAppliesEveryValue()
{
    // Everything the other way round from the template, and a first start's empty cells.
    Started s({{"set_1", 5, "0"}, {"set_1", 6, "0"}, {"set_1", 8, "0"}, {"set_1", 9, "0"},
               {"set_2", 9, "0"}, {"set_3", 1, "1"}, {"set_2", 1, "0"}, {"set_2", 2, "35"},
               {"set_3", 6, "87"}, {"set_3", 2, "1"}, {"set_2", 3, "1"}, {"set_2", 4, "1"},
               {"set_2", 5, "0"}, {"set_2", 6, "1"}, {"set_3", 5, "1"}, {"set_3", 3, "1"}});
    SettingsWindow &window = s.settings();
    ClockWidget &widget = *s.program->clockWidget;
    QVERIFY(!control<QCheckBox>(window, "announcementsBox")->isChecked());
    // isHidden() tells the state of the group itself. isVisible() would be false for it in any
    // case while the window around it is not shown.
    QVERIFY(control<QGroupBox>(window, "announcementKind")->isHidden()
            && control<QGroupBox>(window, "soundGroup")->isHidden());
    QVERIFY(control<QRadioButton>(window, "bellButton")->isChecked());
    QVERIFY(control<QRadioButton>(window, "blackTextButton")->isChecked());
    QVERIFY(control<QLabel>(widget, "statusLabel")->styleSheet().contains(QLatin1String("#020202")));
    // Asked relative to the widget, which is itself switched off here: plain isVisible() would be
    // false for both arrows whatever their own state. With no schemes in the folder neither colour
    // of arrow may appear, even though black is chosen.
    QVERIFY(!control<PictureButton>(widget, "whiteLeftArrow")->isVisibleTo(&widget) && !control<PictureButton>(widget, "blackLeftArrow")->isVisibleTo(&widget)); // no schemes
    QVERIFY(!control<QCheckBox>(window, "sidePanelBox")->isChecked() && !s.program->sidePanel->isVisible());
    QVERIFY(!control<QCheckBox>(window, "clockShownBox")->isChecked() && !widget.isVisible());
    QVERIFY(control<QCheckBox>(window, "musicBox")->isChecked());
    QCOMPARE(control<QSlider>(window, "announcementVolume")->value(), 0);
    // 0 is no change: no handler.
    QCOMPARE(control<QLabel>(window, "announcementVolumeLabel")->text(), QStringLiteral("Оповещение - 0"));
    QCOMPARE(control<QSlider>(window, "musicVolume")->value(), 35);
    QCOMPARE(control<QLabel>(window, "musicVolumeLabel")->text(), QStringLiteral("Музыка - 35"));
    // The stored 87 is not a multiple of 5: 87 / 5 is 17.4, the nearest step is 17, and 17 * 5
    // gives 85.
    QCOMPARE(control<QSlider>(window, "columnWidth")->value(), 85); // onto the slider's step of 5
    QVERIFY(control<QCheckBox>(window, "lessonZeroBox")->isChecked());
    // The box alone is not enough: the clock that works out the lessons must have taken the
    // setting too.
    QVERIFY(s.program->bellClock->lessonZero());
    // Random lesson start: the chooser keeps its first item, disabled; its index is not read.
    QVERIFY(control<QRadioButton>(window, "beginRandomButton")->isChecked());
    QComboBox *beginSound = control<QComboBox>(window, "beginSoundChooser");
    QCOMPARE(beginSound->currentIndex(), 0);
    QVERIFY(!beginSound->isEnabled() && !control<PictureButton>(window, "beginSoundPreview")->isEnabled());
    // Chosen break sound in an empty folder: the chooser and its preview are disabled.
    QVERIFY(control<QRadioButton>(window, "breakChosenButton")->isChecked());
    QVERIFY(!control<QComboBox>(window, "breakSoundChooser")->isEnabled());
    QVERIFY(control<QCheckBox>(window, "inTurnBox")->isChecked());
    QVERIFY(control<QCheckBox>(window, "endAsBreakBox")->isChecked());
    // First start: the reset date is stored, the empty grid sizes get their defaults.
    QCOMPARE(s.cell("set_3", 9), QStringLiteral("21.12.2026"));
    QCOMPARE(s.cell("set_3", 7), QStringLiteral("17"));
    QCOMPARE(s.cell("set_3", 8), QStringLiteral("6"));
    QCOMPARE(widget.height(), 40);
    // Empty grid sizes on a first start are ordinary, so their defaults are filled in without a
    // message to the user.
    QVERIFY(shownError().isEmpty());

    // Restarted, the program finds every value again.
    s.restart();
    // Taken through s.settings() again, since `window` refers to the window of the program that
    // restart() ended.
    QCOMPARE(control<QSlider>(s.settings(), "musicVolume")->value(), 35);
    QVERIFY(control<QRadioButton>(s.settings(), "blackTextButton")->isChecked());
}

// Four kinds of bad number at once: a word, an empty cell, a number far out of range and a letter.
// Each takes its own default, one message names them together, and the defaults are written back
// so that the next start has nothing left to complain of.
void TestSettingsWindow::badNumbersTakeDesignValuesAndAreNamed()
{
    Started s({{"set_2", 1, QStringLiteral("громко")}, {"set_2", 2, QString()}, {"set_3", 7, QStringLiteral("100000")},
               {"set_3", 6, QStringLiteral("x")}});
    // A damaged volume takes the delivered template's, not a silence.
    QCOMPARE(control<QSlider>(s.settings(), "announcementVolume")->value(), 80);
    QCOMPARE(control<QSlider>(s.settings(), "musicVolume")->value(), 40);
    QCOMPARE(control<QSlider>(s.settings(), "columnWidth")->value(), 55);
    QCOMPARE(s.program->timetable().gridClasses(), 17);
    const QString error = shownError();
    // One text, read once, must contain the four names: the user gets a single message for the
    // start, with each setting called by its Russian name.
    for (const char *named : {"громкость оповещения", "громкость музыки", "число классов", "ширина колонок"})
        QVERIFY2(error.contains(QString::fromUtf8(named)), qPrintable(error));

    // Once told, the values taken are stored: the next start neither repeats nor falls back.
    QCOMPARE(s.cell("set_2", 1), QStringLiteral("80"));
    QCOMPARE(s.cell("set_2", 2), QStringLiteral("40"));
    QCOMPARE(s.cell("set_3", 7), QStringLiteral("17"));
    QCOMPARE(s.cell("set_3", 6), QStringLiteral("55"));
    // Closed before the restart, so that an error found afterwards can only come from the second
    // start.
    closeErrors();
    s.restart();
    // The same 80 as before, but now read from the cell, since no message goes with it.
    QCOMPARE(control<QSlider>(s.settings(), "announcementVolume")->value(), 80);
    QVERIFY2(shownError().isEmpty(), qPrintable(shownError()));
}

// One row for each control: what is done to it, then the cell and the text that must be stored.
// Each act changes the state a fresh template gives, as a control left in its state has nothing to
// store.
void TestSettingsWindow::handlersStoreTheirCells_data()
{
    QTest::addColumn<Act>("act");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("value");
    QTest::newRow("announcements off") << check("announcementsBox", false) << "set_1" << 5 << "0";
    QTest::newRow("bell") << click("bellButton") << "set_1" << 6 << "0";
    QTest::newRow("black text") << click("blackTextButton") << "set_1" << 8 << "0";
    QTest::newRow("side panel off") << check("sidePanelBox", false) << "set_1" << 9 << "0";
    QTest::newRow("widget off") << check("clockShownBox", false) << "set_2" << 9 << "0";
    QTest::newRow("music") << check("musicBox", true) << "set_3" << 1 << "1";
    QTest::newRow("lesson 0") << check("lessonZeroBox", true) << "set_3" << 2 << "1";
    QTest::newRow("break instead of end") << check("endAsBreakBox", true) << "set_3" << 3 << "1";
    QTest::newRow("schemes in turn") << check("inTurnBox", true) << "set_3" << 5 << "1";
    QTest::newRow("announcement volume") << slide("announcementVolume", 55) << "set_2" << 1 << "55";
    QTest::newRow("music volume") << slide("musicVolume", 12) << "set_2" << 2 << "12";
    // A multiple of 5, so the slider stores it as it is; values between the steps are tried in
    // columnWidthDragLandsOnItsStep.
    QTest::newRow("column width") << slide("columnWidth", 65) << "set_3" << 6 << "65";
    // The cell holds 1 for a random sound and 0 for a chosen one, which is why this row and the
    // next expect opposite values.
    QTest::newRow("random lesson start") << click("beginRandomButton") << "set_2" << 3 << "1";
    QTest::newRow("chosen break") << click("breakChosenButton") << "set_2" << 5 << "0";
    QTest::newRow("chosen lesson start") << choose("beginSoundChooser", 1) << "set_2" << 4 << "1";
}

// Starts on an untouched template, does the row's act and reads the cell back at once, with the
// window still open: storing does not wait for the window to be closed. The checks after that look
// at what else the change must do straight away, and each applies only to the row with its cell.
void TestSettingsWindow::handlersStoreTheirCells()
{
    QFETCH(Act, act);
    QFETCH(QString, column);
    QFETCH(int, id);
    QFETCH(QString, value);
    // No schemes are copied here, yet the black arrow is expected below once black text is chosen
    // in the running program.
    Started s;
    act(s.settings());
    QCOMPARE(s.cell(qPrintable(column), id), value);
    QVERIFY(shownError().isEmpty());

    SettingsWindow &window = s.settings();
    ClockWidget &widget = *s.program->clockWidget;
    // The effects that go with some of them, at once.
    if (column == QLatin1String("set_1") && id == 8)
        QVERIFY(control<QLabel>(widget, "statusLabel")->styleSheet().contains(QLatin1String("#020202")) && control<PictureButton>(widget, "blackRightArrow")->isVisibleTo(&widget));
    if (column == QLatin1String("set_1") && id == 5)
        QVERIFY(control<QGroupBox>(window, "announcementKind")->isHidden()
                && control<QGroupBox>(window, "soundGroup")->isHidden());
    if (column == QLatin1String("set_1") && id == 9)
        QVERIFY(!s.program->sidePanel->isVisible());
    if (column == QLatin1String("set_3") && id == 2)
        QVERIFY(s.program->bellClock->lessonZero());
    if (column == QLatin1String("set_2") && id == 1)
        QCOMPARE(control<QLabel>(window, "announcementVolumeLabel")->text(), QStringLiteral("Оповещение - 55"));
    // The slider counts to 100 and the player's volume to 1, so 12 becomes 0.12. It is checked on
    // the player, as a stored volume that only took effect at the next start would be of no use
    // now.
    if (column == QLatin1String("set_2") && id == 2)
        QCOMPARE(s.players.made.at(1)->volume_, 0.12);
    if (column == QLatin1String("set_2") && id == 3)
        QVERIFY(!control<QComboBox>(window, "beginSoundChooser")->isEnabled()
                && !control<PictureButton>(window, "beginSoundPreview")->isEnabled());
}

// Shows that a click on the chosen-sound button takes the index from the database and not from the
// chooser. The two are made to differ first: the chooser is moved to 0 while random is on, then
// the cell alone is set to 1. Ending at 1 is possible only by reading the cell.
void TestSettingsWindow::chosenButtonRereadsItsIndex()
{
    Started s({{"set_2", 4, "1"}});
    SettingsWindow &window = s.settings();
    QComboBox *chooser = control<QComboBox>(window, "beginSoundChooser");
    PictureButton *preview = control<PictureButton>(window, "beginSoundPreview");
    QCOMPARE(chooser->currentIndex(), 1);
    control<QRadioButton>(window, "beginRandomButton")->click();
    chooser->setCurrentIndex(0); // while random: stored, the chooser disabled
    // Needed because the line above has just stored 0: without it the cell and the chooser would
    // agree and the test would prove nothing.
    setCell(s.database(), "set_2", 4, QStringLiteral("1"));
    control<QRadioButton>(window, "beginChosenButton")->click();
    QCOMPARE(chooser->currentIndex(), 1);
    QVERIFY(chooser->isEnabled() && preview->isEnabled());
    QCOMPARE(s.cell("set_2", 3), QStringLiteral("0"));

    // The preview plays the chosen file at the announcement volume.
    QTest::mouseClick(preview, Qt::LeftButton);
    // The third player made by this program, the one that serves the preview.
    RecordingPlayer &player = *s.players.made.at(2);
    // The chooser's text is the bare file name with its extension, so the folder and the text
    // joined give the full path that must have been played, once.
    QCOMPARE(player.played, QStringList{s.folder.file(QStringLiteral("sound/1/begin/")) + chooser->currentText()});
    // The template's announcement volume of 80, on the player's scale up to 1.
    QCOMPARE(player.volume_, 0.8);
}

// Only the port is edited, yet after the close both cells must hold a full pair: the address as it
// was and the new port. The source must have the new port as well, without a restart.
void TestSettingsWindow::closingStoresAddressAndPortTogether()
{
    Started s({{"set_1", 3, "10.0.0.25"}, {"set_1", 4, "8080"}});
    SettingsWindow &window = s.settings();
    // `true` opens the full form, the one whose close stores the address and the port.
    openSettingsWindow(*s.program, true);
    control<QLineEdit>(window, "serverPortEdit")->setText(QStringLiteral("9090"));
    window.close();
    QCOMPARE(s.cell("set_1", 3), QStringLiteral("10.0.0.25"));
    QCOMPARE(s.cell("set_1", 4), QStringLiteral("9090"));
    QCOMPARE(s.program->source.serverPort(), QStringLiteral("9090"));
    QVERIFY(!window.isVisible());
}

// The reduced form shows the bell schedules only. Text put into the address field behind its back
// must reach neither the cell nor the source when the form is closed, and the close must not
// disturb the clock.
void TestSettingsWindow::closingTheReducedFormStoresNothing()
{
    Started s;
    SettingsWindow &window = s.settings();
    openSettingsWindow(*s.program, false);
    control<QLineEdit>(window, "serverAddressEdit")->setText(QStringLiteral("10.1.1.1"));
    // Put in by hand so that a close which reset the clock's flags would show in the last
    // comparison.
    s.program->bellClock->setTickFlags(TickFlags{LessonUnderWay, 1, false, false});
    window.close();
    QCOMPARE(s.cell("set_1", 3), QString());
    QCOMPARE(s.program->source.serverAddress(), QString());
    QCOMPARE(s.program->bellClock->tickFlags().lastState, 2); // the clock is left as it was
}

namespace {

// The entries of the user's autostart folder that start the program in `folder`.
QStringList autostartEntriesOf(const QString &folder)
{
    // The variable must be set by whoever runs the tests: with it unset the path would become
    // /autostart at the root of the disk.
    const QDir autostart(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/autostart"));
    QStringList entries;
    for (const QString &name : autostart.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
        // Made with the full path, and fileName() returns the path it was given, so the list holds
        // whole paths that can go straight to QFile or be compared with another path.
        QFile entry(autostart.filePath(name));
        // Compared line by line, so a folder whose path merely begins with this one does not
        // match. Files that cannot be opened are passed over.
        if (entry.open(QIODevice::ReadOnly)
            && QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')).contains(QStringLiteral("Path=") + folder))
            entries << entry.fileName();
    }
    // QDir lists by name unless told otherwise, so two calls with the same files give equal lists
    // and can be compared directly.
    return entries;
}

} // namespace

// Ticking the box makes two files: one in the program folder, named after the executable, and one
// in the autostart folder, found here by its Path line because its name is not fixed by this test.
// Unticking removes both, while a start that finds the setting off removes only the second.
void TestSettingsWindow::autostartEntries()
{
    const QString autostart = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/autostart");
    Started s;
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".desktop");
    const QString folderEntry = s.folder.file(name);
    QCOMPARE(s.program->autostartFolder, autostart);

    control<QCheckBox>(s.settings(), "autostartBox")->setChecked(true);
    QVERIFY(QFile::exists(folderEntry));
    QCOMPARE(autostartEntriesOf(s.folder.path()).size(), 1);
    const QString autostartEntry = autostartEntriesOf(s.folder.path()).value(0);
    QFile entry(autostartEntry);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The line end belongs to the check: it shows that the path stops there and has nothing
    // appended.
    QVERIFY(text.contains(QStringLiteral("Path=") + s.folder.path() + QLatin1Char('\n')));
    QVERIFY(text.contains(QStringLiteral("Exec=")));
    // By the desktop entry standard, an entry whose TryExec program is not there is ignored, so
    // one left behind by a removed program does no harm at login.
    QVERIFY(text.contains(QStringLiteral("TryExec=") + QCoreApplication::applicationFilePath() + QLatin1Char('\n')));
    QVERIFY(text.contains(QStringLiteral("Icon=") + s.folder.file(QStringLiteral("logo.ico"))));
    QCOMPARE(s.cell("set_3", 4), QStringLiteral("1"));

    control<QCheckBox>(s.settings(), "autostartBox")->setChecked(false);
    QVERIFY(!QFile::exists(folderEntry));
    QVERIFY(!QFile::exists(autostartEntry));

    // A start with the setting off removes only the autostart copy.
    control<QCheckBox>(s.settings(), "autostartBox")->setChecked(true);
    // Changed in the file only, with both entries still in place, so that the next start meets a
    // setting that is off and an entry that says otherwise.
    setCell(s.database(), "set_3", 4, QStringLiteral("0"));
    s.program.reset();
    // Declared after `s`, so it is destroyed first, while the folder it runs in still exists.
    Program again(s.folder.path());
    again.makeMediaPlayer = s.players.factory();
    again.start();
    QVERIFY(QFile::exists(folderEntry));
    QVERIFY(!QFile::exists(autostartEntry));
}

void TestSettingsWindow::twoProgramFoldersKeepTheirOwnAutostartEntries_data()
{
    // An entry under the name older versions gave every folder's entry: whose folder it starts.
    QTest::addColumn<QString>("olderEntryOf");
    QTest::newRow("no older entry") << "";
    QTest::newRow("older entry of the first folder") << "first";
    QTest::newRow("older entry of the second folder") << "second";
}

// Two program folders of one user, run one after the other (one copy runs at a time): each
// one's "Автозапуск" makes and removes its own entry only.
void TestSettingsWindow::twoProgramFoldersKeepTheirOwnAutostartEntries()
{
    QFETCH(QString, olderEntryOf);
    const QString autostart = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/autostart");
    const QString olderEntry = autostart + QLatin1Char('/')
        + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".desktop");
    // Runs even when a check fails and returns early, so no entry is left for later tests to find.
    // It is declared before both programs and therefore runs after they are gone.
    const auto cleanUp = qScopeGuard([&] { QDir(autostart).removeRecursively(); });
    // As an older version wrote it, for the folder it names.
    const auto writeOlderEntry = [&](const QString &folder) {
        // The folder may not exist yet: nothing has made it before the first box is ticked.
        QDir().mkpath(autostart);
        QFile older(olderEntry);
        // Only the Path line ties this entry to a program folder. Its Exec names another program,
        // so the owner cannot be told from that.
        return older.open(QIODevice::WriteOnly)
            && older.write("[Desktop Entry]\nType=Application\nExec=/opt/old/urokomer\nPath=" + folder.toUtf8() + "\n") > 0;
    };

    Started first;
    const QString firstFolder = first.folder.path();
    // Written after the start and not before it: a start with the setting off would remove this
    // folder's older entry, and the tick of the box would have nothing to replace.
    if (olderEntryOf == QLatin1String("first"))
        QVERIFY(writeOlderEntry(firstFolder));
    control<QCheckBox>(first.settings(), "autostartBox")->setChecked(true);
    // One entry of its own; this folder's older entry gave way to it.
    const QStringList firstEntries = autostartEntriesOf(firstFolder);
    QCOMPARE(firstEntries.size(), 1);
    // The older name is the same for every folder, so an entry kept under it could be overwritten
    // by the other program. The new one must have a name of its own.
    QVERIFY(!firstEntries.contains(olderEntry));
    // Only the program ends. `first` keeps its folder and database for the restart near the end of
    // the test.
    first.program.reset();

    Started second;
    const QString secondFolder = second.folder.path();
    // Also after the start, for the same reason as with the first folder.
    if (olderEntryOf == QLatin1String("second"))
        QVERIFY(writeOlderEntry(secondFolder));
    control<QCheckBox>(second.settings(), "autostartBox")->setChecked(true);
    QCOMPARE(autostartEntriesOf(secondFolder).size(), 1);
    // The whole list is compared, not its size, so an entry of the first folder replaced by
    // another one would show.
    QCOMPARE(autostartEntriesOf(firstFolder), firstEntries);
    // The second folder's box off: the first keeps its entry.
    control<QCheckBox>(second.settings(), "autostartBox")->setChecked(false);
    QCOMPARE(autostartEntriesOf(secondFolder), QStringList());
    QCOMPARE(autostartEntriesOf(firstFolder), firstEntries);

    // A start with the setting off removes this folder's older entry, and leaves another folder's.
    if (!olderEntryOf.isEmpty()) {
        // The second program's setting is off by now, so its restart must clear an entry of its
        // own folder from under the shared name but leave one that names the first folder.
        QVERIFY(writeOlderEntry(olderEntryOf == QLatin1String("first") ? firstFolder : secondFolder));
        second.restart();
        QCOMPARE(QFile::exists(olderEntry), olderEntryOf == QLatin1String("first"));
        // With the older entry put back for the first folder there are two that start it, that one
        // and its own; otherwise only its own.
        QCOMPARE(autostartEntriesOf(firstFolder).size(), olderEntryOf == QLatin1String("first") ? 2 : 1);
    }
    second.program.reset();
    // The first folder's box off removes its entries, under either name.
    first.restart();
    // Its setting was stored as on, and nothing the second program did to its own entries may have
    // changed that.
    QVERIFY(control<QCheckBox>(first.settings(), "autostartBox")->isChecked());
    control<QCheckBox>(first.settings(), "autostartBox")->setChecked(false);
    // Covers the older entry too, where there was one: both carry this folder's path.
    QCOMPARE(autostartEntriesOf(firstFolder), QStringList());
    QCOMPARE(autostartEntriesOf(secondFolder), QStringList());
}

void TestSettingsWindow::databaseTurnsReadOnlyWhileRunning()
{
    // With the demo schemes, as the text of a lesson is expected further down.
    Started s({}, QDate(2026, 12, 21), true);
    QVERIFY(!control<QCheckBox>(s.settings(), "musicBox")->isChecked());
    // Immutable files refuse writes even to root, who ignores permissions.
    const QString folder = s.folder.path();
    // The folder is locked along with the file, so nothing can be created or renamed in it:
    // neither a journal beside the database nor a new file put in its place can get a change
    // through. A result other than 0 also covers a system without the command.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), s.database(), folder}) != 0)
        QSKIP("chattr +i is not available on this file system");
    // Declared after `s`, so the locks are lifted before the folder is deleted; an immutable one
    // could not be removed.
    const auto undo = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), s.database(), folder});
    });
    const QByteArray before = s.folder.readFile(QStringLiteral("data.bcs"));

    control<QCheckBox>(s.settings(), "musicBox")->setChecked(true);
    QVERIFY2(!shownError().isEmpty(), "a failed store is shown to the user");
    QVERIFY(control<QCheckBox>(s.settings(), "musicBox")->isChecked()); // the control keeps its new state
    QCOMPARE(s.folder.readFile(QStringLiteral("data.bcs")), before);

    // The program goes on: the clock ticks, other settings still apply at once.
    QVERIFY(s.program->bellClock->tickTimer()->isActive());
    // Twenty to nine falls in the first lesson, which ends at 9:15, so 35 minutes are left. The
    // tick is called directly, without waiting for the timer.
    s.clock->set(QDateTime(QDate(2026, 12, 21), QTime(8, 40)));
    s.program->bellClock->tick();
    QCOMPARE(clockText(*s.program->clockWidget),
             QStringLiteral("Основное расписание\r\nИдет 1 урок до 9:15. До конца 35 мин."));
    // The store of this one fails as well, yet the clock must follow the box for the rest of the
    // run.
    control<QCheckBox>(s.settings(), "lessonZeroBox")->setChecked(true);
    QVERIFY(s.program->bellClock->lessonZero());
}

void TestSettingsWindow::refusedStoreNamesTheSettingAndTheFile_data()
{
    // The two cases differ in when the program meets the lock: when it starts, or only when the
    // first change is stored.
    QTest::addColumn<bool>("beforeStart"); // read-only from the start, or made so while running
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::newRow("read-only at start, in-turn box") << true << "inTurnBox" << "Проигрывать схемы по порядку";
    QTest::newRow("read-only at start, music box") << true << "musicBox" << "Музыка во время перемены";
    QTest::newRow("read-only while running, lesson-zero box") << false << "lessonZeroBox" << "Есть нулевой урок";
    QTest::newRow("read-only at start, announcement volume") << true << "announcementVolume"
                                                             << "Громкость: Оповещение";
}

// The user is told which setting was not stored, by its caption in the window, which file
// refused and what lets it through; the log names it the same way.
void TestSettingsWindow::refusedStoreNamesTheSettingAndTheFile()
{
    QFETCH(bool, beforeStart);
    // This variable hides the helper function of the same name for the rest of the test, which is
    // why the widget is looked up with findChild below.
    QFETCH(QString, control);
    QFETCH(QString, caption);
    QTemporaryDir logFolder;
    EventLog log(logFolder.path());
    // Declared before `s` because its constructor already fills them through the callback. That
    // would also make them outlive the folder, so the guard further down releases them first.
    std::unique_ptr<ImmutableFolder> lockedFile;
    std::unique_ptr<ImmutableFolder> lockedFolder;
    // Immutable files refuse writes even to root, who ignores permissions.
    const auto lock = [&](const QString &database) {
        // At the start only the file is locked, and the program can still create others beside it.
        // While running, the folder is locked too.
        lockedFile = std::make_unique<ImmutableFolder>(database);
        if (!beforeStart)
            lockedFolder = std::make_unique<ImmutableFolder>(QFileInfo(database).path());
    };
    // The callback is called after the program is made and before it starts, so the start itself
    // already meets a database that refuses writes.
    Started s({}, QDate(2026, 12, 21), true, true, [&](const QString &database) {
        if (beforeStart)
            lock(database);
    });
    if (!beforeStart)
        lock(s.database());
    const auto unlock = qScopeGuard([&] {
        lockedFile.reset();
        lockedFolder.reset();
    });
    // `lockedFolder` is null when the lock was made before the start, so it is asked only if it
    // exists.
    if (!lockedFile->ok() || (lockedFolder && !lockedFolder->ok()))
        QSKIP("chattr +i is not available on this file system");
    const QByteArray before = s.folder.readFile(QStringLiteral("data.bcs"));
    // What the start could not store is told too; only the user's change is looked at here.
    closeErrors();
    // Flushed before reading, so that lines still held in memory are counted. Called once before
    // the user's change and once after it.
    const auto settingsLines = [&log] {
        log.flush();
        QFile written(log.fileName());
        written.open(QIODevice::ReadOnly);
        return QString::fromUtf8(written.readAll()).split(QLatin1Char('\n')).filter(QStringLiteral(" settings "));
    };
    const int linesAtStart = int(settingsLines().size());
    // The window must be on the screen to take the focus, the key and the mouse click that follow.
    openSettingsWindow(*s.program, true);
    SettingsWindow &window = s.settings();
    QWidget *target = window.findChild<QWidget *>(control);
    QVERIFY(target);
    // Changed as a user would, not with setValue() or setChecked(). The End key takes the slider
    // to its maximum, away from the 80 of the template.
    if (auto *bar = qobject_cast<QSlider *>(target)) {
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_End);
    } else {
        // Near the left edge, on the box itself: a click in the middle of a wide check box may
        // fall beyond its caption, where it does nothing.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(8, target->height() / 2));
    }
    QCOMPARE(s.folder.readFile(QStringLiteral("data.bcs")), before);

    const QString message = shownError();
    QVERIFY2(message.startsWith(QStringLiteral("Настройка «") + caption + QStringLiteral("» не сохранена: ")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("«") + QDir::toNativeSeparators(s.database()) + QStringLiteral("»")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Разрешите запись")), qPrintable(message));
    // The names of the database's columns mean nothing to the user and must not leak into the
    // message.
    QVERIFY2(!message.contains(QLatin1String("database")) && !message.contains(QLatin1String("set_")),
             qPrintable(message));

    // Exactly one line for one refused change: the lines of the start are cut off by their count.
    const QStringList lines = settingsLines().mid(linesAtStart);
    QCOMPARE(lines.size(), 1);
    // Cuts off what stands before the word, such as the time, and the space itself, so the rest
    // begins with "settings".
    const QString logged = lines[0].mid(lines[0].indexOf(QStringLiteral(" settings ")) + 1);
    // The same words as the message, without its capital and full stop.
    QString expected = message;
    expected[0] = expected[0].toLower();
    expected.chop(1);
    QCOMPARE(logged, QStringLiteral("settings ошибка: ") + expected);
}

namespace {

// The visible box about an unreadable settings file, or nullptr.
QMessageBox *settingsProblemBox()
{
    // Searched among the top-level windows, since the test has no pointer to the box. A closed box
    // may still be in that list, hence the check that it is visible. The pointer remains someone
    // else's to delete.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("SettingsProblem") && w->isVisible())
            return qobject_cast<QMessageBox *>(w);
    return nullptr;
}

// What lies at `path`: the bytes of a file, or "<dir>" for a folder.
QByteArray contentAt(const QString &path)
{
    // Asked first, because opening a folder as a file fails and would give the answer for a
    // missing file.
    if (QFileInfo(path).isDir())
        return "<dir>";
    QFile file(path);
    // An empty file gives empty bytes, so it can be told from one that is missing. A file that may
    // not be read gives the same answer as a missing one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

void TestSettingsWindow::unreadableDatabaseRunsOnTheTemplate_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("canStartOver"); // the template opens with the password there is
    QTest::newRow("zero-length file") << "empty" << true;
    QTest::newRow("truncated file") << "truncated" << true;
    QTest::newRow("garbage") << "garbage" << true;
    QTest::newRow("plain SQLite database") << "plain" << true;
    QTest::newRow("a folder in its place") << "folder" << true;
    QTest::newRow("no urokomer.ini, the database of another password") << "no ini" << true;
    QTest::newRow("empty urokomer.ini, the database of another password") << "empty ini" << true;
    // Here the database is sound and urokomer.ini holds the wrong password. The template does not
    // open with it either, so there is nothing to start over with and the button must be absent.
    QTest::newRow("wrong password") << "password" << false;
}

// The file stays as it was, one message names it, and the clock runs on the template's
// settings: widget shown, announcements on, local schemes.
void TestSettingsWindow::unreadableDatabaseRunsOnTheTemplate()
{
    QFETCH(QString, fault);
    QFETCH(bool, canStartOver);
    // Set up by hand and not through Started, whose constructor would put a good copy of the
    // template where the damaged file has to be.
    TestProgramFolder folder;
    const QString database = folder.file(QStringLiteral("data.bcs"));
    const QByteArray good = folder.readFile(QStringLiteral("data.000"));
    if (fault == QLatin1String("empty"))
        folder.writeFile(QStringLiteral("data.bcs"), QByteArray());
    else if (fault == QLatin1String("truncated"))
        folder.writeFile(QStringLiteral("data.bcs"), good.left(good.size() / 2));
    else if (fault == QLatin1String("garbage"))
        folder.writeFile(QStringLiteral("data.bcs"), QByteArray(8192, '\x5a'));
    else if (fault == QLatin1String("plain"))
        QVERIFY(execRaw(database, QString(), "CREATE TABLE Setting (id INTEGER, set_1 TEXT); INSERT INTO Setting VALUES (5, '0');"));
    else if (fault == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(database));
    else if (fault.endsWith(QLatin1String(" ini")))
        QVERIFY(execRaw(database, QStringLiteral("другой пароль"), "CREATE TABLE Setting (id INTEGER, set_1 TEXT)"));
    else
        folder.writeFile(QStringLiteral("data.bcs"), good);
    // For both of these rows the database was just made with another password; now urokomer.ini
    // stops giving any, by its absence or by being empty.
    if (fault == QLatin1String("no ini"))
        QVERIFY(QFile::remove(folder.file(QStringLiteral("urokomer.ini"))));
    if (fault == QLatin1String("empty ini"))
        folder.writeFile(QStringLiteral("urokomer.ini"), QByteArray());
    if (fault == QLatin1String("password"))
        folder.writeFile(QStringLiteral("urokomer.ini"), "[database]\npassword=not-the-one\n");
    // Taken after the whole set-up, so any difference later is the program's doing.
    const QByteArray before = contentAt(database);

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    clock->set(QDateTime(QDate(2026, 12, 21), QTime(12, 0)));
    RecordingPlayers players;
    Program program(folder.path());
    program.clock = clock;
    program.makeMediaPlayer = players.factory();
    program.onEnd = [] {};
    program.start();
    SettingsWindow &settings = *program.settingsWindow;
    // One more read after those of the start, so that a store which tried the bad file again at
    // each read would show in the count of opens below.
    program.settings.store().read(QStringLiteral("set_2"), QStringLiteral("Setting"), QStringLiteral("1"));

    QCOMPARE(contentAt(database), before);
    QCOMPARE(shownError(), QString()); // no other error box
    QMessageBox *box = settingsProblemBox();
    QVERIFY(box);
    QVERIFY2(box->text().contains(database), qPrintable(box->text()));
    if (fault == QLatin1String("no ini"))
        QVERIFY(box->text().contains(QStringLiteral("нет файла urokomer.ini")));
    if (fault == QLatin1String("empty ini"))
        QVERIFY2(box->text().contains(QStringLiteral("urokomer.ini, в котором записан пароль файла настроек, пуст")),
                 qPrintable(box->text()));
    QVERIFY(program.settings.store().isOnDefaults());
    // Each attempt to open the file derives its key again, which is slow, so after the first
    // failure the store must stay with the template's values.
    QVERIFY(program.settings.store().fileOpens() <= 1); // the key is not derived again at every read
    QVERIFY(control<QCheckBox>(settings, "clockShownBox")->isChecked());    // the widget is shown
    QVERIFY(control<QCheckBox>(settings, "announcementsBox")->isChecked()); // announcements on
    QCOMPARE(program.source.isLocal(), true);
    QCOMPARE(program.source.folder(), QStringLiteral("local"));
    QCOMPARE(control<QSlider>(settings, "announcementVolume")->value(), 80);

    auto *startOver = box->findChild<QPushButton *>(QStringLiteral("startOver"));
    // The button has to be there in the rows that can start over and missing in the other.
    QCOMPARE(startOver != nullptr, canStartOver);
    if (!startOver) {
        box->close();
        return;
    }
    // The damaged file is set aside, not deleted, and a fresh copy of the template takes its
    // place. The new name comes from the program's clock: noon on 21.12.2026 gives
    // .broken-20261221-120000.
    startOver->click();
    const QString kept = database + QStringLiteral(".broken-20261221-120000");
    // Holds for the row with a folder as well: it is moved as a folder and still reads as "<dir>".
    QCOMPARE(contentAt(kept), before);
    QCOMPARE(contentAt(database), good);
    QVERIFY(!program.settings.store().isOnDefaults());
    // Not only reading works again: the store must have left the template's values and write into
    // the new file without a restart.
    QVERIFY(program.settings.writeCell(QStringLiteral("Setting"), QStringLiteral("set_2"), QStringLiteral("55"), QStringLiteral("1")));
    QCOMPARE(cellOf(database, "set_2", 1), QStringLiteral("55"));
    QVERIFY(shownMessage(*program.messageWindow).contains(kept));
    QCOMPARE(shownError(), QString());
}

void TestSettingsWindow::damagedIniFileKeepsTheSettings_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("told"); // what the message says is wrong with urokomer.ini
    QTest::newRow("empty") << "empty" << "пуст";
    QTest::newRow("garbage") << "garbage" << "повреждён: это не текст в UTF-8";
    QTest::newRow("UTF-16") << "utf16" << "записан в UTF-16";
    QTest::newRow("a folder in its place") << "folder" << "на его месте папка";
    QTest::newRow("no permission") << "permission" << "не читается";
}

// urokomer.ini gives no password: the shipped one opens the school's settings, one message
// names urokomer.ini and what is wrong with it, and nothing is written into it.
void TestSettingsWindow::damagedIniFileKeepsTheSettings()
{
    QFETCH(QString, fault);
    QFETCH(QString, told);
    if (fault == QLatin1String("permission") && ::geteuid() == 0)
        QSKIP("root reads a file without permissions; run as another user to see this case");
    TestProgramFolder folder;
    const QString database = folder.file(QStringLiteral("data.bcs"));
    QVERIFY(QFile::copy(folder.file(QStringLiteral("data.000")), database));
    // 37 and 15 are not the template's 80 and 40, so finding them on the sliders later proves that
    // the school's own database was opened.
    QVERIFY(setCell(database, "set_2", 1, QStringLiteral("37")));
    QVERIFY(setCell(database, "set_2", 2, QStringLiteral("15")));
    const QString ini = folder.file(QStringLiteral("urokomer.ini"));
    const QByteArray shipped = folder.readFile(QStringLiteral("urokomer.ini"));
    // Removed in each case, so that the place is free for whatever the row puts there, a folder
    // included.
    QVERIFY(QFile::remove(ini));
    if (fault == QLatin1String("empty")) {
        folder.writeFile(QStringLiteral("urokomer.ini"), QByteArray());
    } else if (fault == QLatin1String("garbage")) {
        QByteArray bytes(30 * 1024, '\0');
        // A fixed seed, so each run gets the same bytes and a failure can be repeated.
        QRandomGenerator random(24);
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        folder.writeFile(QStringLiteral("urokomer.ini"), bytes);
    } else if (fault == QLatin1String("utf16")) {
        // The bytes FF FE mark little-endian UTF-16. utf16() gives the units in the machine's own
        // order, two bytes each, so the mark fits on a little-endian machine.
        const QString text = QString::fromUtf8(shipped);
        folder.writeFile(QStringLiteral("urokomer.ini"),
                         QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
    } else if (fault == QLatin1String("permission")) {
        // Written readable for now: its time has to be set through an open file, so the
        // permissions are taken away only after that.
        folder.writeFile(QStringLiteral("urokomer.ini"), shipped);
    } else {
        QVERIFY(QDir().mkpath(ini));
    }
    // Written a minute ago, so that a write now would show in the time too.
    if (!QFileInfo(ini).isDir()) {
        // Opened for both reading and writing, which keeps the content; opening for writing alone
        // would empty the file.
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    if (fault == QLatin1String("permission"))
        QVERIFY(QFile::setPermissions(ini, {}));
    const QByteArray before = contentAt(ini);
    const QDateTime modified = QFileInfo(ini).lastModified();

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    clock->set(QDateTime(QDate(2026, 12, 21), QTime(12, 0)));
    RecordingPlayers players;
    Program program(folder.path());
    program.clock = clock;
    program.makeMediaPlayer = players.factory();
    program.onEnd = [] {};
    program.start();
    SettingsWindow &settings = *program.settingsWindow;

    // The box about an unreadable settings file belongs to the other failure. Here the database
    // does open, so the user must hear only of urokomer.ini.
    QVERIFY(!settingsProblemBox());
    QVERIFY(!program.settings.store().isOnDefaults());
    QCOMPARE(control<QSlider>(settings, "announcementVolume")->value(), 37);
    QCOMPARE(control<QSlider>(settings, "musicVolume")->value(), 15);
    const QString message = shownError();
    QVERIFY2(message.startsWith(QStringLiteral("Файл urokomer.ini в папке программы ") + told), qPrintable(message));
    // The password was not refused, it could not be read, and the message must not send the user
    // looking for another one.
    QVERIFY2(!message.contains(QStringLiteral("пароль к нему не подходит")), qPrintable(message));
    closeErrors();

    // A setting that lives in urokomer.ini holds for the run; the file is left as it is.
    control<QCheckBox>(settings, "warningOn")->setChecked(true);
    // The choice lives on in the configuration held in memory, although it could not be written.
    QVERIFY(program.config.warningOn);
    QVERIFY2(shownError().contains(QStringLiteral("urokomer.ini")), qPrintable(shownError()));
    closeErrors();
    // A setting of the database is stored as ever.
    control<QSlider>(settings, "announcementVolume")->setValue(55);
    QCOMPARE(cellOf(database, "set_2", 1), QStringLiteral("55"));
    QCOMPARE(contentAt(ini), before);
    QCOMPARE(QFileInfo(ini).lastModified(), modified);
    // The pattern takes in names that go on after .ini, and hidden files too: no temporary file or
    // copy may be left beside the original.
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("urokomer.ini*")}, QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("urokomer.ini")});
}

// The outputs window lists what the sound server has, the default first, and keeps a stored
// output that is not there now; each choice is stored in urokomer.ini by the output's name, and
// the preview plays to the output chosen for the bells.
void TestSettingsWindow::soundOutputsAreChosenAndStored()
{
    Started s;
    QString error;
    // Stored before the restart as an output that the list given below does not contain.
    QVERIFY2(storeIniValues(s.folder.file(QStringLiteral("urokomer.ini")), QStringLiteral("output"),
                            {{QStringLiteral("bells"), QStringLiteral("usb-speakers")}}, &error),
             qPrintable(error));
    s.restart(); // the program reads urokomer.ini as it starts
    SettingsWindow &window = s.settings();
    control<QPushButton>(window, "soundOutputButton")->click();
    auto *dialog = window.findChild<SoundOutputsDialog *>();
    QVERIFY(dialog && dialog->isVisible());
    // The helper beside the test program is not there: the list it answers is empty.
    auto *outputs = dialog->findChild<SoundOutputs *>();
    QVERIFY(outputs);
    // Set up after the click that opened the dialog, and still in time: the answer comes only when
    // the event loop runs, which is in the wait below.
    QSignalSpy listed(outputs, &SoundOutputs::listed);
    QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 10000);
    // Waiting for this empty answer first matters: arriving later, it would wipe out the list that
    // showOutputs() puts in by hand.
    QVERIFY(listed.first().at(0).value<QList<SoundOutput>>().isEmpty());
    dialog->showOutputs({{QStringLiteral("speakers"), QStringLiteral("Колонки")}, {QStringLiteral("hall"), QStringLiteral("Зал")}});

    const auto items = [&](const char *name) {
        QStringList texts;
        auto *chooser = control<QComboBox>(*dialog, name);
        for (int i = 0; i < chooser->count(); ++i)
            texts << chooser->itemText(i);
        return texts;
    };
    const QStringList listedOutputs{QStringLiteral("Системное по умолчанию"), QStringLiteral("Колонки"), QStringLiteral("Зал")};
    // The stored usb-speakers is not among the outputs found, so it is added after them, at index
    // 3, marked as not connected and still selected. Left out, the user's choice would be lost by
    // merely opening the window.
    QCOMPARE(items("bellOutput"), listedOutputs + QStringList{QStringLiteral("usb-speakers (не подключено)")});
    QCOMPARE(control<QComboBox>(*dialog, "bellOutput")->currentIndex(), 3);
    // Music has no stored output, so it gets no extra item and stands on the system default at
    // index 0.
    QCOMPARE(items("musicOutput"), listedOutputs);
    QCOMPARE(control<QComboBox>(*dialog, "musicOutput")->currentIndex(), 0);
    QVERIFY(!control<QCheckBox>(*dialog, "raiseOutputBox")->isChecked());

    // Index 2 is "Зал", listed under the name hall, and index 1 in the next line is "Колонки",
    // under speakers. The names are stored and not the positions, which change with what is
    // connected.
    control<QComboBox>(*dialog, "bellOutput")->setCurrentIndex(2);
    control<QComboBox>(*dialog, "warningOutput")->setCurrentIndex(1);
    control<QCheckBox>(*dialog, "raiseOutputBox")->setChecked(true);
    // Loaded from the disk afresh, so this shows what was written and not what the running program
    // holds.
    const ProgramConfig stored = ProgramConfig::load(s.folder.path());
    QCOMPARE(stored.bellOutput, QStringLiteral("hall"));
    QCOMPARE(stored.warningOutput, QStringLiteral("speakers"));
    // The chooser for music was not touched; the system default is kept as an empty name.
    QCOMPARE(stored.musicOutput, QString());
    QVERIFY(stored.raiseOutputForBells);
    // Everything else of the file stays.
    QCOMPARE(stored.dbPassword, ProgramConfig::load(QStringLiteral(UROKOMER_APP_DIR)).dbPassword);

    // The preview plays to the bells' output.
    QTest::mouseClick(control<PictureButton>(window, "beginSoundPreview"), Qt::LeftButton);
    RecordingPlayer &preview = *s.players.made.back(); // the restarted program's settings window made it last
    QCOMPARE(preview.played.size(), 1);
    // The output was chosen after the program had started, so the preview must have taken it up
    // without a restart.
    QCOMPARE(preview.output, QStringLiteral("hall"));
}

// Each position goes to the nearest multiple of 5: 73 / 5 is 14.6, giving 15 * 5 = 75, while 72 /
// 5 is 14.4, giving 14 * 5 = 70. The cell must hold the landed value, not the dragged one.
void TestSettingsWindow::columnWidthDragLandsOnItsStep()
{
    Started s;
    QSlider *bar = control<QSlider>(s.settings(), "columnWidth");
    // A drag moves the slider's position; the value follows it, onto the step of 5.
    for (const auto &[dragged, landed] : {std::pair{73, 75}, std::pair{72, 70}, std::pair{99, 100}, std::pair{56, 55}}) {
        // Pressed, moved and released, as with a mouse. setValue() would pass by the slider
        // position that a drag works through.
        bar->setSliderDown(true);
        bar->setSliderPosition(dragged);
        bar->setSliderDown(false);
        QCOMPARE(bar->value(), landed);
        QCOMPARE(s.cell("set_3", 6), QString::number(landed));
    }
}

// Measures the widgets as they stand on the screen, so the window has to be shown first: before
// that the layouts have not given them their sizes.
void TestSettingsWindow::captionsAndChoosersShowTheirWholeText()
{
    Started s;
    SettingsWindow &window = s.settings();
    QComboBox *endSound = control<QComboBox>(window, "endSoundChooser");
    // A long file name added by hand, as the program folder has none. It is selected too, being
    // the last item.
    endSound->addItem(QStringLiteral("Учебный день завершён.mp3"));
    endSound->setCurrentIndex(endSound->count() - 1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(control<QCheckBox>(window, "endAsBreakBox")->text(), QStringLiteral("Перемена вместо окончания уроков"));
    // Each caption fits where it stands: the window would cut off what does not.
    const QGroupBox *other = control<QGroupBox>(window, "otherGroup");
    // A check box narrower than its size hint cuts its caption, and one that reaches past the
    // inner edge of its group is cut by the group; both are checked.
    for (const char *name : {"sidePanelBox", "clockShownBox", "musicBox", "lessonZeroBox", "endAsBreakBox", "autostartBox"}) {
        const QCheckBox *box = control<QCheckBox>(window, name);
        QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
        QVERIFY2(box->geometry().right() <= other->contentsRect().right(), qPrintable(box->text()));
    }
    QVERIFY(!other->geometry().intersects(control<QGroupBox>(window, "settingsGroup")->geometry()));
    for (const char *name : {"beginSoundChooser", "breakSoundChooser", "endSoundChooser"}) {
        QComboBox *chooser = control<QComboBox>(window, name);
        const QString longest = QStringLiteral("Учебный день завершён.mp3");
        // The style tells how much of the chooser is left for text once the frame and the arrow
        // are taken off; the full width would promise too much. All three choosers must have that
        // room, though only one holds the long name.
        QStyleOptionComboBox option;
        option.initFrom(chooser);
        const QRect textRoom = chooser->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                QStyle::SC_ComboBoxEditField, chooser);
        QVERIFY2(textRoom.width() >= chooser->fontMetrics().horizontalAdvance(longest),
                 qPrintable(QStringLiteral("%1 < %2").arg(textRoom.width()).arg(chooser->fontMetrics().horizontalAdvance(longest))));
    }
}

void TestSettingsWindow::bothWaysToTheMenuHiddenWithoutATrayBringsTheWidgetBack_data()
{
    QTest::addColumn<bool>("refusing");
    QTest::newRow("stored back on") << false;
    // The widget comes back even when the database will not store it back on.
    QTest::newRow("database refusing writes") << true;
}

// With the widget, the side panel and the tray all missing the user could not reach the menu. The
// start must therefore overrule the stored setting and show the widget.
void TestSettingsWindow::bothWaysToTheMenuHiddenWithoutATrayBringsTheWidgetBack()
{
    QFETCH(bool, refusing);
    // Declared before `s`, since the callback below fills it while `s` is being constructed.
    std::unique_ptr<ImmutableFolder> locked;
    // Stored so by an older version: widget and side panel both off on a desktop without a tray.
    Started s({{"set_1", 9, "0"}, {"set_2", 9, "0"}}, QDate(2026, 12, 21), false, false,
              [&](const QString &database) {
                  if (refusing)
                      locked = std::make_unique<ImmutableFolder>(database);
              });
    // Lifts the lock before `s` deletes its folder, and also when the test is skipped or fails.
    const auto unlock = qScopeGuard([&] { locked.reset(); });
    if (refusing && !locked->ok())
        QSKIP("chattr +i is not available on this file system");
    QVERIFY(control<QCheckBox>(s.settings(), "clockShownBox")->isChecked());
    QVERIFY(s.program->clockWidget->isVisible());
    // When writes are refused the cell keeps its 0, so the widget is shown for this run by the
    // program's own decision and not by a stored value.
    QCOMPARE(s.cell("set_2", 9), refusing ? QStringLiteral("0") : QStringLiteral("1"));
    // A message exactly when the store failed: bringing the widget back is otherwise done
    // silently.
    QCOMPARE(shownError().isEmpty(), !refusing);
    // One way to the menu is enough, so the side panel stays off as the user left it.
    QVERIFY(!control<QCheckBox>(s.settings(), "sidePanelBox")->isChecked());
}

// Returns the result of QTest::qExec, which is 0 when no test failed.
int runSettingsWindowTests(int argc, char **argv)
{
    TestSettingsWindow tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_settings_window.moc"

// The calendar page and the warning bell's settings: entries added, changed and deleted go to
// the file whole or not at all and the clock follows them; the server's calendar is read-only;
// the warning bell is kept in "urokomer.ini" with the rest of that file. Also the bell on demand.

#include "error_reports.h"
#include "fakes.h"
#include "program_folder.h"
#include "shell_controls.h"

#include "files/ini_file.h"
#include "files/text_file.h"
#include "settings_ui/calendar_page.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/clock_widget.h"
#include "shell_ui/program.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <unistd.h>

namespace {

// Drives the calendar page and the warning bell's controls through a started program and compares
// the resulting files byte for byte or value by value. OnDemo builds a temporary program folder,
// starts Program on a fake clock with recording players and opens the page. A test then fills the
// controls, clicks a button and looks at the file, the list and the clock widget. Order matters in
// the setup: files and clock must be in place before the program starts. This code page is the one
// used for calendars passed as lines and for the bytes expected back.
const QString kCodepage = QStringLiteral("windows-1251");

// A program on the demo schemes on Monday 21.12.2026 at noon, with its local calendar.
struct OnDemo {
    // Takes the calendar in one of two ways: `calendar` is written as lines in windows-1251, while
    // `prepare` gets the still empty local folder and can put anything there, such as other
    // encodings, a directory or a mount.
    explicit OnDemo(const QStringList &calendar = {}, const std::function<void(const QString &local)> &prepare = {})
    {
        const QString local = folder.file(QStringLiteral("local"));
        QDir().mkpath(local);
        // Must run before the copying below. QFile::copy does not overwrite, so a calendar.ini
        // made here stays, and a file system mounted here receives the copied files instead of
        // hiding them.
        if (prepare)
            prepare(local);
        for (const QString &file : QDir(QStringLiteral(UROKOMER_APP_DIR "/local")).entryList(QDir::Files))
            QFile::copy(QStringLiteral(UROKOMER_APP_DIR "/local/") + file, local + QLatin1Char('/') + file);
        if (!calendar.isEmpty()) {
            QString error;
            writeTextLines(calendarFile(), calendar, kCodepage, &error);
        }
        // One file each for the voice and the bell at a lesson's start, and two warning sounds, so
        // that choosing the second one can be told from the default.
        for (const char *file : {"sound/1/begin/a.mp3", "sound/2/begin.mp3", "sound/3/Колокольчик.mp3", "sound/3/Тихий.mp3"})
            folder.writeFile(QString::fromUtf8(file), "mp3");
        // Set before start(), so the program's first look at the date already finds the Monday the
        // tests expect.
        clock->set(QDateTime(QDate(2026, 12, 21), QTime(12, 0)));
        program = std::make_unique<Program>(folder.path());
        program->clock = clock;
        program->makeMediaPlayer = players.factory();
        program->onEnd = [] {};
        program->start();
        openPage();
    }
    // The page as the button of the settings window opens it, with the calendar read again.
    void openPage() { control<QPushButton>(program->settingsWindow(), "calendarButton")->click(); }
    QString calendarFile() const { return folder.file(QStringLiteral("local/calendar.ini")); }
    QByteArray calendarBytes() const { return folder.readFile(QStringLiteral("local/calendar.ini")); }
    CalendarPage &page() { return *control<CalendarPage>(program->settingsWindow(), "calendarPage"); }
    // A control of the page, found by its object name.
    template <class Control>
    Control *on(const char *name)
    {
        return control<Control>(page(), name);
    }
    void click(const char *button) { on<QPushButton>(button)->click(); }
    QStringList listed()
    {
        QStringList lines;
        const QListWidget *entries = on<QListWidget>("entryList");
        for (int i = 0; i < entries->count(); ++i)
            lines << entries->item(i)->text();
        return lines;
    }
    // Fills the fields without saving; a test clicks addButton or changeButton afterwards. `kind`
    // is the chooser's item data, not its label: "-" for no lessons, "=" for a day run as another
    // weekday, otherwise a scheme's name. With "=" the weekday has to be chosen separately.
    void fill(const QDate &from, const QDate &to, const QString &kind, const QString &note)
    {
        on<QDateEdit>("fromDate")->setDate(from);
        on<QDateEdit>("toDate")->setDate(to);
        QComboBox *kinds = on<QComboBox>("kindChooser");
        kinds->setCurrentIndex(kinds->findData(kind));
        on<QLineEdit>("noteEdit")->setText(note);
    }
    // Ticks by hand first, because setting the fake clock only changes the time it reports. The
    // text is the scheme's name, then the calendar note, if there is one, after "\r\n".
    QString widgetText()
    {
        program->bellClock->tick();
        return clockText(*program->clockWidget);
    }

    // Members are destroyed in reverse order, so the program goes first, while the players, the
    // clock and the folder it works with still exist. Keep `program` last.
    TestProgramFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    RecordingPlayers players;
    std::unique_ptr<Program> program;
};

// The bytes a calendar of these lines must have: each line in windows-1251 and ended by CR LF, the
// last one too. No lines give no bytes, which is what a calendar with its last entry deleted is
// compared with.
QByteArray fileText(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += encodeText(line, kCodepage) + "\r\n";
    return bytes;
}

} // namespace

class TestCalendarPage final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, so an error window left open
    // by one case is not taken by shownError() for the next one's.
    void cleanup() { closeErrors(); }

    void addChangeDelete();
    void linesItCannotReadStay();
    void fileAsPeopleWriteIt_data();
    void fileAsPeopleWriteIt();
    void skippedLinesAreNamedInTheMessage();
    void unreadableCalendarIsToldOnce_data();
    void unreadableCalendarIsToldOnce();
    void entryOfASchemeNotInTheListKeepsIt();
    void serverCalendarIsReadOnly();
    void fullDiskKeepsTheCalendar();
    void iniValues_data();
    void iniValues();
    void warningBellIsStoredInTheIniFile();
    void bellOnDemand();
};

// One calendar is carried through the whole life of an entry, each step starting from the file and
// selection the step before left behind, so the steps cannot be reordered.
void TestCalendarPage::addChangeDelete()
{
    OnDemo f;
    QCOMPARE(f.on<QLabel>("dayPreview")->text(), QStringLiteral("21.12.2026 (понедельник): схема по списку"));
    f.fill(QDate(2026, 12, 28), QDate(2027, 1, 10), QStringLiteral("-"), QStringLiteral("Каникулы"));
    f.click("addButton");
    const QString holidays = QStringLiteral("28.12.2026-10.01.2027:-:Каникулы");
    QCOMPARE(f.calendarBytes(), fileText({holidays}));
    QCOMPARE(f.listed(), QStringList({holidays}));
    // The clock follows at once.
    f.clock->set(QDateTime(QDate(2026, 12, 29), QTime(9, 0)));
    QCOMPARE(f.widgetText(), QStringLiteral("Основное расписание\r\nКаникулы"));
    f.on<QCalendarWidget>("month")->setSelectedDate(QDate(2026, 12, 29));
    QCOMPARE(f.on<QLabel>("dayPreview")->text(), QStringLiteral("29.12.2026 (вторник): уроков нет. Каникулы"));
    // Days covered by an entry are bold in the month: the 29th lies within 28.12-10.01, the 27th
    // is the day before it begins.
    QVERIFY(f.on<QCalendarWidget>("month")->dateTextFormat(QDate(2026, 12, 29)).fontWeight() == QFont::Bold);
    QVERIFY(f.on<QCalendarWidget>("month")->dateTextFormat(QDate(2026, 12, 27)).fontWeight() != QFont::Bold);

    // Changed into a shortened scheme for those days, the note kept.
    QListWidget &list = *f.on<QListWidget>("entryList");
    // The list must be laid out before visualItemRect() gives a usable place for the mouse click.
    f.page().show();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
    QCOMPARE(f.on<QLineEdit>("noteEdit")->text(), QStringLiteral("Каникулы"));
    QCOMPARE(f.on<QDateEdit>("toDate")->date(), QDate(2027, 1, 10));
    // Selecting an entry also moves the month to its first day. That is why the preview further
    // down speaks of the 28th while the clock still stands on the 29th.
    QCOMPARE(f.on<QCalendarWidget>("month")->selectedDate(), QDate(2026, 12, 28));
    QComboBox *kind = f.on<QComboBox>("kindChooser");
    // Only the kind is touched. The dates and the note written back are those the click on the
    // entry put into the fields.
    kind->setCurrentIndex(kind->findData(QStringLiteral("Сокращённый день")));
    f.click("changeButton");
    const QString shortened = QStringLiteral("28.12.2026-10.01.2027:Сокращённый день:Каникулы");
    QCOMPARE(f.calendarBytes(), fileText({shortened}));
    QCOMPARE(f.widgetText().section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("Сокращённый день"));
    QCOMPARE(f.on<QLabel>("dayPreview")->text(), QStringLiteral("28.12.2026 (понедельник): схема «Сокращённый день». Каникулы"));

    // A Saturday as Monday, added after it: a click on the date gives the new entry's dates.
    f.on<QCalendarWidget>("month")->setSelectedDate(QDate(2027, 1, 16));
    QCOMPARE(f.on<QDateEdit>("fromDate")->date(), QDate(2027, 1, 16));
    QCOMPARE(f.on<QDateEdit>("toDate")->date(), QDate(2027, 1, 16));
    f.fill(QDate(2027, 1, 16), QDate(2027, 1, 16), QStringLiteral("="), QString());
    QVERIFY(f.on<QComboBox>("weekdayChooser")->isEnabled());
    // Index 0 is Monday and is stored as 1, hence "=1" below. With an empty note the line ends
    // there, without a second colon.
    f.on<QComboBox>("weekdayChooser")->setCurrentIndex(0);
    f.click("addButton");
    QCOMPARE(f.calendarBytes(), fileText({shortened, QStringLiteral("16.01.2027:=1")}));

    // A range that ends before it begins is refused, and nothing changes.
    f.fill(QDate(2027, 1, 10), QDate(2027, 1, 9), QStringLiteral("-"), QString());
    f.click("addButton");
    QCOMPARE(shownError(), QStringLiteral("Дата окончания раньше даты начала"));
    QCOMPARE(f.calendarBytes(), fileText({shortened, QStringLiteral("16.01.2027:=1")}));

    f.on<QListWidget>("entryList")->setCurrentRow(0);
    f.click("deleteButton");
    // The second click works without a new selection, so an entry must still be selected after the
    // first deletion; two clicks empty the list of two.
    f.click("deleteButton");
    QCOMPARE(f.calendarBytes(), QByteArray());
    QCOMPARE(f.listed(), QStringList());
    QCOMPARE(f.widgetText().section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("Основное расписание"));
}

void TestCalendarPage::linesItCannotReadStay()
{
    OnDemo f({QStringLiteral("31.02.2027:-"), QStringLiteral("12.01.2027:Сокращённый день")});
    QCOMPARE(f.listed(), QStringList({QStringLiteral("12.01.2027:Сокращённый день")}));
    QVERIFY(f.on<QLabel>("stateLabel")->text().contains(QStringLiteral("Строк с ошибками (сохраняются как есть): 1")));
    f.fill(QDate(2027, 2, 23), QDate(2027, 2, 23), QStringLiteral("-"), QStringLiteral("Праздничный\r\nдень"));
    f.click("addButton");
    // The line with the impossible date stood first and now follows the readable entries, its text
    // untouched. The line break typed into the note has become one space, since an entry has to
    // stay on a single line.
    QCOMPARE(f.calendarBytes(), fileText({QStringLiteral("12.01.2027:Сокращённый день"),
                                          QStringLiteral("23.02.2027:-:Праздничный день"), QStringLiteral("31.02.2027:-")}));
}

void TestCalendarPage::fileAsPeopleWriteIt_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("added"); // the entry the page adds, as the file's encoding writes it

    // The first comment holds a colon, as an entry does, so it also shows that "#" decides before
    // the line is split.
    const QString text = QStringLiteral("# Олимпиада: уроки по сокращённому расписанию\r\n"
                                        "21.12.2026:Сокращённый день:Олимпиада по физике\r\n"
                                        "#конец\r\n");
    const QString added = QStringLiteral("23.02.2027:-:День защитника Отечества\r\n");
    QTest::newRow("UTF-8") << text.toUtf8() << added.toUtf8();
    QTest::newRow("UTF-8 with its byte order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << added.toUtf8();
    QTest::newRow("windows-1251") << encodeText(text, kCodepage) << encodeText(added, kCodepage);
}

// A calendar written in a text editor of today (UTF-8) or of the code page, with comments: the
// shortened day is read as such, and an edit writes the file back in its own encoding.
void TestCalendarPage::fileAsPeopleWriteIt()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, added);
    // Written through `prepare` as raw bytes, because the `calendar` argument would turn the text
    // into windows-1251 in every row.
    OnDemo f({}, [&file](const QString &local) {
        QFile out(local + QStringLiteral("/calendar.ini"));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    });
    QCOMPARE(f.widgetText().section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("Сокращённый день"));
    QCOMPARE(f.listed(), QStringList({QStringLiteral("21.12.2026:Сокращённый день:Олимпиада по физике")}));
    QCOMPARE(f.on<QLabel>("stateLabel")->text(), QString());
    // The message about skipped lines may appear only once events are handled, so its absence
    // means something only after this call.
    QCoreApplication::processEvents();
    QVERIFY(!f.program->messageWindow().isVisible());

    f.fill(QDate(2027, 2, 23), QDate(2027, 2, 23), QStringLiteral("-"), QStringLiteral("День защитника Отечества"));
    f.click("addButton");
    // The old bytes must be an exact prefix of the new file: byte order mark, comments and
    // encoding included, with only the new entry after them.
    QCOMPARE(f.calendarBytes(), file + added);
}

void TestCalendarPage::skippedLinesAreNamedInTheMessage()
{
    OnDemo f({QStringLiteral("# праздники"), QStringLiteral("23.02.2027:-"), QStringLiteral("8 марта"),
              QStringLiteral("31.02.2027:-")});
    QTRY_VERIFY(f.program->messageWindow().isVisible());
    QCOMPARE(shownMessage(f.program->messageWindow()),
             QStringLiteral("Календарь звонков (calendar.ini): строк с ошибками пропущено - 2\n"
                            "строка 3: 8 марта\nстрока 4: 31.02.2027:-"));
}

void TestCalendarPage::unreadableCalendarIsToldOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("no permission") << "permission";
    QTest::newRow("over 1 MB") << "large";
}

// A calendar that cannot be read would let the bells ring on its holidays: one message names
// it, the page says why and writes nothing over it.
void TestCalendarPage::unreadableCalendarIsToldOnce()
{
    QFETCH(QString, fault);
    if (fault == QLatin1String("permission") && ::geteuid() == 0)
        QSKIP("root reads a file without permissions; run as another user to see this case");
    const QByteArray holidays = fileText({QStringLiteral("21.12.2026:-:Каникулы")});
    QByteArray bytes = holidays;
    if (fault == QLatin1String("large"))
        bytes += QByteArray(kMaxTextFileBytes, '\n');
    // Each fault leaves something at calendar.ini that exists but cannot be read as a calendar: a
    // directory of that name, a file without permissions, or one longer than kMaxTextFileBytes by
    // the length of the holiday line.
    OnDemo f({}, [&](const QString &local) {
        const QString file = local + QStringLiteral("/calendar.ini");
        if (fault == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(file));
            return;
        }
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();
        if (fault == QLatin1String("permission"))
            QVERIFY(out.setPermissions({}));
    });
    QTRY_VERIFY(shownError().contains(f.calendarFile()));
    // Closes the first message, so that an error found after the second load could only be a new
    // one.
    closeErrors();
    f.program->loadCalendar(); // read again, as each load of the list does: not told again
    QCOMPARE(shownError(), QString());

    QVERIFY2(f.on<QLabel>("stateLabel")->text().contains(f.calendarFile()), qPrintable(f.on<QLabel>("stateLabel")->text()));
    QVERIFY(!f.on<QPushButton>("addButton")->isEnabled());
    // click() on a disabled button does nothing, so the comparison that follows shows that the
    // unreadable file was left as it was.
    f.click("addButton");
    if (fault != QLatin1String("folder")) {
        // Gives the permissions back so that the test itself can read the file; for the oversized
        // file this changes nothing that matters.
        QFile::setPermissions(f.calendarFile(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(f.calendarBytes(), bytes);
    } else {
        QVERIFY(QFileInfo(f.calendarFile()).isDir());
    }
}

// The entry names a scheme the program has no file for. Changing only the note must write
// "Удалённая" back, not the first scheme of the chooser or an empty kind.
void TestCalendarPage::entryOfASchemeNotInTheListKeepsIt()
{
    OnDemo f({QStringLiteral("12.01.2027:Удалённая:Олимпиада")});
    QVERIFY(f.on<QLabel>("stateLabel")->text().contains(QStringLiteral("Записей со схемой не из списка: 1")));
    f.on<QListWidget>("entryList")->setCurrentRow(0);
    f.on<QLineEdit>("noteEdit")->setText(QStringLiteral("Олимпиада по физике"));
    f.click("changeButton");
    QCOMPARE(f.calendarBytes(), fileText({QStringLiteral("12.01.2027:Удалённая:Олимпиада по физике")}));
}

void TestCalendarPage::serverCalendarIsReadOnly()
{
    OnDemo f;
    f.folder.writeFile(QStringLiteral("server/calendar.ini"), "01.01.2027:-\r\n");
    f.program->source.setFolder(BellSource::serverFolder());
    // The page is opened again because that is when it reads the calendar, now from the server
    // folder.
    f.openPage();
    QCOMPARE(f.listed(), QStringList({QStringLiteral("01.01.2027:-")}));
    for (const char *name : {"addButton", "changeButton", "deleteButton", "fromDate", "noteEdit", "kindChooser"})
        QVERIFY2(!f.on<QWidget>(name)->isEnabled(), name);
    QVERIFY(f.on<QLabel>("stateLabel")->text().contains(QStringLiteral("только просмотр")));
    f.click("addButton");
    f.on<QListWidget>("entryList")->setCurrentRow(0);
    f.click("deleteButton");
    // Nothing may be written on the local side either: attempts to edit a server calendar must not
    // create a local one.
    QVERIFY(!QFile::exists(f.calendarFile()));
    QCOMPARE(f.folder.readFile(QStringLiteral("server/calendar.ini")), QByteArray("01.01.2027:-\r\n"));
}

void TestCalendarPage::fullDiskKeepsTheCalendar()
{
    // The scheme folder is a small tmpfs, filled up before the save.
    bool mounted = false;
    // Mounted from `prepare`, so the schemes and the first calendar are then written into the
    // tmpfs itself. `mounted` is declared before `f` because the lambda sets it while `f` is being
    // constructed.
    OnDemo f({QStringLiteral("12.01.2027:Сокращённый день")}, [&](const QString &local) {
        mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                              QStringLiteral("size=64k"), QStringLiteral("tmpfs"), local}) == 0;
    });
    if (!mounted)
        QSKIP("mounting a tmpfs is not permitted here");
    // Declared after `f`, so it runs before the folder is removed. The program is ended first,
    // since a file system still in use cannot be unmounted.
    const auto unmount = qScopeGuard([&] {
        f.program.reset();
        QProcess::execute(QStringLiteral("umount"), {f.folder.file(QStringLiteral("local"))});
    });
    const QByteArray before = f.calendarBytes();
    QCOMPARE(before, fileText({QStringLiteral("12.01.2027:Сокращённый день")}));
    {
        QFile filler(f.folder.file(QStringLiteral("local/filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // flush() belongs in the condition: QFile buffers its writes, so a full disk may show only
        // when the buffer is handed to the system.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    f.fill(QDate(2027, 2, 23), QDate(2027, 2, 23), QStringLiteral("-"), QString(3000, QLatin1Char('n')));
    f.click("addButton");
    QCOMPARE(f.calendarBytes(), before);
    QVERIFY(!shownError().isEmpty());
    // The page's own list must go back as well, or the failed entry would be shown as if it were
    // saved.
    QCOMPARE(f.listed(), QStringList({QStringLiteral("12.01.2027:Сокращённый день")}));
}

void TestCalendarPage::iniValues_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no section: appended") << QStringList({"; comment", "[text]", "codepage=windows-1251"})
                                          << QStringList({"; comment", "[text]", "codepage=windows-1251", "",
                                                          "[warning]", "on=\"true\"", "file=\"a, b;c\""});
    // "file" is replaced in its old place. "on" was missing and goes after the section's last key,
    // before the blank line, so it does not land under [school]. The comment and "extra" stay.
    QTest::newRow("keys replaced where they stand, others kept")
        << QStringList({"[warning]", "; the warning bell", "file=old.mp3", "extra=1", "", "[school]", "organizac="})
        << QStringList({"[warning]", "; the warning bell", "file=\"a, b;c\"", "extra=1", "on=\"true\"", "",
                        "[school]", "organizac="});
    QTest::newRow("empty file") << QStringList() << QStringList({"[warning]", "on=\"true\"", "file=\"a, b;c\""});
}

void TestCalendarPage::iniValues()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    // The comma and the semicolon are why values are quoted: QSettings would take a bare comma as
    // a list separator and a bare semicolon as the start of a comment.
    const IniValues values = {{QStringLiteral("on"), QStringLiteral("true")}, {QStringLiteral("file"), QStringLiteral("a, b;c")}};
    QCOMPARE(withIniValues(lines, QStringLiteral("warning"), values), expected);
}

void TestCalendarPage::warningBellIsStoredInTheIniFile()
{
    OnDemo f;
    const SettingsWindow &settings = f.program->settingsWindow();
    QCheckBox *on = control<QCheckBox>(settings, "warningOn");
    QComboBox *sound = control<QComboBox>(settings, "warningSound");
    QVERIFY(!on->isChecked()); // off by default
    QCOMPARE(sound->count(), 2);
    // There is no save button to press: each of these three changes has to reach the file by
    // itself.
    on->setChecked(true);
    control<QSpinBox>(settings, "warningMinutes")->setValue(4);
    sound->setCurrentIndex(1);
    QVERIFY(f.program->config.warningOn);
    // Loads the configuration anew from the folder, so the values compared come from the file and
    // not from the running program's copy.
    const ProgramConfig stored = ProgramConfig::load(f.folder.path());
    QVERIFY(stored.warningOn);
    QCOMPARE(stored.warningMinutes, 4);
    QCOMPARE(stored.warningFile, QStringLiteral("Тихий.mp3"));
    // The rest of the file is as it was.
    QCOMPARE(stored.dbPassword, ProgramConfig::load(QStringLiteral(UROKOMER_APP_DIR)).dbPassword);
    // Compares the raw text, because loading the values would not notice a lost comment.
    QVERIFY(f.folder.readFile(QStringLiteral("urokomer.ini")).startsWith("; Settings of the program"));
    // Minutes out of range in the file are brought into 1..5. (The value is longer than the
    // one before: QSettings of this process reads a file again only when its size or time
    // changed, and two writes within a few milliseconds may keep the time.)
    QString error;
    // Goes past the spin box straight to the file, as an edit by hand would; 12 is then read as 5,
    // the upper bound.
    QVERIFY(storeIniValues(f.folder.file(QStringLiteral("urokomer.ini")), QStringLiteral("warning"),
                           {{QStringLiteral("minutes"), QStringLiteral("12")}}, &error));
    QCOMPARE(ProgramConfig::load(f.folder.path()).warningMinutes, 5);
}

void TestCalendarPage::bellOnDemand()
{
    OnDemo f;
    QAction *item = control<QAction>(*f.program->clockWidget, "ringBellEntry");
    QCOMPARE(item->text(), QStringLiteral("Подать звонок"));
    // The first player the program made is the one for announcements; its recorder keeps the paths
    // played and the last volume, so no sound is needed.
    RecordingPlayer &announcements = *f.players.made.at(0);
    SettingsWindow &settings = f.program->settingsWindow();
    control<QSlider>(settings, "announcementVolume")->setValue(40);
    control<QRadioButton>(settings, "bellButton")->click(); // "Звонок"
    control<QCheckBox>(settings, "announcementsBox")->setChecked(false); // by hand it rings even with the announcements off
    item->trigger();
    QCOMPARE(announcements.played, QStringList({f.folder.file(QStringLiteral("sound/2/begin.mp3"))}));
    // The slider counts in percent and the player from 0 to 1, so 40 arrives as 0.4.
    QCOMPARE(announcements.volume_, 0.4);
    control<QRadioButton>(settings, "voiceButton")->click(); // "Голос", the chosen file
    item->trigger();
    // The menu entry rings whichever kind is chosen at that moment: after the switch to voice the
    // same action plays the file from sound/1 instead of sound/2.
    QCOMPARE(announcements.played.last(), f.folder.file(QStringLiteral("sound/1/begin/a.mp3")));
}

// Creates no application object, so the caller must have one before the widgets are built. The
// result is 0 when no test failed.
int runCalendarPageTests(int argc, char **argv)
{
    TestCalendarPage tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_calendar_page.moc"

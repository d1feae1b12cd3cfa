// The settings table's reading of numbers at their bounds, and the settings object's one write
// path: what it keeps in memory after a write the store took and one it refused.

#include "settings/settings.h"

#include <QSignalSpy>
#include <QtTest>

// Checks that a stored number is read by the bounds of its own setting, and that a write reaches
// memory only when the store took it. The number rows call readNumber() directly and need no
// database. The other tests each build a Settings object and let openOn() fill it from the same
// small database, so no state passes between them. Those that write then compare the returned
// bool, the signals caught by a QSignalSpy and the value read back. The macro lets Setting travel
// in a QVariant, as the test columns and caught signal arguments need.
Q_DECLARE_METATYPE(Setting)

namespace {

// A settings database in memory whose row 2 refuses every change.
const QByteArray kDatabase = R"(
CREATE TABLE Setting (id INTEGER PRIMARY KEY, set_1 TEXT, set_2 TEXT, set_3 TEXT);
INSERT INTO Setting (id, set_1, set_2, set_3) VALUES
    (1, '',  '75', '0'), (2, '',  '40', '0'), (3, '10.0.0.1', '0', '0'), (4, '', '0', '0'),
    (5, '1', '1', '0'), (6, 'yes', '2', '70'), (7, '1', '1', 'x'), (8, '1', '0', '600'), (9, '1', '1', '');
CREATE TRIGGER refuse BEFORE UPDATE ON Setting WHEN OLD.id = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END;
)";

} // namespace

class TestSettingsObject final : public QObject {
    Q_OBJECT
private slots:
    void numbersAtTheirBounds_data();
    void numbersAtTheirBounds();
    void loadTypesEveryCell();
    void writeKeepsMemoryAndStoreAlike();
    void refusedWriteKeepsTheOldValue();
    void cellWrittenByNameGoesAsItsSetting();

private:
    // Puts the seed rows into the store first and loads second, because load() takes the values
    // from the store. If the store cannot be set up, QVERIFY2 returns from here with the store's
    // own error text and load() is not reached.
    static void openOn(Settings &settings)
    {
        QString error;
        QVERIFY2(settings.store().useDefaults(kDatabase, &error), qPrintable(error));
        settings.load();
    }
};

void TestSettingsObject::numbersAtTheirBounds_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("damaged");
    // A volume is brought within 0..100, and only text that is no number is damaged.
    QTest::newRow("volume lowest") << Setting::announcementVolume << "0" << 0 << false;
    QTest::newRow("volume highest") << Setting::announcementVolume << "100" << 100 << false;
    QTest::newRow("volume too loud") << Setting::announcementVolume << "101" << 100 << false;
    QTest::newRow("volume negative") << Setting::announcementVolume << "-5" << 0 << false;
    // Text that is no number gives the setting's default, 80 here and 40 for the music volume
    // below, together with the damaged mark.
    QTest::newRow("volume a word") << Setting::announcementVolume << "громко" << 80 << true;
    QTest::newRow("volume empty") << Setting::musicVolume << "" << 40 << true;
    QTest::newRow("volume with a fraction") << Setting::musicVolume << "40.5" << 40 << true;
    // The lower bound belongs to the setting: a width of 20 becomes 55, where a volume of 20 would
    // stay as it is.
    QTest::newRow("width below its bar") << Setting::columnWidth << "20" << 55 << false;
    QTest::newRow("width above its bar") << Setting::columnWidth << "300" << 100 << false;
    // A grid size outside its bounds is damaged: it would build a giant or an empty grid.
    QTest::newRow("classes lowest") << Setting::gridClasses << "1" << 1 << false;
    QTest::newRow("classes highest") << Setting::gridClasses << "500" << 500 << false;
    // Here 0 is not raised to 1, nor 501 below lowered to 500: both give the default 17 and are
    // marked damaged, unlike a volume just outside its range.
    QTest::newRow("classes none") << Setting::gridClasses << "0" << 17 << true;
    QTest::newRow("classes too many") << Setting::gridClasses << "501" << 17 << true;
    QTest::newRow("lessons too many") << Setting::gridLessons << "51" << 6 << true;
    // A sound's index is checked against its chooser, not here.
    QTest::newRow("index negative") << Setting::beginSoundIndex << "-3" << -3 << false;
    QTest::newRow("index large") << Setting::endSoundIndex << "123456" << 123456 << false;
}

void TestSettingsObject::numbersAtTheirBounds()
{
    QFETCH(Setting, setting);
    QFETCH(QString, stored);
    QFETCH(int, value);
    QFETCH(bool, damaged);
    const StoredNumber number = readNumber(definitionOf(setting), stored);
    QCOMPARE(number.value, value);
    QCOMPARE(number.damaged, damaged);
}

// The expected values come from the seed rows: a setting is one cell, found by column and row id,
// so the volume 75 is set_2 of row 1 and the damaged class count is the "x" in set_3 of row 7.
void TestSettingsObject::loadTypesEveryCell()
{
    Settings settings;
    openOn(settings);
    QCOMPARE(settings.number(Setting::announcementVolume).value, 75);
    QCOMPARE(settings.text(Setting::serverAddress), QStringLiteral("10.0.0.1"));
    QVERIFY(settings.flag(Setting::announcementsOn));
    QVERIFY(!settings.flag(Setting::voiceAnnouncements)); // "yes" is not "1"
    QCOMPARE(settings.number(Setting::breakSoundIndex).value, 2);
    QVERIFY(settings.number(Setting::gridClasses).damaged);  // "x"
    QCOMPARE(settings.number(Setting::gridLessons).value, 6); // 600 lessons: damaged
    QVERIFY(settings.text(Setting::gridResetDate).isEmpty());
}

void TestSettingsObject::writeKeepsMemoryAndStoreAlike()
{
    Settings settings;
    openOn(settings);
    QSignalSpy changed(&settings, &Settings::changed);
    // 65 differs from the seeded 70 and lies within 55..100, so neither the old value nor a bound
    // can pass for the written one.
    QVERIFY(settings.setNumber(Setting::columnWidth, 65));
    QVERIFY(settings.setFlag(Setting::musicInBreaks, true));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).value<Setting>(), Setting::columnWidth);
    QCOMPARE(changed.at(1).at(0).value<Setting>(), Setting::musicInBreaks);
    QCOMPARE(settings.number(Setting::columnWidth).value, 65);
    QVERIFY(settings.flag(Setting::musicInBreaks));
    // A fresh load finds what was written.
    settings.load();
    QCOMPARE(settings.number(Setting::columnWidth).value, 65);
    QCOMPARE(settings.text(Setting::musicInBreaks), QStringLiteral("1"));
}

// Music volume lives in row 2, the row whose trigger aborts an UPDATE. The write must return
// false, emit writeFailed once and changed not at all, and leave 40 in memory.
void TestSettingsObject::refusedWriteKeepsTheOldValue()
{
    Settings settings;
    openOn(settings);
    QSignalSpy changed(&settings, &Settings::changed);
    QSignalSpy failed(&settings, &Settings::writeFailed);
    QVERIFY(!settings.setNumber(Setting::musicVolume, 12));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(failed.count(), 1);
    // The signal's first argument carries the database's reason: "refused" is the text the trigger
    // raises.
    QVERIFY2(failed.at(0).at(0).toString().contains(QLatin1String("refused")), qPrintable(failed.at(0).at(0).toString()));
    QCOMPARE(settings.number(Setting::musicVolume).value, 40);
}

void TestSettingsObject::cellWrittenByNameGoesAsItsSetting()
{
    Settings settings;
    openOn(settings);
    QSignalSpy changed(&settings, &Settings::changed);
    // The arguments are table, column, value, row id, so this puts 20 into set_3 of row 7. That
    // cell is gridClasses, and the write must update the value in memory and announce it just as
    // setNumber() would.
    QVERIFY(settings.writeCell(QStringLiteral("Setting"), QStringLiteral("set_3"), QStringLiteral("20"), QStringLiteral("7")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<Setting>(), Setting::gridClasses);
    QCOMPARE(settings.number(Setting::gridClasses).value, 20);
    // Row 1 of set_1 is no setting of the table: stored, and no setting changes.
    QVERIFY(settings.writeCell(QStringLiteral("Setting"), QStringLiteral("set_1"), QStringLiteral("v"), QStringLiteral("1")));
    QCOMPARE(changed.count(), 1);
    // The store's read() takes the column before the table, the reverse of writeCell().
    QCOMPARE(settings.store().read(QStringLiteral("set_1"), QStringLiteral("Setting"), QStringLiteral("1")), QStringLiteral("v"));
}

QTEST_GUILESS_MAIN(TestSettingsObject)

#include "test_settings_object.moc"

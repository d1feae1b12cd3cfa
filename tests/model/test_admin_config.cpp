// The admin's settings for every account of a computer: which value the program uses when the
// user stored one and the admin's file sets one, how a broken line of the file is skipped while
// the rest applies, and that the user's database never takes the admin's values.

#include "model/admin_config.h"
#include "settings/settings.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(Setting)

namespace {

// The user's own settings: local files as the source, a server address and no port, the
// music at 40, announcements on.
const QByteArray kUserDatabase = R"(
CREATE TABLE Setting (id INTEGER PRIMARY KEY, set_1 TEXT, set_2 TEXT, set_3 TEXT);
INSERT INTO Setting (id, set_1, set_2, set_3) VALUES
    (1, '',  '75', '0'), (2, '',  '40', '0'), (3, '10.0.0.1', '0', '0'), (4, '', '0', '0'),
    (5, '1', '1', '0'), (6, '1', '2', '70'), (7, '1', '1', '17'), (8, '1', '0', '6'), (9, '1', '1', '');
)";

QString storedByUser(Settings &settings, Setting setting)
{
    const SettingDefinition &cell = definitionOf(setting);
    return settings.store().read(QString::fromLatin1(cell.column), QString::fromLatin1(kSettingsTableName),
                                 QString::number(cell.id));
}

bool openUserSettings(Settings &settings, const QString &adminFile)
{
    QString error;
    if (!settings.store().useDefaults(kUserDatabase, &error))
        return false;
    AdminConfig::parse(adminFile.split(QLatin1Char('\n'))).applyTo(settings);
    settings.load();
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestAdminConfig final : public QObject {
    Q_OBJECT
private slots:
    void adminValueTakesTheUsersPlace_data();
    void adminValueTakesTheUsersPlace();
    void brokenLineIsNamedAndTheRestApplies_data();
    void brokenLineIsNamedAndTheRestApplies();
    void writesNeverReachTheUsersDatabase();
    void fileThatCannotBeRead_data();
    void fileThatCannotBeRead();
};

void TestAdminConfig::adminValueTakesTheUsersPlace_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QString>("adminFile");
    QTest::addColumn<QString>("user"); // what the user's database holds
    QTest::addColumn<QString>("used"); // what the program takes
    QTest::addColumn<bool>("byAdmin");  // shown as the admin's

    QTest::newRow("no file: the user's address") << Setting::serverAddress << "" << "10.0.0.1" << "10.0.0.1" << false;
    QTest::newRow("the admin's address") << Setting::serverAddress << "server_address = 192.168.5.2" << "10.0.0.1"
                                         << "192.168.5.2" << true;
    QTest::newRow("the admin's port, the user has none") << Setting::serverPort << "server_port=4000" << ""
                                                         << "4000" << true;
    QTest::newRow("server mode on: not local") << Setting::localSource << "server_mode = yes" << "1" << "0" << true;
    QTest::newRow("server mode off: local") << Setting::localSource << "server_mode = false" << "1" << "1" << true;
    // The school time's cell holds "this computer's own clock", empty in the user's database.
    QTest::newRow("server time off: the own clock") << Setting::localTimeOnServer << "server_time = no" << ""
                                                    << "1" << true;
    QTest::newRow("server time on: not the own clock") << Setting::localTimeOnServer << "server_time = yes" << ""
                                                       << "0" << true;
    QTest::newRow("a volume") << Setting::musicVolume << "music_volume = 25" << "40" << "25" << true;
    QTest::newRow("announcements off") << Setting::announcementsOn << "announcements = no" << "1" << "0" << true;
    QTest::newRow("a key in capitals, a value in quotes") << Setting::serverAddress
                                                         << "SERVER_ADDRESS = \"10.9.8.7\"" << "10.0.0.1" << "10.9.8.7" << true;
    QTest::newRow("the later of two lines wins") << Setting::serverPort << "server_port = 4000\nserver_port = 4100"
                                                 << "" << "4100" << true;
    QTest::newRow("another setting's line leaves this one") << Setting::serverAddress << "server_port = 4000"
                                                            << "10.0.0.1" << "10.0.0.1" << false;
    QTest::newRow("a comment sets nothing") << Setting::serverAddress << "# server_address = 10.1.1.1" << "10.0.0.1"
                                            << "10.0.0.1" << false;
    QTest::newRow("a broken value leaves the user's") << Setting::musicVolume << "music_volume = 250" << "40"
                                                      << "40" << false;
    QTest::newRow("an address with a leading zero leaves the user's") << Setting::serverAddress
                                                                      << "server_address = 10.0.0.07" << "10.0.0.1"
                                                                      << "10.0.0.1" << false;
}

void TestAdminConfig::adminValueTakesTheUsersPlace()
{
    QFETCH(Setting, setting);
    QFETCH(QString, adminFile);
    QFETCH(QString, user);
    QFETCH(QString, used);
    QFETCH(bool, byAdmin);
    Settings settings;
    QVERIFY(openUserSettings(settings, adminFile));
    QCOMPARE(settings.text(setting), used);
    QCOMPARE(settings.isSetByAdmin(setting), byAdmin);
    QCOMPARE(storedByUser(settings, setting), user);
}

void TestAdminConfig::brokenLineIsNamedAndTheRestApplies_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("why");
    QTest::newRow("no equals sign") << "server_address 10.0.0.5" << "нет знака «=»";
    QTest::newRow("an unknown key") << "server_adress = 10.0.0.5" << "неизвестная настройка «server_adress»";
    QTest::newRow("grid sizes are not the admin's") << "grid_classes = 20" << "неизвестная настройка";
    QTest::newRow("a flag that is no yes or no") << "server_mode = maybe" << "ожидается yes или no";
    QTest::newRow("an empty flag") << "announcements =" << "ожидается yes или no";
    QTest::newRow("server time that is no flag") << "server_time = server" << "ожидается yes или no";
    QTest::newRow("a volume above 100") << "music_volume = 101" << "ожидается целое число от 0 до 100";
    QTest::newRow("a width below its bar") << "column_width = 20" << "от 55 до 100";
    QTest::newRow("a sound that is no number") << "begin_sound = first" << "ожидается целое число";
    QTest::newRow("port 0") << "server_port = 0" << "от 1 до 65535";
    QTest::newRow("a port too large") << "server_port = 70000" << "от 1 до 65535";
    QTest::newRow("a host name") << "server_address = school.local" << "IPv4";
}

void TestAdminConfig::brokenLineIsNamedAndTheRestApplies()
{
    QFETCH(QString, line);
    QFETCH(QString, why);
    const AdminConfig config = AdminConfig::parse(
        {QStringLiteral("# every account follows the school's server"), QStringLiteral("server_mode = yes"), line,
         QStringLiteral("server_port = 4000")});
    QCOMPARE(config.brokenLines.size(), 1);
    const QString named = config.brokenLines.first();
    QVERIFY2(named.startsWith(QStringLiteral("строка 3 («%1»)").arg(line.trimmed())), qPrintable(named));
    QVERIFY2(named.contains(why), qPrintable(named));
    const std::vector<std::pair<Setting, QString>> applied = {{Setting::localSource, QStringLiteral("0")},
                                                              {Setting::serverPort, QStringLiteral("4000")}};
    QCOMPARE(config.values, applied);
}

// The settings window and the start write settings back (a repair, the source it applied):
// none of them takes the admin's value into the user's database, and the user's own settings
// are still written.
void TestAdminConfig::writesNeverReachTheUsersDatabase()
{
    Settings settings;
    QVERIFY(openUserSettings(settings, QStringLiteral("server_mode = yes\nmusic_volume = 25")));
    QSignalSpy changed(&settings, &Settings::changed);
    QVERIFY(settings.setFlag(Setting::localSource, false)); // the admin's value: nothing to do
    QVERIFY(!settings.setNumber(Setting::musicVolume, 60));
    QVERIFY(!settings.writeCell(QStringLiteral("Setting"), QStringLiteral("set_2"), QStringLiteral("70"),
                                QStringLiteral("2")));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(settings.number(Setting::musicVolume).value, 25);
    QCOMPARE(storedByUser(settings, Setting::musicVolume), QStringLiteral("40"));
    QCOMPARE(storedByUser(settings, Setting::localSource), QStringLiteral("1"));
    QVERIFY(settings.setNumber(Setting::announcementVolume, 55));
    QCOMPARE(storedByUser(settings, Setting::announcementVolume), QStringLiteral("55"));
    QCOMPARE(changed.count(), 1);
}

void TestAdminConfig::fileThatCannotBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << "missing" << "";
    QTest::newRow("a folder") << "folder" << "на его месте папка";
    QTest::newRow("not UTF-8") << "latin1" << "не текст в UTF-8";
    QTest::newRow("over 1 MB") << "large" << "больше 1 МБ";
    QTest::newRow("readable") << "good" << "";
}

void TestAdminConfig::fileThatCannotBeRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("urokomer.conf"));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QLatin1String("latin1"))
        QVERIFY(writeFile(path, "server_mode = yes\n# \xe9\xe8\n"));
    else if (kind == QLatin1String("large"))
        QVERIFY(writeFile(path, "server_mode = yes\n" + QByteArray(1024 * 1024, '#')));
    else if (kind == QLatin1String("good"))
        QVERIFY(writeFile(path, "\xef\xbb\xbfserver_mode = yes\r\nserver_address = 10.2.3.4\r\n"));
    const AdminConfig config = AdminConfig::read(path);
    QCOMPARE(config.fileProblem, problem);
    QVERIFY(config.brokenLines.isEmpty());
    QCOMPARE(config.values.size(), std::size_t(kind == QLatin1String("good") ? 2 : 0));
}

QTEST_GUILESS_MAIN(TestAdminConfig)

#include "test_admin_config.moc"

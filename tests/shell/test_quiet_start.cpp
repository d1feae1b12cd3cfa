// The real program's durable writes at start, counted from outside with strace: a start with
// nothing to change syncs nothing to disk, and what a start repairs reaches the settings file
// in one transaction.

#include "program_folder.h"
#include "settings_cells.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

// How long each start runs before it is ended as the system ends a program.
constexpr int kRunSeconds = 3;

// Sets each cell "column/id/value" of the list in the folder's settings file.
bool setCells(const TestProgramFolder &folder, const QStringList &cells)
{
    for (const QString &cell : cells) {
        const QStringList parts = cell.split(QLatin1Char('/'));
        if (!setCell(folder.file(QStringLiteral("data.bcs")), parts.value(0).toLatin1().constData(), parts.value(1).toInt(),
                     parts.value(2)))
            return false;
    }
    return true;
}

// The fsync and fdatasync calls of one start of the real program in `folder`, by the file
// they were made on; the program ends on SIGTERM after kRunSeconds. The lock file in the
// runtime folder (a memory file system) is left out: only writes to disk count.
QMap<QString, int> syncsOfOneStart(const TestProgramFolder &folder, const QString &strace)
{
    const QString trace = folder.file(QStringLiteral("syncs.trace"));
    QProcess program;
    program.setWorkingDirectory(folder.path());
    program.start(strace, {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-qq"), QStringLiteral("-e"),
                           QStringLiteral("trace=fsync,fdatasync"), QStringLiteral("-o"), trace,
                           QStringLiteral("timeout"), QStringLiteral("-s"), QStringLiteral("TERM"),
                           QString::number(kRunSeconds), QStringLiteral(UROKOMER_BINARY)});
    if (!program.waitForFinished((kRunSeconds + 20) * 1000))
        program.kill();
    QMap<QString, int> syncs;
    QFile lines(trace);
    if (!lines.open(QIODevice::ReadOnly))
        return {{QStringLiteral("no trace written"), 1}};
    static const QRegularExpression call(QStringLiteral(R"(\b(?:fsync|fdatasync)\(\d+<([^>]*)>)"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    for (const QString &line : QString::fromUtf8(lines.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = call.match(line);
        if (match.hasMatch() && !match.captured(1).startsWith(runtime))
            ++syncs[match.captured(1)];
    }
    QFile::remove(trace);
    return syncs;
}

QString described(const QMap<QString, int> &syncs)
{
    QStringList parts;
    for (auto it = syncs.cbegin(); it != syncs.cend(); ++it)
        parts << QStringLiteral("%1 x %2").arg(it.key()).arg(it.value());
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

} // namespace

class TestQuietStart final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startWritesOnlyWhatChanged_data();
    void startWritesOnlyWhatChanged();

private:
    QString strace_;
};

void TestQuietStart::initTestCase()
{
    strace_ = QStandardPaths::findExecutable(QStringLiteral("strace"));
    QVERIFY2(!strace_.isEmpty(), "strace is missing (scripts/setup-debian.sh installs it)");
}

void TestQuietStart::startWritesOnlyWhatChanged_data()
{
    QTest::addColumn<QStringList>("before"); // cells set before the folder's first start
    QTest::addColumn<QStringList>("damaged"); // cells set after it, for the start that is counted
    QTest::addColumn<int>("commits");         // transactions that start writes to data.bcs
    QTest::addColumn<QStringList>("repaired"); // cells as the counted start leaves them

    QTest::newRow("second start") << QStringList{} << QStringList{} << 0 << QStringList{};
    QTest::newRow("second start, autostart on") << QStringList{QStringLiteral("set_3/4/1")} << QStringList{} << 0
                                                << QStringList{};
    QTest::newRow("damaged volume") << QStringList{} << QStringList{QStringLiteral("set_2/1/громко")} << 1
                                    << QStringList{QStringLiteral("set_2/1/80")};
    QTest::newRow("damaged volume and grid size")
        << QStringList{} << QStringList{QStringLiteral("set_2/1/abc"), QStringLiteral("set_3/8/9999")} << 1
        << QStringList{QStringLiteral("set_2/1/80"), QStringLiteral("set_3/8/6")};
}

void TestQuietStart::startWritesOnlyWhatChanged()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, damaged);
    QFETCH(int, commits);
    QFETCH(QStringList, repaired);

    TestProgramFolder folder;
    SettingsStore::copyTemplateIfMissing(folder.file(QStringLiteral("data.000")), folder.file(QStringLiteral("data.bcs")));
    QVERIFY(setCells(folder, before));
    syncsOfOneStart(folder, strace_); // the first start makes what a folder needs
    QVERIFY(setCells(folder, damaged));

    QMap<QString, int> syncs = syncsOfOneStart(folder, strace_);
    const QString database = folder.file(QStringLiteral("data.bcs"));
    QVERIFY2(syncs.value(database) == commits, qPrintable(described(syncs)));
    for (const QString &cell : repaired) {
        const QStringList parts = cell.split(QLatin1Char('/'));
        QCOMPARE(cellOf(database, parts.value(0).toLatin1().constData(), parts.value(1).toInt()), parts.value(2));
    }
    // Nothing but the settings file's one transaction: the journal and the folder's entry of it.
    syncs.remove(database);
    syncs.remove(database + QStringLiteral("-journal"));
    syncs.remove(folder.path());
    QVERIFY2(syncs.isEmpty(), qPrintable(described(syncs)));

    // The start after the repair has nothing left to write.
    syncs = syncsOfOneStart(folder, strace_);
    QVERIFY2(syncs.isEmpty(), qPrintable(described(syncs)));
}

int runQuietStartTests(int argc, char **argv)
{
    TestQuietStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_quiet_start.moc"

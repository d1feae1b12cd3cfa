// What the answer for the school calendar does to the download's folder: a calendar replaces
// the copy, a 404 removes it, a failed request keeps it, a folder that cannot hold it is told.

#include "server/calendar_download.h"
#include "server/http_downloader.h"

#include <QTemporaryDir>
#include <QtTest>

class TestCalendarDownload final : public QObject {
    Q_OBJECT

private slots:
    void calendarAnswer_data();
    void calendarAnswer();
};

void TestCalendarDownload::calendarAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("hadCopy");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("file"); // afterwards; "" for none

    const QByteArray old = "01.01.2027:-\r\n";
    const QByteArray fresh = "28.12.2026-10.01.2027:-:\xCA\xE0\xED\xE8\xEA\xF3\xEB\xFB\r\n"; // Каникулы
    const QString text = QStringLiteral("28.12.2026-10.01.2027:-:Каникулы");
    QTest::newRow("a calendar replaces the copy") << text << true << int(CalendarAnswer::Stored) << fresh;
    QTest::newRow("a first calendar") << text << false << int(CalendarAnswer::Stored) << fresh;
    QTest::newRow("404 removes the copy") << QString() << true << int(CalendarAnswer::Removed) << QByteArray();
    QTest::newRow("404 and no copy") << QString() << false << int(CalendarAnswer::Removed) << QByteArray();
    QTest::newRow("a failed request keeps the copy") << kHttpError << true << int(CalendarAnswer::Kept) << old;
}

void TestCalendarDownload::calendarAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, hadCopy);
    QFETCH(int, result);
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calendar.ini"));
    if (hadCopy) {
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write("01.01.2027:-\r\n");
    }
    QString error;
    QCOMPARE(int(storeCalendarAnswer(dir.path(), answer, QStringLiteral("windows-1251"), &error)), result);
    QCOMPARE(error, QString());
    QFile stored(path);
    QCOMPARE(stored.exists(), !file.isEmpty());
    if (stored.open(QIODevice::ReadOnly))
        QCOMPARE(stored.readAll(), file);
    // A folder that cannot hold the file: the failure is told.
    QCOMPARE(storeCalendarAnswer(path + QStringLiteral("/inside-a-file"), QStringLiteral("01.01.2027:-"),
                                 QStringLiteral("windows-1251"), &error), CalendarAnswer::WriteFailed);
    QVERIFY(!error.isEmpty());
}

int runCalendarDownloadTests(int argc, char **argv)
{
    TestCalendarDownload test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_calendar_download.moc"

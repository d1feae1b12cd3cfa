// The HTML export: the bell table of a weekday, the CF_HTML block, and what lands on the
// clipboard.

#include "editor_tests.h"

#include "editor/html_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

namespace {

const QString kHeaderRow = QStringLiteral(
    "<table border=\"1\" style=\"border-collapse: collapse;\">"
    "<tr><td>№</td><td>Начало</td><td>Окончание</td><td>Длительность</td><td>Перемена</td></tr>");

QString blankRow(int i)
{
    return QStringLiteral("<tr><td>%1</td><td> </td><td> </td><td> </td><td> </td></tr>").arg(i);
}

const char *const kDescription = "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000081\r\nEndFragment:";

} // namespace

class TestHtmlClipboard final : public QObject {
    Q_OBJECT

private slots:
    void tableOfBlankDay();
    void tableRows_data();
    void tableRows();
    void escapesOutsideText();
    void clipboardBlock_data();
    void clipboardBlock();
    void refusesBlockTooLong();
    void mimeDataHoldsOneFormat();
    void putsHtmlOnClipboard();
    void plainTextBesideHtml();
};

void TestHtmlClipboard::tableOfBlankDay()
{
    QString expected = kHeaderRow;
    for (int i = 1; i <= kLessons; ++i)
        expected += blankRow(i);
    expected += QStringLiteral("</table>");
    QCOMPARE(bellDayTable(TimeGrid()), expected);
}

void TestHtmlClipboard::tableRows_data()
{
    QTest::addColumn<QString>("choices");
    QTest::addColumn<QString>("rows");   // rows 1 and 2

    QTest::newRow("lesson 1 8:30 to 9:15")
        << QStringLiteral("1.1=8 1.2=30 1.5=45 1.6=10")
        << QStringLiteral("<tr><td>1</td><td>8:30</td><td>9:15</td><td>45</td><td>10</td></tr>"
                          "<tr><td>2</td><td>9:25</td><td> </td><td> </td><td> </td></tr>");
    QTest::newRow("hour without minute")
        << QStringLiteral("1.1=8")
        << QStringLiteral("<tr><td>1</td><td>8: </td><td> </td><td> </td><td> </td></tr>") + blankRow(2);
}

void TestHtmlClipboard::tableRows()
{
    QFETCH(QString, choices);
    QFETCH(QString, rows);
    const QString table = bellDayTable(gridAfterChoices(choices));
    QVERIFY(table.startsWith(kHeaderRow + rows + blankRow(3)));
    QVERIFY(table.endsWith(blankRow(10) + QStringLiteral("</table>")));
}

void TestHtmlClipboard::escapesOutsideText()
{
    QCOMPARE(htmlEscaped(QStringLiteral("<b>Физика & химия</b> \"5\"")),
             QStringLiteral("&lt;b&gt;Физика &amp; химия&lt;/b&gt; \"5\""));
}

void TestHtmlClipboard::clipboardBlock_data()
{
    QTest::addColumn<QByteArray>("fragment");
    QTest::addColumn<QByteArray>("endFragment");

    QTest::newRow("empty") << QByteArray() << QByteArray("000083");
    QTest::newRow("1000 bytes") << QByteArray(1000, 'x') << QByteArray("001083");
    QTest::newRow("cyrillic, two bytes a letter")
        << QStringLiteral("<td>Начало</td>").toUtf8() << QByteArray("000104");
    QTest::newRow("bell table") << bellDayTable(TimeGrid()).toUtf8()
                                << QByteArray::number(83 + bellDayTable(TimeGrid()).toUtf8().size()).rightJustified(6, '0');
}

void TestHtmlClipboard::clipboardBlock()
{
    QFETCH(QByteArray, fragment);
    QFETCH(QByteArray, endFragment);

    const QByteArray block = FormatHTMLClipboardHeader(fragment);
    QCOMPARE(block.left(81), QByteArray(kDescription) + endFragment + "\r\n");
    QCOMPARE(QByteArray::number(block.size()).rightJustified(6, '0'), endFragment);
    QCOMPARE(block.mid(81), fragment + "\r\n");
}

void TestHtmlClipboard::refusesBlockTooLong()
{
    const QByteArray longest(kMaxHtmlClipboardBlock - 83, 'x');
    QCOMPARE(FormatHTMLClipboardHeader(longest).mid(73, 6), QByteArray("999999"));
    QVERIFY(FormatHTMLClipboardHeader(longest + 'x').isEmpty());
    QVERIFY(!htmlMimeData(QString::fromLatin1(longest + 'x'), HtmlClipboardForm::WindowsHtmlFormat));
}

void TestHtmlClipboard::mimeDataHoldsOneFormat()
{
    const QString html = QStringLiteral("<table><tr><td>Начало</td></tr></table>");

    const std::unique_ptr<QMimeData> textHtml = htmlMimeData(html, HtmlClipboardForm::TextHtml);
    QVERIFY(textHtml);
    QCOMPARE(textHtml->formats(), QStringList{QStringLiteral("text/html")});
    QCOMPARE(textHtml->html(), html);

    const std::unique_ptr<QMimeData> windows = htmlMimeData(html, HtmlClipboardForm::WindowsHtmlFormat);
    QVERIFY(windows);
    QCOMPARE(windows->formats().size(), 1);
    const QByteArray data = windows->data(windows->formats().constFirst());
    QCOMPARE(windows->formats().constFirst(),
             QStringLiteral("application/x-qt-windows-mime;value=\"HTML Format\""));
    QCOMPARE(data, FormatHTMLClipboardHeader(html.toUtf8()) + '\0');
    QCOMPARE(data.mid(73, 6).toInt(), data.size() - 1);
}

void TestHtmlClipboard::putsHtmlOnClipboard()
{
    const QString html = bellDayTable(gridAfterChoices(QStringLiteral("1.1=8 1.2=30 1.5=45")));
    QString error;
    QVERIFY2(StrToClipboard(html, &error), qPrintable(error));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    if (nativeHtmlClipboardForm() == HtmlClipboardForm::TextHtml)
        QCOMPARE(data->html(), html);
    QVERIFY(!data->hasText());
}

void TestHtmlClipboard::plainTextBesideHtml()
{
    // The text form holds the cells of the HTML table, a blank cell empty, tab-separated.
    const TimeGrid grid = gridAfterChoices(QStringLiteral("1.1=8 1.2=30 1.5=45 2.1=9"));
    const QString html = bellDayTable(grid);
    const QStringList lines = bellDayText(grid).split(QLatin1Char('\n'));
    const QStringList rows = html.split(QStringLiteral("<tr>")).mid(1);
    QCOMPARE(lines.size(), 11);
    QCOMPARE(rows.size(), 11);
    for (int k = 0; k < rows.size(); ++k) {
        QStringList cells;
        for (const QString &cell : rows[k].split(QStringLiteral("<td>")).mid(1))
            cells << cell.section(QStringLiteral("</td>"), 0, 0).trimmed();
        QCOMPARE(lines[k], cells.join(QLatin1Char('\t')));
    }
    QCOMPARE(lines[0], QStringLiteral("№\tНачало\tОкончание\tДлительность\tПеремена"));
    QCOMPARE(lines[10], QStringLiteral("10\t\t\t\t"));
    QCOMPARE(textCell(QStringLiteral(" Физика\tи\nхимия ")), QStringLiteral("Физика и химия"));

    QString error;
    QVERIFY2(StrToClipboard(html, bellDayText(grid), &error), qPrintable(error));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), bellDayText(grid));
    if (nativeHtmlClipboardForm() == HtmlClipboardForm::TextHtml)
        QCOMPARE(data->html(), html);
}

int runHtmlClipboardTests(int argc, char **argv)
{
    TestHtmlClipboard tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_html_clipboard.moc"

// The editor's HTML export: the bell table of a weekday, as HTML and as text, and what lands on
// the clipboard.

#include "editor_tests.h"

#include "editor/bell_day_table.h"
#include "platform_ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

namespace {

// Checks the bell table of one weekday in three forms: the HTML string, the tab-separated text and
// what the clipboard then holds. Grids are built with gridAfterChoices, so the expected times are
// the ones that follow from a user's picks, while the expected HTML is put together from the
// header and blank-row pieces below. The text form is checked against the cells cut out of the
// HTML, so the two cannot drift apart. The clipboard tests read back through QGuiApplication,
// which must exist before runBellDayTableTests is called.
const QString kHeaderRow = QStringLiteral(
    "<table border=\"1\" style=\"border-collapse: collapse;\">"
    "<tr><td>№</td><td>Начало</td><td>Окончание</td><td>Длительность</td><td>Перемена</td></tr>");

QString blankRow(int i)
{
    // A blank cell holds one space in the HTML. The text form leaves the same cell empty, which is
    // why plainTextBesideHtml trims the cells before it compares.
    return QStringLiteral("<tr><td>%1</td><td> </td><td> </td><td> </td><td> </td></tr>").arg(i);
}

} // namespace

class TestBellDayTable final : public QObject {
    Q_OBJECT

private slots:
    void tableOfBlankDay();
    void tableRows_data();
    void tableRows();
    void putsHtmlOnClipboard();
    void plainTextBesideHtml();
};

void TestBellDayTable::tableOfBlankDay()
{
    QString expected = kHeaderRow;
    // A blank day still gives a row for each lesson, so the table keeps its height whatever the
    // day holds.
    for (int i = 1; i <= kLessons; ++i)
        expected += blankRow(i);
    expected += QStringLiteral("</table>");
    QCOMPARE(bellDayTable(TimeGrid(), false), expected);
}

void TestBellDayTable::tableRows_data()
{
    QTest::addColumn<QString>("choices");
    QTest::addColumn<QString>("rows");   // rows 1 and 2

    // 8:30 plus 45 minutes ends at 9:15, and a break of 10 starts lesson 2 at 9:25. Lesson 2 has
    // no length yet, so its other cells stay blank.
    QTest::newRow("lesson 1 8:30 to 9:15")
        << QStringLiteral("1.1=8 1.2=30 1.5=45 1.6=10")
        << QStringLiteral("<tr><td>1</td><td>8:30</td><td>9:15</td><td>45</td><td>10</td></tr>"
                          "<tr><td>2</td><td>9:25</td><td> </td><td> </td><td> </td></tr>");
    QTest::newRow("hour without minute")
        << QStringLiteral("1.1=8")
        << QStringLiteral("<tr><td>1</td><td>8: </td><td> </td><td> </td><td> </td></tr>") + blankRow(2);
}

void TestBellDayTable::tableRows()
{
    QFETCH(QString, choices);
    QFETCH(QString, rows);
    const QString table = bellDayTable(gridAfterChoices(choices), false);
    // The rows of the test data cover lessons 1 and 2. The blank row 3 after them shows that the
    // picks reach no further.
    QVERIFY(table.startsWith(kHeaderRow + rows + blankRow(3)));
    QVERIFY(table.endsWith(blankRow(10) + QStringLiteral("</table>")));
}

void TestBellDayTable::putsHtmlOnClipboard()
{
    const QString html = bellDayTable(gridAfterChoices(QStringLiteral("1.1=8 1.2=30 1.5=45")), false);
    QString error;
    QVERIFY2(copyHtmlToClipboard(html, &error), qPrintable(error));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    if (nativeHtmlClipboardForm() == HtmlClipboardForm::TextHtml)
        QCOMPARE(data->html(), html);
    // The overload without a text argument offers no plain text beside the HTML.
    QVERIFY(!data->hasText());
}

void TestBellDayTable::plainTextBesideHtml()
{
    // The text form holds the cells of the HTML table, a blank cell empty, tab-separated.
    const TimeGrid grid = gridAfterChoices(QStringLiteral("1.1=8 1.2=30 1.5=45 2.1=9"));
    const QString html = bellDayTable(grid, false);
    const QStringList lines = bellDayText(grid, false).split(QLatin1Char('\n'));
    // mid(1) drops the piece before the first row tag, which is the table tag. What remains is the
    // header and ten lessons, 11 rows.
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
    // A tab or line break inside a cell would shift the columns or rows of the text form, so each
    // becomes a space and the outer spaces go.
    QCOMPARE(textCell(QStringLiteral(" Физика\tи\nхимия ")), QStringLiteral("Физика и химия"));

    QString error;
    QVERIFY2(copyHtmlToClipboard(html, bellDayText(grid, false), &error), qPrintable(error));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), bellDayText(grid, false));
    if (nativeHtmlClipboardForm() == HtmlClipboardForm::TextHtml)
        QCOMPARE(data->html(), html);
}

int runBellDayTableTests(int argc, char **argv)
{
    TestBellDayTable tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_bell_day_table.moc"

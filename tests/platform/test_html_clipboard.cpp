// The clipboard's forms: outside text escaped for HTML, the CF_HTML block, and the clipboard data
// of each form.

#include "editor/bell_day_table.h"
#include "html/html_clipboard.h"

#include <QMimeData>
#include <QtTest>

namespace {

const char *const kDescription = "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000081\r\nEndFragment:";

} // namespace

class TestHtmlClipboard final : public QObject {
    Q_OBJECT

private slots:
    void escapesOutsideText();
    void clipboardBlock_data();
    void clipboardBlock();
    void refusesBlockTooLong();
    void mimeDataHoldsOneFormat();
};

void TestHtmlClipboard::escapesOutsideText()
{
    QCOMPARE(htmlEscaped(QStringLiteral("<b>Физика & химия</b> \"5\"")),
             QStringLiteral("&lt;b&gt;Физика &amp; химия&lt;/b&gt; \"5\""));
    // Quotes stay as typed, and a text that spells the entity keeps it as text.
    QCOMPARE(htmlEscaped(QStringLiteral("\"&quot;\"")), QStringLiteral("\"&amp;quot;\""));
}

void TestHtmlClipboard::clipboardBlock_data()
{
    QTest::addColumn<QByteArray>("fragment");
    QTest::addColumn<QByteArray>("endFragment");

    QTest::newRow("empty") << QByteArray() << QByteArray("000083");
    QTest::newRow("1000 bytes") << QByteArray(1000, 'x') << QByteArray("001083");
    QTest::newRow("cyrillic, two bytes a letter")
        << QStringLiteral("<td>Начало</td>").toUtf8() << QByteArray("000104");
    QTest::newRow("bell table") << bellDayTable(TimeGrid(), false).toUtf8()
                                << QByteArray::number(83 + bellDayTable(TimeGrid(), false).toUtf8().size()).rightJustified(6, '0');
}

void TestHtmlClipboard::clipboardBlock()
{
    QFETCH(QByteArray, fragment);
    QFETCH(QByteArray, endFragment);

    const QByteArray block = cfHtmlBlock(fragment);
    QCOMPARE(block.left(81), QByteArray(kDescription) + endFragment + "\r\n");
    QCOMPARE(QByteArray::number(block.size()).rightJustified(6, '0'), endFragment);
    QCOMPARE(block.mid(81), fragment + "\r\n");
}

void TestHtmlClipboard::refusesBlockTooLong()
{
    const QByteArray longest(kMaxHtmlClipboardBlock - 83, 'x');
    QCOMPARE(cfHtmlBlock(longest).mid(73, 6), QByteArray("999999"));
    QVERIFY(cfHtmlBlock(longest + 'x').isEmpty());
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
    QCOMPARE(data, cfHtmlBlock(html.toUtf8()) + '\0');
    QCOMPARE(data.mid(73, 6).toInt(), data.size() - 1);
}

int runHtmlClipboardTests(int argc, char **argv)
{
    TestHtmlClipboard tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_html_clipboard.moc"

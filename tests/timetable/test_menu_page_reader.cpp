// The menu page's reader: what it takes out of a page, what it keeps and rewrites for the
// layout, where it parts a long page, and the `data:` addresses it decodes.

#include "timetable/menu_page_reader.h"

#include <QtTest>

// Calls the reader's two entry points, readMenuPage and dataUriBytes, on strings built here, with
// no window or server. Two of the three tests are table-driven: QtTest runs the function once for
// each row that its `_data` partner adds. The remaining test builds a page several parts long and
// examines how parts() divides it. The expected strings are matched literally, so they also fix
// the form in which the reader writes its output, such as quoted attributes and lower-case
// property names.
class TestMenuPageReader final : public QObject {
    Q_OBJECT

private slots:
    void readsWhatDraws_data();
    void readsWhatDraws();
    void partsALongPageAtBlocks();
    void decodesDataAddresses_data();
    void decodesDataAddresses();
};

void TestMenuPageReader::readsWhatDraws_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("kept");   // in what the layout gets
    QTest::addColumn<QStringList>("absent"); // not in it
    QTest::addColumn<int>("refused");        // references out of the page taken out

    // The unquoted `class=a` comes out quoted. The `<p>` inside the script's string must not be
    // taken for a tag, and dropping the script with its src adds nothing to the count.
    QTest::newRow("script and handlers") << QStringLiteral("<p onclick=\"go()\" class=a>Каша</p><script>x='<p>'</script>"
                                                           "<SCRIPT src=a.js></SCRIPT><noscript>ns</noscript>")
                                         << QStringList{QStringLiteral("<p class=\"a\">Каша</p>")}
                                         << QStringList{QStringLiteral("onclick"), QStringLiteral("x="),
                                                        QStringLiteral("ns"), QStringLiteral("a.js")}
                                         << 0;
    // Text directly inside the form survives, while the button's label and the option go with
    // their controls. The page holds three addresses (action, iframe src, object data), yet the
    // expected count is 1.
    QTest::newRow("forms and frames") << QStringLiteral("<form action=\"http://h/f\"><input name=q><button>Да</button>"
                                                        "<select><option>1</option></select>Текст</form>"
                                                        "<iframe src=\"http://h/i\"></iframe><object data=x></object>")
                                      << QStringList{QStringLiteral("Текст")}
                                      << QStringList{QStringLiteral("form"), QStringLiteral("input"),
                                                     QStringLiteral("Да"), QStringLiteral("iframe"),
                                                     QStringLiteral("object"), QStringLiteral("option")}
                                      << 1;
    // A link keeps its text and gets `#` for a target. The absent "http" covers the base, the
    // link's address and the `http-equiv` attribute at once.
    QTest::newRow("refresh and links out") << QStringLiteral("<meta http-equiv=refresh content=0><link rel=stylesheet "
                                                             "href=s.css><base href=http://h/><a href=http://h/x>Ссылка</a>")
                                           << QStringList{QStringLiteral("<a href=\"#\">Ссылка</a>")}
                                           << QStringList{QStringLiteral("refresh"), QStringLiteral("s.css"),
                                                          QStringLiteral("http")}
                                           << 2;
    // A picture from outside loses its src but keeps its tag and width, so its place in the layout
    // remains. The count of 2 is x.png and b.png; the `data:` picture passes unchanged.
    QTest::newRow("pictures") << QStringLiteral("<img src=\"http://h/x.png\" width=20><img src=\"data:image/png;base64,AA==\">"
                                                "<td background=b.png>")
                              << QStringList{QStringLiteral("<img width=\"20\">"),
                                             QStringLiteral("<img src=\"data:image/png;base64,AA==\">")}
                              << QStringList{QStringLiteral("x.png"), QStringLiteral("b.png")}
                              << 2;
    // The second import is spelled with a CSS escape (`@im\port`) and must go like the plain one.
    // Numeric weights 700 and 600 both become `bold`, and the inline property name is lowered. The
    // count of 4 is a.css, b.css, c.png and d.png.
    QTest::newRow("style sheets") << QStringLiteral("<style><!--\n@import url(http://h/a.css); @im\\port 'b.css';"
                                                    "td.x { background: url(http://h/c.png); font-weight:700 }"
                                                    " p { background: url(data:image/png;base64,AA==) } --></style>"
                                                    "<p style=\"background-image:url('d.png');FONT-WEIGHT: 600\">")
                                  << QStringList{QStringLiteral("td.x { background: none; font-weight:bold }"),
                                                 QStringLiteral("url(data:image/png;base64,AA==)"),
                                                 QStringLiteral("style=\"background-image:none;font-weight:bold\"")}
                                  << QStringList{QStringLiteral("@import"), QStringLiteral("@im"), QStringLiteral("<!--"),
                                                 QStringLiteral("-->"), QStringLiteral(".css"), QStringLiteral("c.png"),
                                                 QStringLiteral("d.png")}
                                  << 4;
    // A lone `<` is escaped as text. The two spaces after the 2 are those on either side of the
    // removed comment. Taking out the inner tag of `<scr<script>ipt>` must not join its neighbours
    // into a new script tag.
    QTest::newRow("stray markup") << QStringLiteral("<p>1 < 2 <!-- скрыто --> <scr<script>ipt>x</script>конец")
                                  << QStringList{QStringLiteral("<p>1 &lt; 2  "), QStringLiteral("конец")}
                                  << QStringList{QStringLiteral("скрыто"), QStringLiteral("<script")}
                                  << 0;
}

void TestMenuPageReader::readsWhatDraws()
{
    QFETCH(QString, page);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, absent);
    QFETCH(int, refused);

    const MenuPageReading reading = readMenuPage(page);
    // These two hold for each row of the table: none of the pages is refused or shortened.
    QVERIFY(reading.readable);
    QVERIFY(!reading.cut);
    for (const QString &text : kept)
        QVERIFY2(reading.html.contains(text), qPrintable(text + QStringLiteral(" in ") + reading.html));
    // The search ignores case, so a tag or attribute let through in capitals fails the row too.
    for (const QString &text : absent)
        QVERIFY2(!reading.html.contains(text, Qt::CaseInsensitive), qPrintable(text + QStringLiteral(" in ") + reading.html));
    QCOMPARE(reading.refusedReferences, refused);
}

// Builds a table about two parts long followed by plain paragraphs up to five parts, then checks
// where the cuts fall and what is repeated at the start of a later part.
void TestMenuPageReader::partsALongPageAtBlocks()
{
    QString page = QStringLiteral("<html><head><style>p { color: red }</style></head><body bgcolor=\"#FFFFEE\">"
                                  "<table><tr><td>");
    const QString paragraph = QStringLiteral("<p>Котлета с гречкой, компот — 120 руб.</p>");
    // Inside the table no part begins, however long it is.
    while (page.size() < 2 * kPagePartChars)
        page += paragraph;
    // From here on the paragraphs stand directly in the body, where a new part may begin.
    page += QStringLiteral("</td></tr></table>");
    while (page.size() < 5 * kPagePartChars)
        page += paragraph;
    const MenuPageReading reading = readMenuPage(page);
    const QStringList parts = reading.parts();
    QVERIFY(parts.size() >= 2);
    // The end of the table must be in the first part, although that makes the part longer than
    // kPagePartChars.
    QVERIFY(parts.first().contains(QStringLiteral("</table>")));
    // A later part is laid out by itself, so it has to repeat the style sheet and the body tag to
    // look like the first. `<p>` straight after the body tag shows that the cut fell between
    // paragraphs.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QVERIFY(parts.at(i).contains(QStringLiteral("<style>p { color: red }")));
        QVERIFY(parts.at(i).contains(QStringLiteral("<body bgcolor=\"#FFFFEE\"><p>")));
        QVERIFY(!parts.at(i).contains(QStringLiteral("<td>")));
    }
    // A page short enough for one part comes back as it was, with no head or body added.
    QCOMPARE(readMenuPage(paragraph).parts(), QStringList{paragraph});
}

void TestMenuPageReader::decodesDataAddresses_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QByteArray>("bytes");

    // The space inside the base64 text is skipped: its two groups give three bytes and one byte,
    // the four expected.
    QTest::newRow("base64") << QStringLiteral("data:image/png;base64,iVBO Rw==") << true << QByteArray("\x89PNG", 4);
    // A leading space and a scheme in capitals are accepted. Without `;base64` the data is
    // percent-decoded, so %D0%9A gives two raw bytes, not a character.
    QTest::newRow("percent") << QStringLiteral(" DATA:text/plain,%D0%9A") << true << QByteArray("\xd0\x9a");
    // Malformed base64 yields no value at all, which differs from a value of zero bytes.
    QTest::newRow("bad base64") << QStringLiteral("data:image/png;base64,@@@") << false << QByteArray();
    QTest::newRow("no comma") << QStringLiteral("data:image/png") << false << QByteArray();
    QTest::newRow("another scheme") << QStringLiteral("http://127.0.0.1/x.png") << false << QByteArray();
}

void TestMenuPageReader::decodesDataAddresses()
{
    QFETCH(QString, uri);
    QFETCH(bool, decoded);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> result = dataUriBytes(uri);
    // Compared first, because a failed comparison leaves the function and the dereference below
    // needs a value.
    QCOMPARE(result.has_value(), decoded);
    if (decoded)
        QCOMPARE(*result, bytes);
}

// Runs with a core application alone, so the reader has to work without fonts or widgets.
QTEST_GUILESS_MAIN(TestMenuPageReader)
#include "test_menu_page_reader.moc"

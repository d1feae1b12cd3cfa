// The menu page's view: test pages laid out as a browser lays them out (each cell's text in its
// box, drawn there, on its background), hostile pages shown in part or refused without holding
// up the window, and a page that refers out of itself making no connection.

#include "timetable/menu_page_reader.h"
#include "timetable_ui/menu_page_layout.h"
#include "timetable_ui/menu_page_view.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// Cells and the colour each is painted in.
using CellColours = QHash<int, QColor>;

constexpr int kPageWidth = 464; // the menu window's width less its scroll bar
// A ceiling, not a delay: a wait ends as soon as its signal arrives or its condition holds.
constexpr int kLoadMs = 30000;

// Gives an empty string when the file cannot be opened. pagesLaidOutAsABrowserDoes checks for that
// before it reads the page.
QString readPage(const QString &path, const char *charset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decode(charset);
    return decode(file.readAll());
}

// Paints the whole layout on white, at its own size, so that a cell's box can be used directly as
// a rectangle of the image.
QImage painted(const MenuPageLayout &layout)
{
    // At least 1 x 1, since an image with a zero side is null and cannot be painted on.
    QImage image(std::max(1, layout.width()), std::max(1, layout.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    layout.paint(painter, image.rect());
    return image;
}

// The colour most of a box is painted in, its border left out: its background.
QRgb backgroundOf(const QImage &image, const QRect &box)
{
    // Counts the pixels by colour; the commonest wins. This holds as long as the text covers less
    // of the box than its background does.
    QHash<QRgb, int> counts;
    // Two pixels come off at each side to leave out the border, and the rest is clipped so that
    // pixel() stays inside the image.
    const QRect inner = box.adjusted(2, 2, -2, -2).intersected(image.rect());
    // The mask drops the alpha byte, so the result is a bare 0xRRGGBB number. inkIn has to mask
    // its pixels the same way to compare with it.
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            ++counts[image.pixel(x, y) & 0xffffff];
    QRgb best = 0;
    // Starts below zero so that the first colour met is taken. A box with nothing left inside
    // gives 0, which is black.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

// Pixels of a box in another colour than its background: the ink of its text.
int inkIn(const QImage &image, const QRect &box)
{
    // The smoothed edges of letters differ from the background too, so they count as ink.
    const QRgb background = backgroundOf(image, box);
    // The same inset as in backgroundOf; a smaller one would count the border as ink.
    const QRect inner = box.adjusted(2, 2, -2, -2).intersected(image.rect());
    int ink = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            ink += (image.pixel(x, y) & 0xffffff) != background ? 1 : 0;
    return ink;
}

// "a op b [c]" between cells' boxes: "spans a b c" (a covers b to c across), "rows a b c"
// (a covers b to c down), "below a b", "right a b", "contains a b", "taller a pixels".
bool holds(const QString &relation, const std::vector<MenuPageLayout::Cell> &cells, QString &why)
{
    // The first word is the operator; the others are indexes into `cells`, except the pixel count
    // of "taller".
    const QStringList w = relation.split(QLatin1Char(' '));
    // Both at() calls are checked, so a relation naming a cell that does not exist stops the test
    // instead of reading past the end.
    const auto box = [&](int i) { return cells.at(size_t(w.at(i).toInt())).box; };
    const QString &op = w.at(0);
    const QRect a = box(1);
    // Filled in before the outcome is known, so the caller has the boxes at hand for its failure
    // message.
    why = QStringLiteral("%1: %2,%3 %4x%5").arg(relation).arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height());
    // Has to return before the second box is looked up, because here the second operand is a
    // height: in "taller 0 80" there is no cell 80.
    if (op == QLatin1String("taller"))
        return a.height() >= w.at(2).toInt();
    const QRect b = box(2);
    why += QStringLiteral(" against %1,%2 %3x%4").arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height());
    // The last condition requires c to begin to the right of b. Without it, two cells stacked
    // under a would pass as spanned.
    if (op == QLatin1String("spans"))
        return a.left() <= b.left() && a.right() >= box(3).right() && box(3).left() > b.left();
    if (op == QLatin1String("rows"))
        return a.top() <= b.top() && a.bottom() >= box(3).bottom() && box(3).top() > b.top();
    // QRect::bottom() is the last row inside the box: with b at y 10 and 20 high it is 29, so a
    // may start at 29 and share that border row. The equal left edges put both cells in one
    // column.
    if (op == QLatin1String("below"))
        return a.top() >= b.bottom() && a.left() == b.left();
    // The same rule turned sideways: the boxes may share a column of pixels, and equal tops put
    // them in one row.
    if (op == QLatin1String("right"))
        return a.left() >= b.right() && a.top() == b.top();
    if (op == QLatin1String("contains"))
        return a.contains(b);
    // An unknown operator fails, so a misspelled relation cannot pass unnoticed.
    return false;
}

// A page of `bytes` random bytes, as the window reads them (in the ANSI code page).
QString randomPage(qsizetype bytes)
{
    // Left uninitialized because the loop below writes every byte.
    QByteArray data(bytes, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(27);
    for (char &c : data)
        c = char(generator.bounded(256));
    return QStringDecoder("windows-1251")(data);
}

// The first paragraph stands before the nesting, so there is something to show even when the deep
// text is cut off.
QString nestedPage(int levels)
{
    return QStringLiteral("<p>Вверху</p>") + QStringLiteral("<div>").repeated(levels) + QStringLiteral("Глубоко")
        + QStringLiteral("</div>").repeated(levels);
}

QString tablePage(int cells)
{
    QString page = QStringLiteral("<table border=1>");
    // Cells are made ten to a row, so the number is rounded up to a full row: 25 would give 30.
    for (int i = 0; i < cells; i += 10) {
        page += QStringLiteral("<tr>");
        for (int k = i; k < i + 10; ++k)
            page += QStringLiteral("<td>Блюдо %1</td>").arg(k);
        page += QStringLiteral("</tr>");
    }
    return page + QStringLiteral("</table>");
}

// A `data:` picture of two colours side by side, `width` by `height`.
QString pictureUri(int width, int height)
{
    // The two colours are far apart, and PNG keeps them exactly, so picturesShareThePagesAllowance
    // can recognise the red half by its pixels. For an odd width the blue half gets the extra
    // column: 41 is 20 red and 21 blue.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is saved.
    QPainter(&image).fillRect(width / 2, 0, width - width / 2, height, QColor(30, 30, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString largePage(qsizetype chars)
{
    QString page = QStringLiteral("<p>Начало меню</p>");
    const QString line = QStringLiteral("<p>Котлета с гречкой, компот — 120 руб.</p>");
    // The loop can pass `chars` by less than one line, so this reserve covers the final size and
    // the page is not copied as it grows.
    page.reserve(chars + line.size());
    while (page.size() < chars)
        page += line;
    return page;
}

} // namespace

// Follows a menu page along two routes. One goes through readMenuPage into a MenuPageLayout, whose
// cells, text and painted image are examined directly; the other goes through
// MenuPageView::loadHtml, whose outcome arrives later with loadFinished, and only then are the
// report, page size or pixels read. One test paints the same page by both routes and compares the
// images. The helpers above build the pages and turn painted pixels into a background colour or an
// amount of ink. A view is made afresh in each test that needs one, so nothing carries over
// between rows.
class TestMenuPageView final : public QObject {
    Q_OBJECT

private slots:
    void pagesLaidOutAsABrowserDoes_data();
    void pagesLaidOutAsABrowserDoes();
    void hostilePagesStayInBounds_data();
    void hostilePagesStayInBounds();
    void viewPaintsWhatItsLayoutPaints_data();
    void viewPaintsWhatItsLayoutPaints();
    void picturesShareThePagesAllowance_data();
    void picturesShareThePagesAllowance();
    void pageReachesNothingOutside();
    void ctrlWheelZooms();
};

// The relations and the keys of `backgrounds` are positions in `cells`, counted from 0 in document
// order. A cell added to a page shifts the numbers of those after it, and they must be changed
// together.
void TestMenuPageView::pagesLaidOutAsABrowserDoes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QStringList>("cells");     // each cell's text, in the document's order
    QTest::addColumn<QStringList>("relations"); // between the cells' boxes
    QTest::addColumn<CellColours>("backgrounds");
    QTest::addColumn<QStringList>("lines"); // lines of the page's text, in this order

    const QString data = QStringLiteral(TEST_DATA_DIR "/menu/");
    // Three cells make a row, so 0, 3, 6 and 9 are dishes, and "below 9 6" checks that the fourth
    // dish keeps the left edge of the third.
    QTest::newRow("sample menu") << QStringLiteral(TEST_DATA_DIR "/../../tools/server-sample/menu/01.09.2025.ini")
                                 << QByteArray("windows-1251")
                                 << QStringList{QStringLiteral("Каша овсяная молочная"), QStringLiteral("200 г"),
                                                QStringLiteral("45 руб."), QStringLiteral("Бутерброд с сыром"),
                                                QStringLiteral("40 г"), QStringLiteral("30 руб."),
                                                QStringLiteral("Чай с сахаром"), QStringLiteral("200 мл"),
                                                QStringLiteral("10 руб."), QStringLiteral("Суп куриный с вермишелью"),
                                                QStringLiteral("250 г"), QStringLiteral("55 руб."),
                                                QStringLiteral("Котлета с картофельным пюре"), QStringLiteral("90/150 г"),
                                                QStringLiteral("85 руб."), QStringLiteral("Компот из сухофруктов"),
                                                QStringLiteral("200 мл"), QStringLiteral("15 руб.")}
                                 << QStringList{QStringLiteral("right 1 0"), QStringLiteral("right 2 1"),
                                                QStringLiteral("below 3 0"), QStringLiteral("below 9 6")}
                                 << CellColours{{0, Qt::white}}
                                 << QStringList{QStringLiteral("Меню на 1 сентября"), QStringLiteral("Завтрак"),
                                                QStringLiteral("Обед")};
    // Covers merged cells: the heading 0 stretches across 1 to 3, while 1 and 7 each reach down
    // over two rows of dishes. The coloured price cells 3 and 11 show that a background lands on
    // the right cell.
    QTest::newRow("office export") << data + QStringLiteral("office_export.html") << QByteArray("utf-8")
                                   << QStringList{QStringLiteral("Завтрак"), QStringLiteral("1-4 классы"),
                                                  QStringLiteral("Каша овсяная"), QStringLiteral("35,00"),
                                                  QStringLiteral("Чай с сахаром"), QStringLiteral("5,00"),
                                                  QStringLiteral("Обед"), QStringLiteral("5-11 классы"),
                                                  QStringLiteral("Суп гороховый"), QStringLiteral("42,50"),
                                                  QStringLiteral("Котлета с пюре"), QStringLiteral("78,00")}
                                   << QStringList{QStringLiteral("spans 0 1 3"), QStringLiteral("rows 1 2 4"),
                                                  QStringLiteral("rows 7 8 10"), QStringLiteral("below 4 2"),
                                                  QStringLiteral("right 3 2"), QStringLiteral("below 6 1")}
                                   << CellColours{{0, QColor(0xFFFF99)}, {2, Qt::white}, {3, QColor(0xCCFFCC)},
                                                         {6, QColor(0xFFFF99)}, {11, QColor(0xCCFFCC)}}
                                   << QStringList{QStringLiteral("Меню на 21 декабря")};
    // An outer cell is listed before the cells inside it, and its text includes theirs. So 0 and 5
    // are the outer cells, and "contains" ties the inner ones to them.
    QTest::newRow("nested tables") << data + QStringLiteral("nested_tables.html") << QByteArray("utf-8")
                                   << QStringList{QStringLiteral("Понедельник Борщ 60 Плов 90"), QStringLiteral("Борщ"),
                                                  QStringLiteral("60"), QStringLiteral("Плов"), QStringLiteral("90"),
                                                  QStringLiteral("Вторник Щи 55 Гуляш 95"), QStringLiteral("Щи"),
                                                  QStringLiteral("55"), QStringLiteral("Гуляш"), QStringLiteral("95")}
                                   << QStringList{QStringLiteral("contains 0 1"), QStringLiteral("contains 0 4"),
                                                  QStringLiteral("contains 5 9"), QStringLiteral("right 5 0"),
                                                  QStringLiteral("right 2 1"), QStringLiteral("below 3 1")}
                                   << CellColours{{1, QColor(0xEEF4FF)}, {6, QColor(0xEEF4FF)}}
                                   << QStringList{QStringLiteral("Понедельник")};
    // "taller 0 80" demands that the long text wraps over several lines in its cell, rather than
    // widening the page past kPageWidth.
    QTest::newRow("long Cyrillic text")
        << data + QStringLiteral("long_text.html") << QByteArray("utf-8")
        << QStringList{QStringLiteral("Меню составлено с учётом рекомендаций по здоровому питанию школьников и "
                                      "согласовано с медицинским работником школы."),
                       QStringLiteral("Цена")}
        << QStringList{QStringLiteral("right 1 0"), QStringLiteral("taller 0 80")}
        << CellColours{{0, QColor(0xFFF0E0)}}
        << QStringList{QStringLiteral("Уважаемые родители! Напоминаем, что с понедельника в школьной столовой "
                                      "начинается приём заявок на горячее питание учащихся начальных классов, а также "
                                      "выдача талонов на льготное питание по предъявлении справок установленного образца."),
                       QStringLiteral("Первое"), QStringLiteral("Второе"), QStringLiteral("Напиток"),
                       QStringLiteral("Салат"), QStringLiteral("Суп")};
    QTest::newRow("windows-1251") << data + QStringLiteral("windows1251.html") << QByteArray("windows-1251")
                                  << QStringList{QStringLiteral("Блюдо"), QStringLiteral("Выход"), QStringLiteral("Цена"),
                                                 QStringLiteral("Булочка «Школьная»"), QStringLiteral("80 г"),
                                                 QStringLiteral("20 руб."), QStringLiteral("Кефир"),
                                                 QStringLiteral("200 мл"), QStringLiteral("25 руб.")}
                                  << QStringList{QStringLiteral("right 1 0"), QStringLiteral("below 3 0"),
                                                 QStringLiteral("below 6 3")}
                                  << CellColours{{0, QColor(0xDDDDDD)}, {2, QColor(0xDDDDDD)}, {3, Qt::white}}
                                  << QStringList{QStringLiteral("Полдник для групп продлённого дня"),
                                                 QStringLiteral("Жирным: курсив и зелёный.")};
}

void TestMenuPageView::pagesLaidOutAsABrowserDoes()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, charset);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, relations);
    QFETCH(CellColours, backgrounds);
    QFETCH(QStringList, lines);

    const QString page = readPage(file, charset.constData());
    // Stops here on a missing file, which would otherwise look like a fault of the layout.
    QVERIFY2(!page.isEmpty(), qPrintable(file));
    const MenuPageReading reading = readMenuPage(page);
    QVERIFY(reading.readable);
    // Laid out from what the reader returned, not from the raw page, as the reader's rewriting is
    // part of what is tested.
    const MenuPageLayout layout(reading.html, kPageWidth);
    QVERIFY2(layout.width() <= kPageWidth, qPrintable(QString::number(layout.width()))); // it wraps, no wider

    const std::vector<MenuPageLayout::Cell> laidOut = layout.cells();
    QStringList texts;
    for (const MenuPageLayout::Cell &cell : laidOut)
        texts << cell.text;
    // Must come before the indexing below: once the lists are equal, an index into one is valid in
    // the other.
    QCOMPARE(texts, cells);

    const QImage image = painted(layout);
    // The ink required is five pixels per character: for "200 г", 10 * 5 / 2 = 25. Less means that
    // the text is missing or was drawn elsewhere.
    for (size_t i = 0; i < laidOut.size(); ++i) {
        const QRect box = laidOut[i].box;
        QVERIFY2(image.rect().contains(box), qPrintable(cells.at(int(i))));
        // Its text is drawn in its box.
        QVERIFY2(inkIn(image, box) >= 10 * laidOut[i].text.size() / 2, qPrintable(cells.at(int(i))));
    }
    // backgroundOf gives no alpha, but QColor made from such a number is opaque, so it compares
    // equal to the plain colours of the table.
    for (auto it = backgrounds.cbegin(); it != backgrounds.cend(); ++it)
        QCOMPARE(QColor(backgroundOf(image, laidOut.at(size_t(it.key())).box)), it.value());
    for (const QString &relation : relations) {
        QString why;
        QVERIFY2(holds(relation, laidOut, why), qPrintable(why));
    }
    const QStringList shownLines = layout.text().split(QLatin1Char('\n'));
    // The search for a line starts where the previous one was found, which enforces the order. A
    // line has to match as a whole, not as a piece of a longer one.
    qsizetype at = 0;
    for (const QString &line : lines) {
        at = shownLines.indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable(line + QStringLiteral(" in\n") + layout.text()));
    }
}

void TestMenuPageView::hostilePagesStayInBounds_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("shown");        // false: "Не удалось показать страницу меню"
    QTest::addColumn<QString>("firstText"); // what a shown page shows first
    QTest::addColumn<bool>("cut");          // past a bound of the reader

    // Expected to be refused without `cut` being set: the page is turned down although no bound
    // was passed.
    QTest::newRow("random bytes") << randomPage(1024 * 1024) << false << QString() << false;
    // Too long to be read whole, yet still shown: the beginning stays and `cut` tells that the
    // rest is gone. The two rows after it expect the same for depth and for number of cells.
    QTest::newRow("20 MB") << largePage(20 * 1024 * 1024) << true << QStringLiteral("Начало меню") << true;
    QTest::newRow("10,000 levels") << nestedPage(10000) << true << QStringLiteral("Вверху") << true;
    QTest::newRow("100,000 cells") << tablePage(100000) << true << QStringLiteral("Блюдо 0") << true;
    // fromUtf8 puts replacement characters in place of the malformed bytes, so the reader gets a
    // valid string and the page is shown from its first word.
    QTest::newRow("broken UTF-8") << QString::fromUtf8("<p>Каша \xd0\xff\xfe\xc3 овсяная</p><p>\xe2\x82</p>") << true
                                  << QStringLiteral("Каша") << false;
}

void TestMenuPageView::hostilePagesStayInBounds()
{
    QFETCH(QString, page);
    QFETCH(bool, shown);
    QFETCH(QString, firstText);
    QFETCH(bool, cut);

    const MenuPageReading reading = readMenuPage(page);
    QCOMPARE(reading.cut, cut);
    // The result may be somewhat longer than the bound, by five characters for each quote in it:
    // 100 quotes allow 500 more.
    QVERIFY(reading.html.size() <= kMaxPageChars + reading.html.count(QLatin1Char('"')) * 5);

    MenuPageView view;
    view.resize(480, 700);
    view.show();
    QSignalSpy finished(&view, &MenuPageView::loadFinished);
    view.loadHtml(page);
    // wait() counts signals that arrive while it runs, so this also requires the view to report
    // from the event loop and not from inside loadHtml. The other view tests rely on the same.
    QVERIFY(finished.wait(kLoadMs));
    QCOMPARE(finished.first().value(0).toBool(), shown);
    if (shown)
        QVERIFY2(view.report().text.startsWith(firstText), qPrintable(view.report().text.left(200)));
}

void TestMenuPageView::viewPaintsWhatItsLayoutPaints_data()
{
    QTest::addColumn<QString>("page");

    QTest::newRow("office export") << readPage(QStringLiteral(TEST_DATA_DIR "/menu/office_export.html"), "utf-8");
    // One sample for each face, decoration, weight and size, since these are the details that
    // could get lost in what the view keeps of a layout.
    QTest::newRow("faces and decorations")
        << QStringLiteral("<p><b>Жирный</b> <i>курсив</i> <b><i>жирный курсив</i></b> <u>подчёркнутый</u> "
                          "<s>зачёркнутый</s> <span style=\"text-decoration: overline\">надчёркнутый</span></p>"
                          "<p><tt>моноширинный</tt> <span style=\"font-family: serif\">с засечками</span> "
                          "<span style=\"font-weight: 300\">тонкий</span> <span style=\"font-size: 30px\">крупный</span> "
                          "<small>мелкий</small></p>");
    // Covers a picture in the text as well as a small one repeated along a block's background.
    QTest::newRow("pictures") << QStringLiteral("<p>Компот <img src=\"%1\" width=40 height=20></p>"
                                                "<div style=\"height: 30px; background: url(%2) repeat-x\">Чай</div>")
                                     .arg(pictureUri(40, 20), pictureUri(8, 8));
}

void TestMenuPageView::picturesShareThePagesAllowance_data()
{
    QTest::addColumn<QList<QList<int>>>("parts"); // each part's pictures by height: the same, the same picture
    QTest::addColumn<int>("pictures");            // the page's allowance
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QList<int>>("drawn"); // the pictures drawn in each part

    // 1,048,576 pixels, far more than these pictures need, so in the rows using it the pixel limit
    // plays no part.
    const int plenty = 1 << 20;
    QTest::newRow("within") << QList<QList<int>>{{20, 21, 22}} << 64 << plenty << QList<int>{3};
    // The first two pictures take 800 and 840 pixels of the 1650. The 10 left are too few for the
    // third, which needs 880.
    QTest::newRow("past its pixels") << QList<QList<int>>{{20, 21, 22}} << 64 << 40 * 20 + 40 * 21 + 10 << QList<int>{2};
    QTest::newRow("past its count") << QList<QList<int>>{{20, 21, 22}} << 2 << plenty << QList<int>{2};
    // The first part uses two of the three pictures allowed, which leaves one for the second part.
    QTest::newRow("shared by the parts") << QList<QList<int>>{{20, 21}, {22, 23}} << 3 << plenty << QList<int>{2, 1};
    // Equal heights give identical addresses. The allowance is enough for one picture of 800
    // pixels, yet three are drawn, as the repeats cost nothing.
    QTest::newRow("a picture again is not taken again") << QList<QList<int>>{{20, 20, 20}} << 1 << 40 * 20
                                                        << QList<int>{3};
}

// However many parts a page is laid out in, its pictures are decoded within one allowance; a
// picture past it leaves its box.
void TestMenuPageView::picturesShareThePagesAllowance()
{
    QFETCH(QList<QList<int>>, parts);
    QFETCH(int, pictures);
    QFETCH(int, pixels);
    QFETCH(QList<int>, drawn);

    // Declared outside the loop, so that what one layout uses up is missing for the next. A fresh
    // allowance per part would draw two pictures in the second part of the shared row, not one.
    MenuPagePictureAllowance allowance{pictures, pixels};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString page;
        // The pictures differ in their own height but are shown at 40 x 20, so one drawn picture
        // adds about 400 red pixels whatever its size.
        for (int height : parts.at(i))
            page += QStringLiteral("<p><img src=\"%1\" width=40 height=20></p>").arg(pictureUri(40, height));
        const MenuPageLayout layout(page, kPageWidth, allowance);
        const QImage image = painted(layout);
        int red = 0; // the left halves of the pictures, 20 x 20 each
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The limits accept the picture's red and leave out its blue half, the white page
                // and dark text. They are loose because scaling blends pixels at the edges.
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 160 && c.green() < 80 && c.blue() < 80;
            }
        // Adding half a picture before dividing rounds to the nearest whole: 1190 red pixels give
        // 1390 / 400 = 3.
        QCOMPARE((red + 200) / 400, drawn.at(i));
    }
}

// The view paints a page from what it keeps of the layout made in its thread, not from the
// layout itself: the same page, laid out here, paints the same pixels.
void TestMenuPageView::viewPaintsWhatItsLayoutPaints()
{
    QFETCH(QString, page);

    MenuPageView view;
    view.resize(480, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy finished(&view, &MenuPageView::loadFinished);
    view.loadHtml(page);
    QVERIFY(finished.wait(kLoadMs));
    QVERIFY(finished.first().value(0).toBool());
    // Brought to the format that painted() uses, so that the two images can be compared directly.
    const QImage shown = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The width is taken from the viewport after loading, when a scroll bar may have narrowed it.
    // Another width would break lines elsewhere and the images would differ.
    const MenuPageLayout layout(readMenuPage(page).html, view.viewport()->width());
    const QImage laidOut = painted(layout);
    // The window may show less than the whole page, or the page may be shorter than the window;
    // the part common to both, from the top left corner, is compared.
    const QRect area = laidOut.rect().intersected(shown.rect());
    // Two blank images would also be equal, so a certain amount of ink is required first.
    QVERIFY(inkIn(laidOut, area) > 500);
    QCOMPARE(shown.copy(area), laidOut.copy(area));
}

void TestMenuPageView::pageReachesNothingOutside()
{
    // A listening socket on a free loopback port stands for the outside. It answers nothing; a
    // connection attempt is enough to fail the test.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const QString outside = QStringLiteral("http://127.0.0.1:%1").arg(listener.serverPort());
    // One arg() call fills in every %1, so each of the addresses leads to the listener.
    const QString page = QStringLiteral(
        "<html><head><meta http-equiv=\"refresh\" content=\"0; url=%1/next\">"
        "<link rel=\"stylesheet\" href=\"%1/style.css\">"
        "<style>@import url(\"%1/import.css\"); @import '%1/second.css'; "
        "body { background: url(%1/back.png) }</style></head>"
        "<body><p style=\"background-image: url('%1/p.png')\">Каша</p><img src=\"%1/x.png\" width=20 height=20>"
        "<table background=\"%1/t.png\"><tr><td>Чай</td></tr></table>"
        "<iframe src=\"%1/frame\"></iframe><form action=\"%1/form\"><input name=q></form>"
        "<script src=\"%1/script.js\"></script></body></html>")
                             .arg(outside);
    // Checked on the reader's output first, so a failure here tells that an address got through
    // the reader, before the view is involved.
    const MenuPageReading reading = readMenuPage(page);
    QVERIFY2(!reading.html.contains(outside), qPrintable(reading.html));

    MenuPageView view;
    view.resize(480, 700);
    view.show();
    QSignalSpy finished(&view, &MenuPageView::loadFinished);
    view.loadHtml(page);
    QVERIFY(finished.wait(kLoadMs));
    QVERIFY(finished.first().value(0).toBool());
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.viewport()->repaint();
    // Long enough for any request and for a refresh of 0 s: none comes, the page stays once.
    QVERIFY(!listener.waitForNewConnection(1000));
    // Runs the event loop, so a refresh that loaded the page again would emit loadFinished a
    // second time and break the count below.
    QTest::qWait(200);
    QCOMPARE(finished.size(), 1);
    QVERIFY(view.report().text.contains(QStringLiteral("Каша")));
    QVERIFY(view.report().blockedRequests >= 8);
}

void TestMenuPageView::ctrlWheelZooms()
{
    MenuPageView view;
    view.resize(480, 700);
    view.show();
    QSignalSpy finished(&view, &MenuPageView::loadFinished);
    view.loadHtml(QStringLiteral("<p>") + QStringLiteral("Каша овсяная молочная. ").repeated(400) + QStringLiteral("</p>"));
    QVERIFY(finished.wait(kLoadMs));
    // Taken before zooming, as the height to exceed later.
    const int height = view.pageSize().height();
    QVERIFY(view.verticalScrollBar()->maximum() > 0); // a long page scrolls

    const QPoint centre = view.viewport()->rect().center();
    // A vertical turn of 240 is two notches of an ordinary wheel, at 120 each. The Control
    // modifier is what sets it apart from scrolling.
    QWheelEvent up(centre, view.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    // sendEvent returns after the event is handled, so the zoom can be read at once. The new
    // layout comes later, which is why the page size is waited for.
    QCoreApplication::sendEvent(view.viewport(), &up);
    QVERIFY(view.zoom() > 1.15);
    // Laid out again at the narrower width that the larger zoom leaves: taller.
    QVERIFY(QTest::qWaitFor([&] { return view.pageSize().height() > height; }, kLoadMs));
    // The page size is in unzoomed units: at a zoom of 1.25 the 480 pixels of the window leave at
    // most 384.
    QVERIFY(view.pageSize().width() <= int(480 / view.zoom()));
}

// Creates the full widget application, which the views need, unlike the reader's tests.
QTEST_MAIN(TestMenuPageView)
#include "test_menu_page_view.moc"

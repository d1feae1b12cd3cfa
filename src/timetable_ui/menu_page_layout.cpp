#include "timetable_ui/menu_page_layout.h"

#include "timetable/menu_page_reader.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <litehtml/litehtml.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <new>

// One run of text: `length` characters of the steps' text from `offset`, from `x` on its
// baseline, in a font and a colour of the steps'.
struct TextStep {
    int x = 0;
    int baseline = 0;
    quint32 offset = 0;
    quint32 length = 0;
    quint16 font = 0;
    quint16 color = 0;
};

// A box drawn before the text run `textsBefore`: a fill, a list marker, a dotted or dashed
// border, or a picture of a background (clipped to `area`).
struct BoxStep {
    enum Kind : quint8 { Fill, Disc, Circle, DottedLine, DashedLine, Picture };
    quint32 textsBefore = 0;
    Kind kind = Fill;
    quint8 repeat = 0;   // a picture's litehtml::background_repeat
    int penWidth = 0;    // a line's
    QRgb color = 0;
    QRect area;          // what the box covers; a picture's clip
    QLine line;          // a line's
    QPoint origin;       // a picture's top left
    QSize size;          // a picture's size as drawn
    int image = -1;      // a picture's, in the steps' images
};

struct FontExtent {
    int ascent = 0;
    int descent = 0;
};

// Everything that paints a laid-out page, in the order it is painted: boxes and text runs,
// and the fonts and pictures they are drawn with.
struct PageSteps {
    int width = 0;
    int height = 0;
    QString text; // of every run, one after another
    std::vector<TextStep> texts;
    std::vector<BoxStep> boxes;
    std::vector<QRgb> colors;
    std::vector<QFont> fonts;
    std::vector<FontExtent> extents; // of each font
    std::vector<QImage> images;
    int lastRunEnd = 0; // while recording: where the last run's text ends

    void addBox(BoxStep box)
    {
        box.textsBefore = quint32(texts.size());
        boxes.push_back(box);
    }

    quint16 colorIndex(QRgb color)
    {
        const auto known = std::find(colors.cbegin(), colors.cend(), color);
        if (known != colors.cend())
            return quint16(known - colors.cbegin());
        if (colors.size() > std::numeric_limits<quint16>::max())
            return 0; // more colours than a page of the reader's bounds has: the first stands in
        colors.push_back(color);
        return quint16(colors.size() - 1);
    }

    // Adds `word`, `width` pixels wide, at `x` on `baseline`. A word that follows the last one
    // on its line, in its font and colour, with one space between or none, joins its run:
    // a line of text is one run, not one for each word.
    void addText(const QString &word, int x, int width, int baseline, quint16 font, quint16 color, int spaceWidth)
    {
        const bool boxBetween = !boxes.empty() && boxes.back().textsBefore == texts.size();
        TextStep *last = texts.empty() || boxBetween ? nullptr : &texts.back();
        if (last && last->baseline == baseline && last->font == font && last->color == color
            && (x == lastRunEnd || x == lastRunEnd + spaceWidth)) {
            if (x != lastRunEnd)
                text += QLatin1Char(' ');
            text += word;
            last->length = quint32(text.size()) - last->offset;
        } else {
            TextStep run;
            run.x = x;
            run.baseline = baseline;
            run.offset = quint32(text.size());
            text += word;
            run.length = quint32(text.size()) - run.offset;
            run.font = font;
            run.color = color;
            texts.push_back(run);
        }
        lastRunEnd = x + width;
    }
};

namespace {

// The style every page starts from: how HTML's elements look before the page's own style.
const char kDefaultStyle[] = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, section, article, header, footer, nav, aside, main, figure,
figcaption { display: block; }
head, script, style, title, meta, link, base, param, noscript, template { display: none; }
html { background-color: white; }
body { margin: 8px; color: black; line-height: normal; }
p, dl, blockquote, menu, dir { margin-top: 1em; margin-bottom: 1em; }
ul, ol { margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul ul, ol ol, ul ol, ol ul { margin-top: 0; margin-bottom: 0; }
blockquote { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
li { display: list-item; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul { list-style-type: circle; }
ul ul ul { list-style-type: square; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
b, strong, th { font-weight: bold; }
i, em, cite, var, address, dfn { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
big { font-size: larger; }
small, sub, sup { font-size: smaller; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; margin-top: 1em; margin-bottom: 1em; }
center { text-align: center; }
a { color: #0000ee; text-decoration: underline; }
hr { border: 1px inset gray; margin-top: 0.5em; margin-bottom: 0.5em; }
br { display: block; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; border-color: gray; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
table[border] td, table[border] th { border-style: inset; border-width: 1px; border-color: gray; }
)css";

QColor colorOf(const litehtml::web_color &c)
{
    return QColor(c.red, c.green, c.blue, c.alpha);
}

QRect rectOf(const litehtml::position &p)
{
    return QRect(p.x, p.y, p.width, p.height);
}

PageSteps &stepsOf(litehtml::uint_ptr hdc)
{
    return *reinterpret_cast<PageSteps *>(hdc);
}

// The family the system gives for a generic CSS family ("serif", "monospace"), or "" for a
// family of its own name.
QString genericFamily(const QString &name)
{
    static const QStringList generic{QStringLiteral("serif"), QStringLiteral("sans-serif"),
                                     QStringLiteral("monospace"), QStringLiteral("cursive"),
                                     QStringLiteral("fantasy")};
    if (!generic.contains(name.toLower()))
        return {};
    return QFontInfo(QFont(name.toLower())).family();
}

// The families of a CSS font-family list that the system has, generic names as it has them.
// A family it lacks is left out, so that the next one in the list is taken, as a browser does,
// and not whatever the system would put in its place.
QStringList familiesOf(const char *faceName)
{
    QStringList families;
    for (QString family : QString::fromUtf8(faceName).split(QLatin1Char(','))) {
        family = family.trimmed();
        family.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
        const QString generic = genericFamily(family);
        if (!generic.isEmpty())
            families << generic;
        else if (!family.isEmpty() && QFontDatabase::hasFamily(family))
            families << family;
    }
    return families;
}

// A font of the page as the layout asked for it. The page's fonts are made only from these
// attributes, so that a thread that takes a page over can make them again as its own.
// The page's text is not hinted: hinting keeps its own state for every size of every face in
// every thread that draws or measures with it (about 40 kB each for the usual fonts, and each
// step of the zoom is a new size), more than the rest of a short page's fonts together.
// Unhinted, the text keeps the font's own shapes at every size.
QFont pageFont(const QStringList &families, int pixelSize, int weight, bool italic, bool underline, bool strikeOut,
               bool overline)
{
    QFont font;
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    font.setOverline(overline);
    return font;
}

// `font` made again in memory of the calling thread's own, its names too: a font shared with the
// thread that made it would keep what that thread allocated for it.
QFont fontMadeHere(const QFont &font)
{
    QStringList families;
    for (const QString &family : font.families())
        families << QString(family.constData(), family.size());
    return pageFont(families, font.pixelSize(), font.weight(), font.italic(), font.underline(), font.strikeOut(),
                    font.overline());
}

constexpr int kMaxImageSide = 4096; // a picture larger than this is not decoded

} // namespace

// The drawing container of the layout library: fonts and text through Qt's font system,
// boxes, borders and pictures through QPainter.
class PagePainter final : public litehtml::document_container {
public:
    explicit PagePainter(MenuPagePictureAllowance &allowance) : allowance_(allowance) {}

    QString title;
    int layoutWidth = 0;

    litehtml::uint_ptr create_font(const char *faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics *fm) override
    {
        QStringList families = familiesOf(faceName);
        families << systemFamily_; // what the page names, then the system's
        const QFont font = pageFont(families, std::max(1, std::min(size, 1000)), std::clamp(weight, 100, 900),
                                    italic == litehtml::fontStyleItalic,
                                    decoration & litehtml::font_decoration_underline,
                                    decoration & litehtml::font_decoration_linethrough,
                                    decoration & litehtml::font_decoration_overline);
        const QFontMetrics fontMetrics(font);
        fonts_.push_back(std::make_unique<PageFont>(PageFont{font, fontMetrics, fontMetrics.horizontalAdvance(QLatin1Char(' '))}));
        const QFontMetrics &metrics = fonts_.back()->metrics;
        if (fm) {
            fm->ascent = metrics.ascent();
            fm->descent = metrics.descent();
            fm->height = metrics.height();
            fm->x_height = metrics.xHeight();
            fm->draw_spaces = font.underline() || font.strikeOut() || font.overline();
        }
        return fonts_.size(); // a font is its place in the list, from 1
    }
    void delete_font(litehtml::uint_ptr) override {}

    int text_width(const char *text, litehtml::uint_ptr font) override
    {
        return fontOf(font).metrics.horizontalAdvance(QString::fromUtf8(text));
    }

    void draw_text(litehtml::uint_ptr hdc, const char *text, litehtml::uint_ptr font, litehtml::web_color color,
                   const litehtml::position &pos) override
    {
        PageSteps &steps = stepsOf(hdc);
        const PageFont &f = fontOf(font);
        steps.addText(QString::fromUtf8(text), pos.x, pos.width, pos.y + f.metrics.ascent(), quint16(font - 1),
                      steps.colorIndex(colorOf(color).rgba()), f.spaceWidth);
    }

    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const char *get_default_font_name() const override { return systemFamilyUtf8_.constData(); }

    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker &marker) override
    {
        BoxStep box;
        box.area = rectOf(marker.pos);
        box.color = colorOf(marker.color).rgba();
        switch (marker.marker_type) {
        case litehtml::list_style_type_circle:
            box.kind = BoxStep::Circle;
            break;
        case litehtml::list_style_type_disc:
            box.kind = BoxStep::Disc;
            break;
        case litehtml::list_style_type_square:
            box.kind = BoxStep::Fill;
            break;
        default:
            return; // numbers and letters are drawn as text by the layout
        }
        stepsOf(hdc).addBox(box);
    }

    void load_image(const char *src, const char *, bool) override { imageIndexOf(src); }

    void get_image_size(const char *src, const char *, litehtml::size &sz) override
    {
        const int image = imageIndexOf(src);
        sz.width = image < 0 ? 0 : images_[size_t(image)].width();
        sz.height = image < 0 ? 0 : images_[size_t(image)].height();
    }

    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint &bg) override
    {
        PageSteps &steps = stepsOf(hdc);
        if (bg.color.alpha > 0)
            addFill(steps, rectOf(bg.clip_box), colorOf(bg.color));
        const int image = bg.image.empty() ? -1 : imageIndexOf(bg.image.c_str());
        if (image < 0)
            return;
        BoxStep picture;
        picture.kind = BoxStep::Picture;
        picture.area = rectOf(bg.clip_box);
        picture.origin = QPoint(bg.position_x, bg.position_y);
        picture.size = bg.image_size.width > 0 ? QSize(bg.image_size.width, bg.image_size.height)
                                               : images_[size_t(image)].size();
        picture.repeat = quint8(bg.repeat);
        picture.image = image;
        steps.addBox(picture);
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders &borders, const litehtml::position &pos,
                      bool) override
    {
        PageSteps &steps = stepsOf(hdc);
        const QRect r = rectOf(pos);
        addSide(steps, borders.top, QRect(r.left(), r.top(), r.width(), borders.top.width), true);
        addSide(steps, borders.bottom, QRect(r.left(), r.bottom() + 1 - borders.bottom.width, r.width(), borders.bottom.width), true);
        addSide(steps, borders.left, QRect(r.left(), r.top(), borders.left.width, r.height()), false);
        addSide(steps, borders.right, QRect(r.right() + 1 - borders.right.width, r.top(), borders.right.width, r.height()), false);
    }

    // The page's fonts and pictures, which `steps` refer to.
    void lendResources(PageSteps &steps) const
    {
        for (const auto &font : fonts_) {
            steps.fonts.push_back(font->font);
            steps.extents.push_back({font->metrics.ascent(), font->metrics.descent()});
        }
        steps.images = images_;
    }

    void set_caption(const char *caption) override { title = QString::fromUtf8(caption); }
    void set_base_url(const char *) override {}
    void link(const std::shared_ptr<litehtml::document> &, const litehtml::element::ptr &) override {}
    void on_anchor_click(const char *, const litehtml::element::ptr &) override {} // links lead nowhere
    void set_cursor(const char *) override {}

    void transform_text(litehtml::tstring &text, litehtml::text_transform tt) override
    {
        QString s = QString::fromStdString(text);
        if (tt == litehtml::text_transform_uppercase)
            s = s.toUpper();
        else if (tt == litehtml::text_transform_lowercase)
            s = s.toLower();
        else if (tt == litehtml::text_transform_capitalize && !s.isEmpty())
            s[0] = s[0].toUpper();
        text = s.toStdString();
    }

    // Style sheets out of the page are never read.
    void import_css(litehtml::tstring &, const litehtml::tstring &, litehtml::tstring &) override {}

    void set_clip(const litehtml::position &pos, const litehtml::border_radiuses &, bool, bool) override
    {
        clips_.push_back(rectOf(pos));
    }
    void del_clip() override
    {
        if (!clips_.empty())
            clips_.pop_back();
    }

    void get_client_rect(litehtml::position &client) const override
    {
        client = litehtml::position(0, 0, layoutWidth, 700);
    }

    std::shared_ptr<litehtml::element> create_element(const char *, const litehtml::string_map &,
                                                      const std::shared_ptr<litehtml::document> &) override
    {
        return nullptr;
    }

    void get_media_features(litehtml::media_features &media) const override
    {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = layoutWidth;
        media.height = media.device_height = 700;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }

    void get_language(litehtml::tstring &language, litehtml::tstring &culture) const override
    {
        language = "ru";
        culture = "RU";
    }

private:
    struct PageFont {
        QFont font;
        QFontMetrics metrics;
        int spaceWidth = 0; // as the layout measures a space
    };

    const PageFont &fontOf(litehtml::uint_ptr font) const { return *fonts_.at(font - 1); }

    // A picture the page holds as a `data:` address, by its place in images_; -1 for every
    // other address, which stays unread, and for a picture that cannot be read.
    int imageIndexOf(const char *src)
    {
        const QString key = QString::fromUtf8(src);
        const auto known = imageIndexes_.constFind(key);
        if (known != imageIndexes_.constEnd())
            return *known;
        QImage image;
        if (allowance_.pictures > 0) {
            if (const std::optional<QByteArray> bytes = dataUriBytes(key)) {
                QBuffer buffer;
                buffer.setData(*bytes);
                QImageReader reader(&buffer);
                const QSize size = reader.size();
                const qint64 pixels = qint64(size.width()) * size.height();
                if (size.isValid() && size.width() <= kMaxImageSide && size.height() <= kMaxImageSide
                    && pixels <= allowance_.pixels) {
                    image = reader.read();
                    --allowance_.pictures;
                    allowance_.pixels -= pixels;
                }
            }
        }
        int index = -1;
        if (!image.isNull()) {
            index = int(images_.size());
            images_.push_back(image);
        }
        imageIndexes_.insert(key, index);
        return index;
    }

    static void addFill(PageSteps &steps, const QRect &area, const QColor &color)
    {
        BoxStep fill;
        fill.area = area;
        fill.color = color.rgba();
        steps.addBox(fill);
    }

    static void addSide(PageSteps &steps, const litehtml::border &side, const QRect &band, bool horizontal)
    {
        if (side.width <= 0 || side.style <= litehtml::border_style_hidden || band.isEmpty())
            return;
        const QColor color = colorOf(side.color);
        if (side.style == litehtml::border_style_dotted || side.style == litehtml::border_style_dashed) {
            BoxStep line;
            line.kind = side.style == litehtml::border_style_dotted ? BoxStep::DottedLine : BoxStep::DashedLine;
            line.color = color.rgba();
            line.penWidth = side.width;
            line.area = band;
            const QPoint c = band.center();
            line.line = horizontal ? QLine(band.left(), c.y(), band.right() + 1, c.y())
                                   : QLine(c.x(), band.top(), c.x(), band.bottom() + 1);
            steps.addBox(line);
            return;
        }
        if (side.style == litehtml::border_style_double && side.width >= 3) {
            const int line = std::max(1, side.width / 3);
            if (horizontal) {
                addFill(steps, QRect(band.left(), band.top(), band.width(), line), color);
                addFill(steps, QRect(band.left(), band.bottom() + 1 - line, band.width(), line), color);
            } else {
                addFill(steps, QRect(band.left(), band.top(), line, band.height()), color);
                addFill(steps, QRect(band.right() + 1 - line, band.top(), line, band.height()), color);
            }
            return;
        }
        addFill(steps, band, color);
    }

    MenuPagePictureAllowance &allowance_;
    QString systemFamily_ = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QByteArray systemFamilyUtf8_ = systemFamily_.toUtf8();
    std::vector<std::unique_ptr<PageFont>> fonts_;
    QHash<QString, int> imageIndexes_;
    std::vector<QImage> images_;
    std::vector<QRect> clips_;
};

namespace {

void paintPicture(QPainter &p, const QImage &image, const BoxStep &box)
{
    const QSize size = box.size;
    const QRect clip = box.area;
    const QPoint origin = box.origin;
    const QImage scaled = size == image.size() ? image : image.scaled(size);
    const int offsetX = (clip.left() - origin.x()) % std::max(1, size.width());
    const int offsetY = (clip.top() - origin.y()) % std::max(1, size.height());
    p.save();
    p.setClipRect(clip, Qt::IntersectClip);
    switch (box.repeat) {
    case litehtml::background_repeat_no_repeat:
        p.drawImage(origin, scaled);
        break;
    case litehtml::background_repeat_repeat_x:
        p.drawTiledPixmap(QRect(clip.left(), origin.y(), clip.width(), size.height()), QPixmap::fromImage(scaled),
                          QPoint(offsetX, 0));
        break;
    case litehtml::background_repeat_repeat_y:
        p.drawTiledPixmap(QRect(origin.x(), clip.top(), size.width(), clip.height()), QPixmap::fromImage(scaled),
                          QPoint(0, offsetY));
        break;
    default:
        p.drawTiledPixmap(clip, QPixmap::fromImage(scaled), QPoint(offsetX, offsetY));
        break;
    }
    p.restore();
}

void paintBox(QPainter &p, const PageSteps &steps, const BoxStep &box)
{
    const QColor color = QColor::fromRgba(box.color);
    switch (box.kind) {
    case BoxStep::Fill:
        p.fillRect(box.area, color);
        break;
    case BoxStep::Disc:
    case BoxStep::Circle:
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(color);
        p.setBrush(box.kind == BoxStep::Disc ? QBrush(color) : QBrush(Qt::NoBrush));
        p.drawEllipse(box.kind == BoxStep::Disc ? box.area : box.area.adjusted(0, 0, -1, -1));
        p.restore();
        break;
    case BoxStep::DottedLine:
    case BoxStep::DashedLine: {
        QPen pen(color, box.penWidth, box.kind == BoxStep::DottedLine ? Qt::DotLine : Qt::DashLine);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(box.line);
        break;
    }
    case BoxStep::Picture:
        paintPicture(p, steps.images[size_t(box.image)], box);
        break;
    }
}

} // namespace

MenuPagePicture::MenuPagePicture(std::unique_ptr<PageSteps> steps)
    : steps_(std::move(steps))
{
}

MenuPagePicture::~MenuPagePicture() = default;

std::shared_ptr<const MenuPagePicture> MenuPagePicture::copy() const
{
    auto steps = std::make_unique<PageSteps>(*steps_);
    steps->text = QString(steps_->text.constData(), steps_->text.size());
    for (QFont &font : steps->fonts)
        font = fontMadeHere(font);
    for (QImage &image : steps->images)
        image = image.copy();
    return std::make_shared<const MenuPagePicture>(std::move(steps));
}

int MenuPagePicture::width() const
{
    return steps_->width;
}

int MenuPagePicture::height() const
{
    return steps_->height;
}

void MenuPagePicture::paint(QPainter &painter, const QRect &clip) const
{
    const PageSteps &steps = *steps_;
    size_t nextBox = 0;
    int font = -1;
    bool penSet = false; // the painter's pen is that of the run painted last
    quint16 pen = 0;
    const auto paintBoxesBefore = [&](size_t text) {
        for (; nextBox < steps.boxes.size() && steps.boxes[nextBox].textsBefore <= text; ++nextBox) {
            const BoxStep &box = steps.boxes[nextBox];
            if (!box.area.intersects(clip))
                continue;
            paintBox(painter, steps, box);
            penSet = false; // a box may leave another pen
        }
    };
    for (size_t i = 0; i < steps.texts.size(); ++i) {
        paintBoxesBefore(i);
        const TextStep &run = steps.texts[i];
        const FontExtent &extent = steps.extents[run.font];
        if (run.baseline + extent.descent < clip.top() || run.baseline - extent.ascent > clip.bottom())
            continue;
        if (font != run.font) {
            font = run.font;
            painter.setFont(steps.fonts[size_t(font)]);
        }
        if (!penSet || pen != run.color) {
            penSet = true;
            pen = run.color;
            painter.setPen(QColor::fromRgba(steps.colors[run.color]));
        }
        painter.drawText(QPoint(run.x, run.baseline),
                         QString::fromRawData(steps.text.constData() + run.offset, qsizetype(run.length)));
    }
    paintBoxesBefore(std::numeric_limits<size_t>::max());
}

// The page's document and the style it starts from, which is parsed for each layout: a style
// kept for every layout would stay among the memory of the thread that parsed it first, where
// it holds what the layout freed around it from going back to the system.
struct MenuPageLayout::Document {
    Document() { context.load_master_stylesheet(kDefaultStyle); }

    litehtml::context context;
    litehtml::document::ptr document; // goes before its context
};

namespace {

bool isBlock(litehtml::style_display display)
{
    return display != litehtml::display_inline && display != litehtml::display_inline_text
        && display != litehtml::display_inline_block && display != litehtml::display_table_cell;
}

void collectText(const litehtml::element::ptr &element, QString &text)
{
    if (element->get_display() == litehtml::display_none)
        return;
    const size_t children = element->get_children_count();
    if (children == 0) {
        litehtml::tstring words;
        element->get_text(words);
        text += QString::fromStdString(words);
        return;
    }
    const bool block = isBlock(element->get_display());
    if (block)
        text += QLatin1Char('\n');
    for (size_t i = 0; i < children; ++i) {
        collectText(element->get_child(int(i)), text);
        if (element->get_display() == litehtml::display_table_row)
            text += QLatin1Char(' ');
    }
    if (block)
        text += QLatin1Char('\n');
}

void collectCells(const litehtml::element::ptr &element, std::vector<MenuPageLayout::Cell> &cells)
{
    if (element->get_display() == litehtml::display_none)
        return;
    if (element->get_display() == litehtml::display_table_cell) {
        QString text;
        collectText(element, text);
        litehtml::position box = element->get_placement(); // inside the borders
        box += element->get_paddings();
        box += element->get_borders();
        cells.push_back({rectOf(box), text.simplified()});
    }
    const size_t children = element->get_children_count();
    for (size_t i = 0; i < children; ++i)
        collectCells(element->get_child(int(i)), cells);
}

} // namespace

MenuPageLayout::MenuPageLayout(const QString &html, int width) : MenuPageLayout(html, width, ownAllowance_) {}

MenuPageLayout::MenuPageLayout(const QString &html, int width, MenuPagePictureAllowance &allowance)
    : painter_(std::make_unique<PagePainter>(allowance))
    , document_(std::make_unique<Document>())
{
    painter_->layoutWidth = std::max(1, width);
    document_->document = litehtml::document::createFromUTF8(html.toUtf8().constData(), painter_.get(), &document_->context);
    if (!document_->document)
        throw std::bad_alloc();
    document_->document->render(painter_->layoutWidth);
}

MenuPageLayout::~MenuPageLayout()
{
    document_.reset(); // the document refers to its painter: it goes first
}

int MenuPageLayout::width() const
{
    return document_->document->width();
}

int MenuPageLayout::height() const
{
    return document_->document->height();
}

QString MenuPageLayout::title() const
{
    return painter_->title;
}

QString MenuPageLayout::text() const
{
    QString all;
    collectText(document_->document->root(), all);
    QStringList lines;
    for (const QString &line : all.split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << simple;
    }
    return lines.join(QLatin1Char('\n'));
}

std::vector<MenuPageLayout::Cell> MenuPageLayout::cells() const
{
    std::vector<Cell> cells;
    collectCells(document_->document->root(), cells);
    return cells;
}

std::unique_ptr<PageSteps> MenuPageLayout::record(const QRect &clip) const
{
    auto steps = std::make_unique<PageSteps>();
    steps->width = width();
    steps->height = height();
    const litehtml::position area(clip.x(), clip.y(), clip.width(), clip.height());
    document_->document->draw(reinterpret_cast<litehtml::uint_ptr>(steps.get()), 0, 0, &area);
    painter_->lendResources(*steps);
    steps->text.squeeze();
    steps->texts.shrink_to_fit();
    steps->boxes.shrink_to_fit();
    return steps;
}

void MenuPageLayout::paint(QPainter &painter, const QRect &clip) const
{
    MenuPagePicture(record(clip)).paint(painter, clip);
}

std::unique_ptr<const MenuPagePicture> MenuPageLayout::picture() const
{
    return std::make_unique<const MenuPagePicture>(record(QRect(0, 0, std::max(1, width()), std::max(1, height()))));
}

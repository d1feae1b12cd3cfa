#include "timetable/menu_page_reader.h"

#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace {

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

bool isVoid(const QString &name)
{
    return isOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
                          "source", "track", "wbr", "keygen", "frame", "basefont", "isindex"});
}

// Elements whose text is not markup: the page goes on after their end tag.
bool isRawText(const QString &name)
{
    return isOneOf(name, {"script", "style", "title", "textarea", "xmp", "iframe", "noembed", "noframes", "noscript",
                          "plaintext"});
}

// Elements that go with all they hold: what runs, asks, plays or embeds another document.
bool isDroppedWithContent(const QString &name)
{
    return isOneOf(name, {"script", "noscript", "template", "iframe", "frameset", "object", "applet", "embed",
                          "noembed", "noframes", "textarea", "select", "button", "audio", "video", "canvas",
                          "datalist", "dialog", "plaintext", "xmp"});
}

// Tags that go alone, their content staying.
bool isDroppedTag(const QString &name)
{
    return isOneOf(name, {"form", "input", "link", "meta", "base", "keygen", "frame", "source", "track", "param",
                          "isindex", "label", "fieldset", "legend", "output", "optgroup", "option"});
}

// Attributes that name something outside the page.
bool isReference(const QString &name)
{
    return isOneOf(name, {"src", "srcset", "href", "background", "action", "formaction", "poster", "data",
                          "codebase", "cite", "longdesc", "lowsrc", "dynsrc", "usemap", "ping", "manifest",
                          "xlink:href", "profile"});
}

bool isDataUri(const QString &value)
{
    return value.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

QString escapedAttribute(QString value)
{
    return value.replace(QLatin1Char('"'), QLatin1String("&quot;")).replace(QLatin1Char('<'), QLatin1String("&lt;"));
}

qsizetype skipSpaces(const QString &s, qsizetype at)
{
    while (at < s.size() && s.at(at).isSpace())
        ++at;
    return at;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Takes every `@import` rule out of `css`, to its semicolon or the sheet's end; counts them.
int removeImports(QString &css)
{
    int removed = 0;
    for (qsizetype at = css.indexOf(QLatin1String("@import"), 0, Qt::CaseInsensitive); at >= 0;
         at = css.indexOf(QLatin1String("@import"), at, Qt::CaseInsensitive)) {
        const qsizetype end = css.indexOf(QLatin1Char(';'), at);
        css.remove(at, end < 0 ? css.size() - at : end + 1 - at);
        ++removed;
    }
    return removed;
}

// The layout knows a weight by its name only: a number of 600 to 900 would be taken for normal.
void nameHeavyWeights(QString &css)
{
    const QLatin1String property("font-weight");
    for (qsizetype at = css.indexOf(property, 0, Qt::CaseInsensitive); at >= 0;
         at = css.indexOf(property, at + 1, Qt::CaseInsensitive)) {
        qsizetype i = skipSpaces(css, at + property.size());
        if (i >= css.size() || css.at(i) != QLatin1Char(':'))
            continue;
        i = skipSpaces(css, i + 1);
        const QStringView number = QStringView(css).mid(i, 3);
        if (number.size() < 3 || number.at(0) < QLatin1Char('6') || number.at(0) > QLatin1Char('9')
            || number.mid(1) != QLatin1String("00") || (i + 3 < css.size() && isWordChar(css.at(i + 3))))
            continue;
        css.replace(at, i + 3 - at, QLatin1String("font-weight:bold"));
    }
}

// Where the address of a `url(` at `at` begins (after a quote, if any) and the index of its
// closing parenthesis; nothing when `at` begins no `url(...)`.
std::optional<std::pair<qsizetype, qsizetype>> urlAt(const QString &css, qsizetype at)
{
    qsizetype i = skipSpaces(css, at + 3);
    if (i >= css.size() || css.at(i) != QLatin1Char('('))
        return std::nullopt;
    i = skipSpaces(css, i + 1);
    if (i < css.size() && (css.at(i) == QLatin1Char('\'') || css.at(i) == QLatin1Char('"')))
        ++i;
    const qsizetype close = css.indexOf(QLatin1Char(')'), i);
    if (close < 0)
        return std::nullopt;
    return std::make_pair(i, close);
}

// Takes out of a style sheet every `@import` and every `url()` that is not `data:`.
QString cleanedStyle(const QString &css, int &refused)
{
    QString out = css;
    // CSS escapes could spell either keyword in pieces: a sheet with escapes loses them.
    out.remove(QLatin1Char('\\'));
    // The comment marks that old pages put around a sheet mean nothing to CSS.
    out.remove(QStringLiteral("<!--")).remove(QStringLiteral("-->"));
    refused += removeImports(out);
    nameHeavyWeights(out);
    QString result;
    qsizetype last = 0;
    for (qsizetype at = out.indexOf(QLatin1String("url"), 0, Qt::CaseInsensitive); at >= 0;
         at = out.indexOf(QLatin1String("url"), at, Qt::CaseInsensitive)) {
        const auto url = urlAt(out, at);
        if (!url) {
            ++at;
            continue;
        }
        result += QStringView(out).mid(last, at - last);
        const QString address = out.mid(url->first, url->second - url->first);
        if (isDataUri(address)) {
            result += QStringView(out).mid(at, url->second + 1 - at);
        } else {
            result += QLatin1String("none");
            ++refused;
        }
        last = at = url->second + 1;
    }
    result += QStringView(out).mid(last);
    return result;
}

// Elements that begin a block of the body, where a page can be parted.
bool startsBlock(const QString &name)
{
    return isOneOf(name, {"p", "div", "table", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "pre",
                          "blockquote", "center", "hr", "section", "article", "header", "footer", "address"});
}

bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isPlainName(const QString &name)
{
    for (const QChar c : name)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || c == QLatin1Char('-')))
            return false;
    return !name.isEmpty();
}

struct Attribute {
    QString name;
    QString value;
    bool hasValue = false;
};

struct Tag {
    QString name;
    bool end = false;
    std::vector<Attribute> attributes;
};

class PageReader final {
public:
    explicit PageReader(const QString &page)
        : page_(page.left(kMaxPageChars))
    {
        reading_.cut = page.size() > kMaxPageChars;
    }

    MenuPageReading read()
    {
        if (page_.contains(QChar(0))) {
            reading_.readable = false;
            return reading_;
        }
        reading_.html.reserve(page_.size());
        while (pos_ < page_.size() && !stopped_)
            step();
        return std::move(reading_);
    }

private:
    void step()
    {
        const qsizetype lt = page_.indexOf(QLatin1Char('<'), pos_);
        const qsizetype textEnd = lt < 0 ? page_.size() : lt;
        reading_.html += QStringView(page_).mid(pos_, textEnd - pos_);
        pos_ = textEnd;
        if (lt < 0)
            return;
        const QStringView rest = QStringView(page_).mid(lt);
        if (rest.startsWith(QLatin1String("<!--"))) {
            skipPast(QStringLiteral("-->"), lt + 4);
        } else if (rest.startsWith(QLatin1String("<!")) || rest.startsWith(QLatin1String("<?"))) {
            skipPast(QStringLiteral(">"), lt + 2);
        } else if (rest.size() > 1 && (isNameStart(rest[1]) || (rest.size() > 2 && rest[1] == QLatin1Char('/') && isNameStart(rest[2])))) {
            pos_ = lt + 1;
            handle(readTag());
        } else {
            reading_.html += QLatin1String("&lt;");
            pos_ = lt + 1;
        }
    }

    void skipPast(const QString &end, qsizetype from)
    {
        const qsizetype at = page_.indexOf(end, from);
        pos_ = at < 0 ? page_.size() : at + end.size();
    }

    // Skips the text of a raw-text element up to its end tag, returning the text.
    QString rawTextUntilEnd(const QString &name)
    {
        const QString end = QStringLiteral("</") + name;
        const qsizetype at = page_.indexOf(end, pos_, Qt::CaseInsensitive);
        const qsizetype textEnd = at < 0 ? page_.size() : at;
        const QString text = page_.mid(pos_, textEnd - pos_);
        pos_ = textEnd;
        if (at >= 0)
            skipPast(QStringLiteral(">"), at);
        return text;
    }

    qsizetype skipSpaces()
    {
        while (pos_ < page_.size() && page_[pos_].isSpace())
            ++pos_;
        return pos_;
    }

    QString readName()
    {
        const qsizetype start = pos_;
        while (pos_ < page_.size()) {
            const QChar c = page_[pos_];
            if (c.isSpace() || c == QLatin1Char('>') || c == QLatin1Char('/') || c == QLatin1Char('=')
                || c == QLatin1Char('<'))
                break;
            ++pos_;
        }
        return page_.mid(start, pos_ - start).toLower();
    }

    QString readValue()
    {
        skipSpaces();
        if (pos_ >= page_.size())
            return {};
        const QChar quote = page_[pos_];
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            const qsizetype end = page_.indexOf(quote, pos_ + 1);
            const qsizetype stop = end < 0 ? page_.size() : end;
            const QString value = page_.mid(pos_ + 1, stop - pos_ - 1);
            pos_ = end < 0 ? page_.size() : end + 1;
            return value;
        }
        const qsizetype start = pos_;
        while (pos_ < page_.size() && !page_[pos_].isSpace() && page_[pos_] != QLatin1Char('>'))
            ++pos_;
        return page_.mid(start, pos_ - start);
    }

    Tag readTag()
    {
        Tag tag;
        if (page_[pos_] == QLatin1Char('/')) {
            tag.end = true;
            ++pos_;
        }
        tag.name = readName();
        while (skipSpaces() < page_.size() && page_[pos_] != QLatin1Char('>')) {
            if (page_[pos_] == QLatin1Char('/') || page_[pos_] == QLatin1Char('<') || page_[pos_] == QLatin1Char('=')) {
                ++pos_;
                continue;
            }
            Attribute attribute;
            attribute.name = readName();
            if (skipSpaces() < page_.size() && page_[pos_] == QLatin1Char('=')) {
                ++pos_;
                attribute.value = readValue();
                attribute.hasValue = true;
            }
            if (!attribute.name.isEmpty() && tag.attributes.size() < 64)
                tag.attributes.push_back(std::move(attribute));
        }
        if (pos_ < page_.size())
            ++pos_; // '>'
        return tag;
    }

    void handle(const Tag &tag)
    {
        if (!isPlainName(tag.name))
            return; // no element of HTML: it would only be an unknown one
        if (tag.end) {
            closeTag(tag.name);
            return;
        }
        if (isDroppedWithContent(tag.name)) {
            skipElement(tag.name);
            return;
        }
        if (isDroppedTag(tag.name)) {
            if (tag.name == QLatin1String("link") || isReferringTag(tag))
                ++reading_.refusedReferences;
            return;
        }
        if (++tags_ > kMaxPageTags) {
            reading_.cut = true;
            stopped_ = true;
            return;
        }
        const bool opens = !isVoid(tag.name);
        if (opens && int(open_.size()) >= kMaxPageNesting) {
            // Too deep to lay out: the tag goes, its text stays.
            reading_.cut = true;
            if (isRawText(tag.name))
                rawTextUntilEnd(tag.name);
            return;
        }
        if (startsBlock(tag.name))
            markPart();
        writeStartTag(tag);
        if (tag.name == QLatin1String("body") && reading_.bodyTag.isEmpty())
            reading_.bodyTag = reading_.html.mid(reading_.html.lastIndexOf(QLatin1Char('<')));
        if (isRawText(tag.name)) {
            QString text = rawTextUntilEnd(tag.name);
            if (tag.name == QLatin1String("style")) {
                // A "<" is spelled as CSS spells it: a sheet without its end tag then holds no tag.
                text = cleanedStyle(text, reading_.refusedReferences).replace(QLatin1Char('<'), QLatin1String("\\3c "));
                reading_.styles += text + QLatin1Char('\n');
                reading_.html += text;
            } else {
                reading_.html += text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
            }
            reading_.html += QStringLiteral("</") + tag.name + QLatin1Char('>');
            return;
        }
        if (opens)
            open_.push_back(tag.name);
    }

    // A part begins here if the last began long enough ago and nothing but the page and its
    // body is open.
    void markPart()
    {
        const qsizetype last = reading_.partStarts.empty() ? 0 : reading_.partStarts.back();
        if (reading_.html.size() - last < kPagePartChars)
            return;
        for (const QString &name : open_)
            if (name != QLatin1String("html") && name != QLatin1String("body"))
                return;
        reading_.partStarts.push_back(reading_.html.size());
    }

    bool isReferringTag(const Tag &tag) const
    {
        for (const Attribute &a : tag.attributes)
            if (isReference(a.name) && !a.value.trimmed().isEmpty() && !isDataUri(a.value))
                return true;
        return false;
    }

    // Skips an element with everything in it, nested elements of its name included.
    void skipElement(const QString &name)
    {
        if (isRawText(name)) {
            rawTextUntilEnd(name);
            return;
        }
        int depth = 1;
        const QString open = QStringLiteral("<") + name;
        const QString close = QStringLiteral("</") + name;
        while (depth > 0 && pos_ < page_.size()) {
            const qsizetype nextOpen = page_.indexOf(open, pos_, Qt::CaseInsensitive);
            const qsizetype nextClose = page_.indexOf(close, pos_, Qt::CaseInsensitive);
            if (nextClose < 0) {
                pos_ = page_.size();
                return;
            }
            if (nextOpen >= 0 && nextOpen < nextClose) {
                ++depth;
                pos_ = nextOpen + open.size();
            } else {
                --depth;
                skipPast(QStringLiteral(">"), nextClose);
            }
        }
    }

    void closeTag(const QString &name)
    {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            if (*it == name) {
                open_.erase(std::next(it).base(), open_.end());
                reading_.html += QStringLiteral("</") + name + QLatin1Char('>');
                return;
            }
        }
        // An end tag of nothing open: of a tag dropped for depth, or stray; "</p>" and "</br>"
        // mean something even alone.
        if (name == QLatin1String("p") || name == QLatin1String("br"))
            reading_.html += QStringLiteral("</") + name + QLatin1Char('>');
    }

    void writeStartTag(const Tag &tag)
    {
        QString &out = reading_.html;
        out += QLatin1Char('<') + tag.name;
        for (const Attribute &a : tag.attributes) {
            if (a.name.startsWith(QLatin1String("on")) || a.name.contains(QLatin1Char(':')))
                continue; // handlers run scripts; namespaced attributes refer elsewhere
            QString value = a.value;
            if (isReference(a.name) && !isDataUri(value)) {
                if (a.name == QLatin1String("href") && tag.name == QLatin1String("a")) {
                    value = QStringLiteral("#"); // a link keeps its look and leads nowhere
                } else {
                    if (!value.trimmed().isEmpty())
                        ++reading_.refusedReferences;
                    continue;
                }
            }
            if (a.name == QLatin1String("style"))
                value = cleanedStyle(value, reading_.refusedReferences);
            out += QLatin1Char(' ') + a.name;
            if (a.hasValue)
                out += QStringLiteral("=\"") + escapedAttribute(value) + QLatin1Char('"');
        }
        out += QLatin1Char('>');
    }

    const QString page_;
    qsizetype pos_ = 0;
    MenuPageReading reading_;
    std::vector<QString> open_;
    int tags_ = 0;
    bool stopped_ = false;
};

} // namespace

MenuPageReading readMenuPage(const QString &page)
{
    return PageReader(page).read();
}

QStringList MenuPageReading::parts() const
{
    QStringList parts;
    for (qsizetype i = 0; i < partCount(); ++i)
        parts << part(i);
    return parts;
}

QString MenuPageReading::part(qsizetype index) const
{
    if (partStarts.empty())
        return html;
    if (index == 0)
        return html.left(partStarts.front());
    const qsizetype from = partStarts[size_t(index - 1)];
    const qsizetype to = size_t(index) < partStarts.size() ? partStarts[size_t(index)] : html.size();
    QString part = QStringLiteral("<html><head><style>") + styles + QStringLiteral("</style></head>")
        + (bodyTag.isEmpty() ? QStringLiteral("<body>") : bodyTag);
    part += QStringView(html).mid(from, to - from);
    return part;
}

std::optional<QByteArray> dataUriBytes(const QString &uri)
{
    const QString trimmed = uri.trimmed();
    if (!trimmed.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype comma = trimmed.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    const QString header = trimmed.mid(5, comma - 5);
    const QByteArray body = trimmed.mid(comma + 1).toLatin1();
    if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray(body).replace(' ', "").replace('\n', ""),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    return QByteArray::fromPercentEncoding(body);
}

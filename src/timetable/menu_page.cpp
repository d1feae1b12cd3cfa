#include "timetable/menu_page.h"

#include "timetable/request_answer.h"

#include <QStringDecoder>

#include <optional>

namespace {

// How far into a page its meta tag naming the charset is looked for, as browsers look.
constexpr qsizetype kMetaSearchBytes = 1024;

bool isCharsetNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == ':';
}

// `bytes` in `charset`, or nothing when no converter knows it (or, for `strict`, when the bytes
// are not of it).
std::optional<QString> decodedAs(const QByteArray &bytes, const QString &charset, bool strict = false)
{
    if (charset.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(charset.toLatin1().constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (strict && decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString metaCharset(const QByteArray &body)
{
    const QByteArray top = body.left(kMetaSearchBytes).toLower();
    for (qsizetype meta = top.indexOf("<meta"); meta >= 0; meta = top.indexOf("<meta", meta + 1)) {
        const qsizetype end = top.indexOf('>', meta);
        const QByteArray tag = top.mid(meta, end < 0 ? -1 : end - meta);
        const qsizetype at = tag.indexOf("charset");
        if (at < 0)
            continue;
        qsizetype i = at + 7;
        while (i < tag.size() && tag.at(i) == ' ')
            ++i;
        if (i >= tag.size() || tag.at(i) != '=')
            continue;
        ++i;
        while (i < tag.size() && (tag.at(i) == ' ' || tag.at(i) == '"' || tag.at(i) == '\''))
            ++i;
        const qsizetype from = i;
        while (i < tag.size() && isCharsetNameChar(tag.at(i)))
            ++i;
        if (i > from)
            return QString::fromLatin1(tag.mid(from, i - from));
    }
    return {};
}

QString menuPageText(const QByteArray &body, const QString &serverCharset, const QString &codePage)
{
    if (body == "\n")
        return {};
    if (const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(body))
        return QStringDecoder(*bom)(body); // the mark itself is left out
    for (const QString &charset : {serverCharset, metaCharset(body)})
        if (const std::optional<QString> text = decodedAs(body, charset))
            return *text;
    if (const std::optional<QString> text = decodedAs(body, QStringLiteral("utf-8"), true))
        return *text;
    return decodedAs(body, codePage).value_or(QString::fromLatin1(body));
}

QString menuCaption(const QString &schoolName)
{
    return QStringLiteral("Меню ") + schoolName;
}

QString menuNotShownMessage()
{
    return QStringLiteral("Не удалось показать страницу меню");
}

bool isEmptyMenu(const QString &page)
{
    return page.contains(QStringLiteral("На всех экранах смартфонов"));
}

MenuAnswer readMenuAnswer(const QString &answer)
{
    if (requestFailed(answer))
        return {MenuAnswer::Kind::RequestFailed, {}, serverUnavailableMessage()};
    if (isEmptyMenu(answer))
        return {MenuAnswer::Kind::EmptyMenu, {}, {}};
    return {MenuAnswer::Kind::Page, answer, {}};
}

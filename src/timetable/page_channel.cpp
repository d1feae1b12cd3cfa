#include "timetable/page_channel.h"

#include <QList>

QByteArray pageScheme()
{
    return QByteArrayLiteral("urokomer-page");
}

QUrl pageBaseUrl()
{
    return QUrl(QString::fromLatin1(pageScheme()) + QStringLiteral("://menu/"));
}

QUrl pageDocumentUrl(int serial)
{
    return pageBaseUrl().resolved(QUrl(QString::number(serial)));
}

QByteArray pageMessage(const QByteArray &word, const QByteArray &payload)
{
    return word + ' ' + QByteArray::number(payload.size()) + '\n' + payload;
}

std::optional<PageMessage> PageChannelReader::next()
{
    if (broken_)
        return std::nullopt;
    const qsizetype end = buffer_.indexOf('\n');
    if (end < 0) {
        broken_ = buffer_.size() > 64; // a header is a word and a number
        return std::nullopt;
    }
    const QList<QByteArray> header = buffer_.left(end).split(' ');
    bool number = false;
    const qsizetype length = header.size() == 2 ? header[1].toLongLong(&number) : -1;
    if (!number || length < 0 || length > kMaxPagePayload || header[0].isEmpty()) {
        broken_ = true;
        return std::nullopt;
    }
    if (buffer_.size() - end - 1 < length)
        return std::nullopt;
    PageMessage message{header[0], buffer_.mid(end + 1, length)};
    buffer_.remove(0, end + 1 + length);
    return message;
}

#include "server/server_paths.h"

#include "server/server_link.h"

#include <QUrl>

namespace {

QString pathPart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString serverUrl(const QString &ip, const QString &port, const QString &path)
{
    const std::optional<quint16> number = portOfText(port);
    if (!number || *number == 0 || ip.isEmpty())
        return QString();
    QUrl address;
    address.setScheme(QStringLiteral("http"));
    address.setHost(ip, QUrl::StrictMode);
    // A host text that is more than a host ("a@b", "a:1", "a/b") does not come back as it went in.
    if (!address.isValid() || address.host() != ip.toLower())
        return QString();
    address.setPort(*number);
    address.setPath(path, QUrl::StrictMode);
    if (!address.isValid())
        return QString();
    return address.toString(QUrl::FullyEncoded);
}

QString schemeListUrl(const QString &ip, const QString &port)
{
    return serverUrl(ip, port, QStringLiteral("/zvonok/spisok.ini"));
}

QString schemeUrl(const QString &ip, const QString &port, const QString &name)
{
    return serverUrl(ip, port, QStringLiteral("/zvonok/") + pathPart(name) + QStringLiteral(".ini"));
}

QString urlCalendar(const QString &ip, const QString &port)
{
    return serverUrl(ip, port, QStringLiteral("/zvonok/calendar.ini"));
}

QString timetableUrl(const QString &ip, const QString &port, const QString &date)
{
    return serverUrl(ip, port, QStringLiteral("/raspisanie/") + pathPart(date) + QStringLiteral(".ini2"));
}

QString roomListUrl(const QString &ip, const QString &port)
{
    return serverUrl(ip, port, QStringLiteral("/raspisanie/kab.ini"));
}

QString urlMenu(const QString &ip, const QString &port, const QString &date)
{
    return serverUrl(ip, port, QStringLiteral("/menu/") + pathPart(date) + QStringLiteral(".ini"));
}

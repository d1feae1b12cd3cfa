#include "server/server_paths.h"

#include "clock/calendar.h"
#include "schemes/scheme_list.h"
#include "server/server_link.h"

#include <QUrl>

namespace {

// The server's folders: the bell schemes with their list and calendar, the timetables, the menus.
const QString kBellFolder = QStringLiteral("/zvonok/");
const QString kTimetableFolder = QStringLiteral("/raspisanie/");
const QString kMenuFolder = QStringLiteral("/menu/");
const QString kRoomListFile = QStringLiteral("kab.ini");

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
    return serverUrl(ip, port, kBellFolder + kSchemeListName + QStringLiteral(".ini"));
}

QString schemeUrl(const QString &ip, const QString &port, const QString &name)
{
    return serverUrl(ip, port, kBellFolder + pathPart(name) + QStringLiteral(".ini"));
}

QString calendarUrl(const QString &ip, const QString &port)
{
    return serverUrl(ip, port, kBellFolder + calendarFileName());
}

bool isCalendarUrl(const QString &url)
{
    return QUrl(url).path() == kBellFolder + calendarFileName();
}

QString timetableUrl(const QString &ip, const QString &port, const QString &date)
{
    return serverUrl(ip, port, kTimetableFolder + pathPart(date) + QStringLiteral(".ini2"));
}

QString roomListUrl(const QString &ip, const QString &port)
{
    return serverUrl(ip, port, kTimetableFolder + kRoomListFile);
}

QString menuUrl(const QString &ip, const QString &port, const QString &date)
{
    return serverUrl(ip, port, kMenuFolder + pathPart(date) + QStringLiteral(".ini"));
}

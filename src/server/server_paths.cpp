#include "server/server_paths.h"

#include <QUrl>

namespace {

QString pathPart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString serverUrl(const QString &ip, const QString &port, const QString &path)
{
    return QStringLiteral("http://") + ip + QLatin1Char(':') + port + path;
}

QString urlSpisok(const QString &ip, const QString &port)
{
    return serverUrl(ip, port, QStringLiteral("/zvonok/spisok.ini"));
}

QString urlShema(const QString &ip, const QString &port, const QString &name)
{
    return serverUrl(ip, port, QStringLiteral("/zvonok/") + pathPart(name) + QStringLiteral(".ini"));
}

QString urlCalendar(const QString &ip, const QString &port)
{
    return serverUrl(ip, port, QStringLiteral("/zvonok/calendar.ini"));
}

QString urlRasp(const QString &ip, const QString &port, const QString &date)
{
    return serverUrl(ip, port, QStringLiteral("/raspisanie/") + pathPart(date) + QStringLiteral(".ini2"));
}

QString urlKab(const QString &ip, const QString &port)
{
    return serverUrl(ip, port, QStringLiteral("/raspisanie/kab.ini"));
}

QString urlMenu(const QString &ip, const QString &port, const QString &date)
{
    return serverUrl(ip, port, QStringLiteral("/menu/") + pathPart(date) + QStringLiteral(".ini"));
}

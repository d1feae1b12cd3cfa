#pragma once

#include <QString>

// Every address the program requests from the school server. It is put together from its
// parts, never by joining text: the scheme is always "http", the host the server address the
// user set, the port the server's HTTP port as a plain number from 1 to 65535, then the path.
// Names and dates go into the path percent-encoded as UTF-8, so letters beyond ASCII and
// characters such as "#", "?", "%" or "@" reach the server as part of the file name.
// When the host or the port is not of that form the address is "", which the downloader
// refuses without a request: a port text such as "1@10.0.0.2:36002" never sends a request
// (with the credentials) anywhere else.

QString serverUrl(const QString &ip, const QString &port, const QString &path);

// "/zvonok/spisok.ini": the scheme list.
QString schemeListUrl(const QString &ip, const QString &port);
// "/zvonok/" + name + ".ini": one bell scheme.
QString schemeUrl(const QString &ip, const QString &port, const QString &name);
// "/zvonok/calendar.ini": the school calendar (optional).
QString calendarUrl(const QString &ip, const QString &port);
// True for the calendar's address on any server.
bool isCalendarUrl(const QString &url);
// "/raspisanie/" + date + ".ini2": the timetable of a date (the date as the date picker shows it).
QString timetableUrl(const QString &ip, const QString &port, const QString &date);
// "/raspisanie/kab.ini": the list of rooms.
QString roomListUrl(const QString &ip, const QString &port);
// "/menu/" + date + ".ini": the canteen menu page of a date (an HTML document).
QString menuUrl(const QString &ip, const QString &port, const QString &date);

#pragma once

#include <QString>

// Every address the program requests from the school server: "http://" + server address +
// ":" + HTTP port + path. Names and dates go into the path percent-encoded as UTF-8, so
// letters beyond ASCII and characters such as "#", "?" or "%" reach the server as part of
// the file name.

QString serverUrl(const QString &ip, const QString &port, const QString &path);

// "/zvonok/spisok.ini": the scheme list.
QString urlSpisok(const QString &ip, const QString &port);
// "/zvonok/" + name + ".ini": one bell scheme.
QString urlShema(const QString &ip, const QString &port, const QString &name);
// "/zvonok/calendar.ini": the school calendar (optional).
QString urlCalendar(const QString &ip, const QString &port);
// "/raspisanie/" + date + ".ini2": the timetable of a date (the date as the date picker shows it).
QString urlRasp(const QString &ip, const QString &port, const QString &date);
// "/raspisanie/kab.ini": the list of rooms.
QString urlKab(const QString &ip, const QString &port);
// "/menu/" + date + ".ini": the canteen menu page of a date (an HTML document).
QString urlMenu(const QString &ip, const QString &port, const QString &date);

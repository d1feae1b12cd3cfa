#pragma once

#include "timetable/timetable_file.h"

#include <QString>
#include <QStringList>

#include <optional>

// The free rooms of the shown timetable: for every lesson, the rooms of the school's room list
// that no class uses in that lesson.

// The room list from the server: every name is followed by "/"; text after the last "/" is
// ignored and nothing is trimmed, so spaces and line breaks belong to the names.
QStringList parseRoomList(const QString &answer);

// Whether some class has room `room` in lesson `lesson`. A room text may name several rooms
// separated by "/", or two separated by one "\"; only its first "\" counts as a separator. The
// comparison is exact and case-sensitive, so room 12 is not taken when only 125 is.
bool roomTaken(const Timetable &t, const QString &room, int lesson);

// The free-rooms window's content and sizes.
constexpr int kFreeRoomsLessonColumnWidth = 35;
struct FreeRoomsTable final {
    QStringList freeRooms;  // lesson i at i - 1: its free rooms in list order, joined by ", "
    int longest = 0;        // the longest of those texts, in characters
    int roomsColumnWidth = 0; // 5 x longest + 10, at least 70
    int windowWidth = 0;      // both columns and 53
};
FreeRoomsTable freeRoomsTable(const Timetable &t, const QStringList &rooms);

// What the room list request brought: a message to show instead of the window, or the table.
struct FreeRoomsAnswer final {
    std::optional<QString> message;
    FreeRoomsTable table;
};
FreeRoomsAnswer readFreeRoomsAnswer(const QString &answer, const Timetable &t);

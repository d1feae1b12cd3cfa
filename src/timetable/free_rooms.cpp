#include "timetable/free_rooms.h"

#include "timetable/request_answer.h"

#include <algorithm>

QStringList parseRoomList(const QString &answer)
{
    QStringList rooms = answer.split(QLatin1Char('/'));
    rooms.removeLast(); // the text after the last "/", or the whole answer when it has none
    return rooms;
}

bool roomTaken(const Timetable &t, const QString &room, int lesson)
{
    const QString wanted = QLatin1Char('/') + room + QLatin1Char('/');
    for (int j = 1; j <= t.classCount; ++j) {
        QString used = t.cell(lesson, j).room;
        const qsizetype backslash = used.indexOf(QLatin1Char('\\'));
        if (backslash >= 0)
            used[backslash] = QLatin1Char('/');
        if ((QLatin1Char('/') + used + QLatin1Char('/')).contains(wanted))
            return true;
    }
    return false;
}

FreeRoomsTable freeRoomsTable(const Timetable &t, const QStringList &rooms)
{
    FreeRoomsTable table;
    for (int i = 1; i <= t.lessonCount; ++i) {
        QStringList free;
        for (const QString &room : rooms)
            if (!roomTaken(t, room, i))
                free << room;
        const QString text = free.join(QStringLiteral(", "));
        table.longest = std::max(table.longest, int(text.size()));
        table.freeRooms << text;
    }
    table.roomsColumnWidth = std::max(5 * table.longest + 10, 70);
    table.windowWidth = kFreeRoomsLessonColumnWidth + table.roomsColumnWidth + 53;
    return table;
}

FreeRoomsAnswer readFreeRoomsAnswer(const QString &answer, const Timetable &t)
{
    if (requestFailed(answer))
        return {QStringLiteral("Сервер временно недоступен. Попробуйте позже."), {}};
    if (answer.isEmpty())
        return {QStringLiteral("Список кабинетов на сервере пуст"), {}};
    return {std::nullopt, freeRoomsTable(t, parseRoomList(answer))};
}

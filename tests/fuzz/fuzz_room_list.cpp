// The server's room list against a small timetable: the free rooms of every lesson.

#include "fuzz_input.h"

#include "timetable/free_rooms.h"
#include "timetable/timetable_file.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The two-class example: rooms 12, 14, 12/14 and 21\\22 are in use.
    static const Timetable timetable = [] {
        QFile file(QStringLiteral(TEST_DATA_DIR "/timetable/two_classes.ini2"));
        file.open(QIODevice::ReadOnly);
        return readTimetableAnswer(QString::fromUtf8(file.readAll())).timetable;
    }();
    const QString answer = QString::fromUtf8(fuzzBytes(data, size));
    parseRoomList(answer);
    readFreeRoomsAnswer(answer, timetable);
    return 0;
}

// A timetable file from the server: parsed, filtered by every teacher, copied as HTML.

#include "fuzz_input.h"

#include "timetable/free_rooms.h"
#include "timetable/timetable_file.h"
#include "timetable_ui/timetable_copy.h"
#include "timetable_ui/timetable_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TimetableAnswer answer = readTimetableAnswer(QString::fromUtf8(fuzzBytes(data, size)));
    if (answer.kind != TimetableAnswer::Kind::Loaded)
        return 0;
    const Timetable &t = answer.timetable;
    if (t.lessonCount > kMaxLessons || t.classCount > kMaxClasses)
        __builtin_trap();
    const QStringList teachers = teacherBoxItems(t);
    for (qsizetype i = 0; i < teachers.size() && i < 8; ++i)
        teacherHighlight(t, teachers.at(i));
    timetableHtml(t);
    return 0;
}

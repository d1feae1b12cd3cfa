#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The timetable file of one date as the school server publishes it, and the reader that turns
// the server's answer into a timetable value.
//
// The file is one text without line structure: "rasp||", the organisation name, "||", the
// lesson count, "||", the class count, "||", the class names each followed by "$", "||", then
// one row per lesson ended by "|", each row holding one cell per class of three "$"-ended
// fields (subject, room, teachers). Nothing is trimmed; line breaks are ordinary characters.

// Bounds on the counts of a file: a larger count is a damaged file, not a reason to build a
// grid of that size.
constexpr int kMaxLessons = 50;
constexpr int kMaxClasses = 500;

// The teachers field of a cell split into the names it offers and the key the filter searches.
struct TeacherSplit final {
    QStringList names; // the non-empty teacher names, first then second
    QString key;       // ",first,second," for two teachers, ",teacher," for one
};

// With a comma, the first teacher is the text before the first comma and the second the text
// from two characters after it to the end (the separator is a comma and one more character,
// normally a space); without a comma the whole field is the one teacher.
TeacherSplit splitTeachers(const QString &field);

// One lesson of one class.
struct TimetableCell final {
    QString subject;      // text of the cell's subject label
    QString room;         // text of its room label
    QString hint;         // the teachers field as written; empty when the cell has no subject
    QString teacherKey;   // what the filter searches (see TeacherSplit); empty without a subject
    QStringList teachers; // names the cell offers to the teacher box
};

// A subject that is empty or a single space means the cell has no lesson.
bool hasSubject(const QString &subject);

struct Timetable final {
    QString organisation;   // shown in the window caption
    int lessonCount = 0;    // lessons 1..lessonCount
    int classCount = 0;     // classes 1..classCount
    QStringList classNames; // class j at index j - 1
    std::vector<std::vector<TimetableCell>> cells; // lesson i, class j at [i - 1][j - 1]

    // Lesson i (1..lessonCount), class j (1..classCount).
    const TimetableCell &cell(int i, int j) const
    {
        return cells[size_t(i - 1)][size_t(j - 1)];
    }
};

// What a timetable request brought.
struct TimetableAnswer final {
    enum class Kind {
        RequestFailed, // the request itself failed: hide the window and tell the user
        NoTimetable,   // no timetable for the date (empty or unmarked answer): empty-state panel
        Damaged,       // marked as a timetable but with a count that cannot be used
        Loaded,        // `timetable` holds the file
    };
    Kind kind = Kind::NoTimetable;
    QString message;     // what to tell the user for RequestFailed and Damaged
    Timetable timetable; // for Loaded
};

// Reads the body that the HTTP request returned ("*error*" for a failed request). A lesson
// or class count that is not a plain decimal number within the bounds above makes the answer
// Damaged and nothing of it is used. Within the class block and within a row, a field whose
// terminator is missing reads as empty, and so does a row without its "|"; text after the last
// row is ignored.
TimetableAnswer readTimetableAnswer(const QString &answer);

// The window caption in timetable mode: "Расписание уроков " and the organisation name.
QString timetableCaption(const QString &organisation);

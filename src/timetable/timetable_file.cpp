#include "timetable/timetable_file.h"

#include "timetable/request_answer.h"

#include <optional>

namespace {

// What a timetable file starts with; an answer without it means no timetable for the date.
const QLatin1String kTimetableMarker("rasp||");

// Reads terminator-ended fields one after the other from a text. A field is the text up to the
// first occurrence of its terminator in what remains; when the terminator no longer occurs the
// field reads as empty and nothing is consumed.
class FieldReader final {
public:
    explicit FieldReader(QStringView text) : text_(text) {}

    QStringView take(QStringView terminator)
    {
        if (terminator == missing_)
            return {}; // nothing was consumed since it last failed, so it is still not there
        const qsizetype end = text_.indexOf(terminator, pos_);
        if (end < 0) {
            missing_ = terminator;
            return {};
        }
        const QStringView field = text_.mid(pos_, end - pos_);
        pos_ = end + terminator.size();
        missing_ = {};
        return field;
    }

private:
    QStringView text_;
    qsizetype pos_ = 0;
    QStringView missing_;
};

// A count of the file: plain decimal digits, at most `max`.
std::optional<int> readCount(QStringView text, int max)
{
    if (text.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > max) // also keeps a long run of digits from overflowing
            return std::nullopt;
    }
    return value;
}

QString damagedCountMessage(const char *what, int max)
{
    return QStringLiteral("Расписание на сервере повреждено: %1 должно быть целым числом от 0 до %2")
        .arg(QString::fromUtf8(what))
        .arg(max);
}

TimetableCell readCell(FieldReader &row)
{
    TimetableCell cell;
    cell.subject = row.take(u"$").toString();
    cell.room = row.take(u"$").toString();
    const QString teachers = row.take(u"$").toString();
    if (hasSubject(cell.subject)) {
        const TeacherSplit split = splitTeachers(teachers);
        cell.hint = teachers;
        cell.teacherKey = split.key;
        cell.teachers = split.names;
    }
    return cell;
}

TimetableAnswer damaged(QString message)
{
    TimetableAnswer answer;
    answer.kind = TimetableAnswer::Kind::Damaged;
    answer.message = std::move(message);
    return answer;
}

} // namespace

TeacherSplit splitTeachers(const QString &field)
{
    TeacherSplit split;
    const qsizetype comma = field.indexOf(QLatin1Char(','));
    if (comma < 0) {
        split.key = QLatin1Char(',') + field + QLatin1Char(',');
        if (!field.isEmpty())
            split.names << field;
        return split;
    }
    const QString first = field.left(comma);
    const QString second = field.mid(comma + 2); // empty when the comma ends the field
    split.key = QLatin1Char(',') + first + QLatin1Char(',') + second + QLatin1Char(',');
    for (const QString &name : {first, second})
        if (!name.isEmpty())
            split.names << name;
    return split;
}

bool hasSubject(const QString &subject)
{
    return !subject.isEmpty() && subject != QLatin1String(" ");
}

TimetableAnswer readTimetableAnswer(const QString &answer)
{
    TimetableAnswer result;
    if (requestFailed(answer)) {
        result.kind = TimetableAnswer::Kind::RequestFailed;
        result.message = serverUnavailableMessage();
        return result;
    }
    if (!answer.startsWith(kTimetableMarker)) {
        result.kind = TimetableAnswer::Kind::NoTimetable;
        return result;
    }

    FieldReader file(QStringView(answer).mid(kTimetableMarker.size()));
    Timetable &t = result.timetable;
    t.organisation = file.take(u"||").toString();
    const std::optional<int> lessons = readCount(file.take(u"||"), kMaxLessons);
    if (!lessons)
        return damaged(damagedCountMessage("число уроков", kMaxLessons));
    const std::optional<int> classes = readCount(file.take(u"||"), kMaxClasses);
    if (!classes)
        return damaged(damagedCountMessage("число классов", kMaxClasses));
    t.lessonCount = *lessons;
    t.classCount = *classes;

    FieldReader classBlock(file.take(u"||"));
    for (int j = 1; j <= t.classCount; ++j)
        t.classNames << classBlock.take(u"$").toString();

    t.cells.resize(size_t(t.lessonCount));
    for (auto &cells : t.cells) {
        FieldReader row(file.take(u"|"));
        cells.reserve(size_t(t.classCount));
        for (int j = 1; j <= t.classCount; ++j)
            cells.push_back(readCell(row));
    }
    result.kind = TimetableAnswer::Kind::Loaded;
    return result;
}

QString timetableCaption(const QString &organisation)
{
    return QStringLiteral("Расписание уроков ") + organisation;
}

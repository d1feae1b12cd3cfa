/*
 * Checks, keeps, saves and shows the latest report of each PC. A query goes through
 * parsePcReport() to take(), which rations requests per address and stores the report in entries_;
 * all() copies the reports out for saved() and for the caller of statusPage(). Fields from the
 * wire and from the state file pass the same setField(), so restore() lets in nothing the wire
 * could not have sent within bounds. mutex_ guards entries_, while parsing, sorting and building
 * the JSON are done outside it.
 */
#include "school_server/pc_reports.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
constexpr qsizetype kMostHostName = 64;
constexpr qsizetype kMostVersion = 32;
constexpr qsizetype kMostEvent = 64;
// 315,360,000,000 ms, small enough for a JSON double to hold exactly.
constexpr qint64 kMostOffsetMs = 10LL * 365 * 24 * 3600 * 1000; // ten years either way
constexpr qint64 kMostLateMs = 24LL * 3600 * 1000;
// markOf() needs two passed bells for its strongest mark, so a longer list would not change the
// result.
constexpr qsizetype kMostNextBells = 2;
// A state file far beyond what the bounds let the server write is not its own.
constexpr qsizetype kMostStateBytes = 4 * 1024 * 1024;

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        // The format category holds invisible characters too, such as those that reverse the text
        // direction and could make a name look like another.
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

// The length is counted in UTF-16 units. A refused value leaves the field as it was.
bool setText(QString &field, const QString &value, qsizetype most)
{
    if (value.size() > most || hasControlCharacter(value))
        return false;
    field = value;
    return true;
}

std::optional<qint64> numberField(const QString &value, qint64 least, qint64 most)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // toLongLong() itself would take a leading plus or a space. "offset=+5" arrives here as " 5"
    // and "offset=%2B5" as "+5"; both are refused.
    if (!ok || number < least || number > most || value.contains(QLatin1Char('+')) || value.contains(QLatin1Char(' ')))
        return std::nullopt;
    return number;
}

std::optional<QDateTime> timeField(const QString &value)
{
    const QDateTime time = QDateTime::fromString(value, kTimeFormat);
    // Writing the parsed time back must give the same text, so each moment has one accepted
    // spelling.
    if (!time.isValid() || time.toString(kTimeFormat) != value)
        return std::nullopt;
    return time;
}

// Sets one field of `report`; false when its value is out of bounds.
bool setField(PcReport &report, const QString &name, const QString &value)
{
    if (name == QLatin1String("host"))
        return setText(report.hostName, value, kMostHostName);
    if (name == QLatin1String("version"))
        return setText(report.version, value, kMostVersion);
    if (name == QLatin1String("event"))
        return setText(report.bellEvent, value, kMostEvent);
    if (name == QLatin1String("offset")) {
        // A refused number still resets the field, so a report that fails here must be thrown away
        // whole, as both callers do.
        const std::optional<qint64> offset = numberField(value, -kMostOffsetMs, kMostOffsetMs);
        report.clockOffsetMs = offset.value_or(0);
        return offset.has_value();
    }
    if (name == QLatin1String("due")) {
        const std::optional<QDateTime> due = timeField(value);
        report.bellDue = due.value_or(QDateTime());
        return due.has_value();
    }
    if (name == QLatin1String("late")) {
        // "-" leaves lateMs empty, which together with a valid bellDue makes markOf() answer
        // NotHeard.
        if (value == QLatin1String("-"))
            return true;
        report.lateMs = numberField(value, 0, kMostLateMs);
        return report.lateMs.has_value();
    }
    if (name == QLatin1String("next")) {
        // Empty parts are skipped before counting: an empty value means no coming bells, and
        // "a,,b" counts as two.
        const QStringList times = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (times.size() > kMostNextBells)
            return false;
        for (const QString &text : times) {
            const std::optional<QDateTime> time = timeField(text);
            if (!time)
                return false;
            // This appends, so setting the field twice would exceed the bound; parsePcReport()
            // refuses a repeated name and fromJson() sets it once.
            report.nextBells.append(*time);
        }
        return true;
    }
    // An unknown name is refused, and that includes "address" and "seen", which a PC therefore
    // cannot set for itself.
    return false;
}

QJsonObject toJson(const PcReport &report)
{
    QJsonArray next;
    for (const QDateTime &time : report.nextBells)
        next.append(time.toString(kTimeFormat));
    QJsonObject object{{QStringLiteral("address"), report.address},
                       {QStringLiteral("host"), report.hostName},
                       {QStringLiteral("version"), report.version},
                       {QStringLiteral("offset"), double(report.clockOffsetMs)},
                       {QStringLiteral("event"), report.bellEvent},
                       {QStringLiteral("due"), report.bellDue.toString(kTimeFormat)},
                       {QStringLiteral("next"), next},
                       {QStringLiteral("seen"), report.seen.toString(kTimeFormat)}};
    // No "late" key stands for an empty lateMs; fromJson() turns its absence back into "-".
    if (report.lateMs)
        object.insert(QStringLiteral("late"), double(*report.lateMs));
    return object;
}

// A whole number of the file as the wire would spell it; anything else spelled so that the
// bounds refuse it.
QString wholeNumberText(const QJsonValue &value)
{
    // A missing or non-numeric value becomes NaN and fails the test below. The 9e15 limit stays
    // under 2^53, where doubles still hold every whole number, and keeps the cast to qint64 in
    // range.
    const double number = value.toDouble(std::nan(""));
    if (!std::isfinite(number) || std::abs(number) > 9e15 || number != std::floor(number))
        return QStringLiteral("not a whole number");
    return QString::number(qint64(number));
}

// A saved report through the same bounds as one that comes over the wire.
std::optional<PcReport> fromJson(const QJsonObject &object)
{
    PcReport report;
    QStringList next;
    for (const QJsonValue &time : object.value(QStringLiteral("next")).toArray())
        next << time.toString();
    const QJsonValue late = object.value(QStringLiteral("late"));
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("host"), object.value(QStringLiteral("host")).toString()},
        {QStringLiteral("version"), object.value(QStringLiteral("version")).toString()},
        {QStringLiteral("event"), object.value(QStringLiteral("event")).toString()},
        {QStringLiteral("offset"), wholeNumberText(object.value(QStringLiteral("offset")))},
        {QStringLiteral("late"), late.isUndefined() ? QStringLiteral("-") : wholeNumberText(late)},
        {QStringLiteral("next"), next.join(QLatin1Char(','))}};
    for (const auto &[name, value] : fields)
        if (!setField(report, name, value))
            return std::nullopt;
    // An invalid bellDue was saved as an empty string, which setField() would refuse, so an empty
    // one is passed over. A host name, an address and a readable "seen" are required.
    const QString due = object.value(QStringLiteral("due")).toString();
    const std::optional<QDateTime> seen = timeField(object.value(QStringLiteral("seen")).toString());
    const QString address = object.value(QStringLiteral("address")).toString();
    if ((!due.isEmpty() && !setField(report, QStringLiteral("due"), due)) || !seen || report.hostName.isEmpty()
        || address.isEmpty() || !setText(report.address, address, 64))
        return std::nullopt;
    report.seen = *seen;
    return report;
}

QByteArray decodedQueryPart(QByteArray part)
{
    // Plus signs become spaces before the percent decoding, so that an encoded plus, "%2B",
    // survives as a plus.
    return QByteArray::fromPercentEncoding(part.replace('+', ' '));
}

QString escaped(const QString &text)
{
    // toHtmlEscaped() leaves the apostrophe alone. It is replaced afterwards, since otherwise the
    // "&" of its entity would be escaped again.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString shownTime(const QDateTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QStringLiteral("—");
}

QString shownSeconds(qint64 ms, bool sign)
{
    // One decimal with a comma: 1500 ms with `sign` gives "+1,5 с". A negative number brings its
    // own minus.
    const QString number = QString::number(double(ms) / 1000.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    return (sign && ms > 0 ? QStringLiteral("+") : QString()) + number + QStringLiteral(" с");
}

// How the page shows a mark: the row's class (its colour) and the words in its last cell.
struct MarkShown final {
    // The style rules in statusPage() select on these names, so both must change together; "fine"
    // has no rule and stays plain.
    const char *rowClass;
    QString words;
};

MarkShown shownMark(PcMark mark)
{
    switch (mark) {
    case PcMark::Fine:
        break;
    case PcMark::NotHeard:
        return {"not-heard", QStringLiteral("звонок не прозвучал")};
    case PcMark::Missed:
        return {"missed", QStringLiteral("пропустил звонок")};
    case PcMark::SilentTwo:
        return {"silent", QStringLiteral("нет отчётов два звонка")};
    }
    return {"fine", QStringLiteral("в порядке")};
}

QString row(const PcReport &report, const QDateTime &now)
{
    const MarkShown mark = shownMark(markOf(report, now));
    const QString bell = report.bellDue.isValid()
        ? report.bellDue.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QLatin1Char(' ') + report.bellEvent
        : QStringLiteral("—");
    const QString late = !report.bellDue.isValid() ? QStringLiteral("—")
        : report.lateMs                            ? shownSeconds(*report.lateMs, false)
                                                   : QStringLiteral("не прозвучал");
    // The order must match the table head in statusPage().
    QStringList cells{report.hostName, report.address, report.version, shownTime(report.seen),
                      shownSeconds(report.clockOffsetMs, true), bell, late, mark.words};
    QString html = QStringLiteral("<tr class=\"%1\">").arg(QLatin1String(mark.rowClass));
    // Cells are appended after arg() has run, so a "%1" inside a host name stays plain text, and
    // each cell is escaped because several hold what the PC sent.
    for (const QString &cell : cells)
        html += QStringLiteral("<td>") + escaped(cell) + QStringLiteral("</td>");
    return html + QStringLiteral("</tr>\n");
}

} // namespace

std::optional<PcReport> parsePcReport(const QByteArray &query, QString *error)
{
    PcReport report;
    QSet<QString> named;
    for (const QByteArray &item : query.split('&')) {
        if (item.isEmpty())
            continue;
        // An item without "=" counts as a field with an empty value.
        const qsizetype equals = item.indexOf('=');
        const QString name = QString::fromUtf8(decodedQueryPart(equals < 0 ? item : item.left(equals)));
        const QString value = equals < 0 ? QString() : QString::fromUtf8(decodedQueryPart(item.mid(equals + 1)));
        // Names are compared after decoding, so "%68ost" repeats "host". One bad field refuses the
        // whole report, and the message echoes at most 32 characters of the name.
        if (named.contains(name) || !setField(report, name, value)) {
            *error = QStringLiteral("a wrong or repeated field: ") + name.left(32);
            return std::nullopt;
        }
        named.insert(name);
    }
    if (!named.contains(QStringLiteral("host")) || report.hostName.isEmpty()) {
        *error = QStringLiteral("no host name");
        return std::nullopt;
    }
    return report;
}

PcReports::Outcome PcReports::take(const QString &address, const QByteArray &query, const QDateTime &now,
                                   QString *error)
{
    if (query.size() > limits_.mostQueryBytes)
        return Outcome::TooLarge;
    // Parsed before locking, to keep the lock short. The result is judged only further down, so
    // that a malformed query from a known address also costs a token.
    std::optional<PcReport> report = parsePcReport(query, error);
    const std::lock_guard<std::mutex> lock(mutex_);
    auto found = entries_.find(address);
    if (found == entries_.end()) {
        // An address that never sent a good report keeps no place, and takes none.
        if (!report)
            return Outcome::Malformed;
        makeRoom();
        // A new address starts with a full burst, and its first report takes one token from it.
        found = entries_.emplace(address, Entry{PcReport{}, double(limits_.burst), now}).first;
    }
    Entry &entry = found->second;
    // With refillSeconds at 60, 30 seconds bring back half a token. The lower bound of zero keeps
    // a clock set back from taking tokens away, and the upper one stops a long silence from saving
    // up more than a burst.
    const double refilled = double(entry.counted.secsTo(now)) / limits_.refillSeconds;
    entry.tokens = std::min(double(limits_.burst), entry.tokens + std::max(0.0, refilled));
    // Set for refused requests as well, so makeRoom() orders entries by the last request and not
    // by the last good report.
    entry.counted = now;
    if (entry.tokens < 1)
        return Outcome::TooOften;
    entry.tokens -= 1;
    if (!report)
        return Outcome::Malformed;
    report->address = address;
    report->seen = now;
    // The new report replaces the old one whole; fields it did not name are not carried over.
    entry.report = *report;
    return Outcome::Stored;
}

// The entry seen longest ago gives way; one place is kept for the newcomer.
void PcReports::makeRoom()
{
    // The caller holds mutex_. With mostPcs at 3 and three entries, one goes and two stay. The
    // test for an empty map ends the loop when mostPcs is zero.
    while (qsizetype(entries_.size()) >= limits_.mostPcs && !entries_.empty()) {
        const auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto &a, const auto &b) {
            return a.second.counted < b.second.counted;
        });
        entries_.erase(oldest);
    }
}

QList<PcReport> PcReports::all() const
{
    QList<PcReport> reports;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // take() creates an entry with a blank report, so an empty host name means that none is
        // stored.
        for (const auto &[address, entry] : entries_)
            if (!entry.report.hostName.isEmpty())
                reports.append(entry.report);
    }
    // The copy is sorted after the lock is released; the address settles the order of equal host
    // names.
    std::sort(reports.begin(), reports.end(), [](const PcReport &a, const PcReport &b) {
        return std::tie(a.hostName, a.address) < std::tie(b.hostName, b.address);
    });
    return reports;
}

QByteArray PcReports::saved() const
{
    QJsonArray array;
    // all() takes mutex_, so this must not be called with it held. Token counts are not saved.
    for (const PcReport &report : all())
        array.append(toJson(report));
    return QJsonDocument(array).toJson(QJsonDocument::Compact) + '\n';
}

bool PcReports::restore(const QByteArray &bytes, QString *error)
{
    if (bytes.size() > kMostStateBytes) {
        *error = QStringLiteral("larger than %1 bytes").arg(kMostStateBytes);
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (!document.isArray()) {
        *error = parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not a list of reports");
        return false;
    }
    // Built aside and moved in only when every report has passed, so a refused file leaves the
    // present entries untouched.
    std::map<QString, Entry> entries;
    for (const QJsonValue &value : document.array()) {
        const std::optional<PcReport> report = fromJson(value.toObject());
        if (!report) {
            *error = QStringLiteral("a report out of bounds");
            return false;
        }
        // Of two reports with one address the later in the list wins. Taking `seen` as the counted
        // time lets the order of eviction outlive a restart.
        entries[report->address] = Entry{*report, double(limits_.burst), report->seen};
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_ = std::move(entries);
    // A list of exactly mostPcs stays whole. A longer one ends one below it, since makeRoom() also
    // frees a place: five with a bound of 3 become two.
    while (qsizetype(entries_.size()) > limits_.mostPcs)
        makeRoom();
    return true;
}

PcMark markOf(const PcReport &report, const QDateTime &now)
{
    int passed = 0;
    // The bells are those the last report announced, so one that has passed means no newer report
    // replaced the list. The comparison is strict: at exactly the bell plus the grace it does not
    // count yet.
    for (const QDateTime &boundary : report.nextBells)
        if (boundary.addSecs(kReportGraceSeconds) < now)
            ++passed;
    // Silence is judged before the last bell's own result: a PC whose bell did not sound and which
    // then missed one is shown as Missed.
    if (passed >= 2)
        return PcMark::SilentTwo;
    if (passed == 1)
        return PcMark::Missed;
    if (report.bellDue.isValid() && !report.lateMs)
        return PcMark::NotHeard;
    return PcMark::Fine;
}

QByteArray statusPage(const QList<PcReport> &reports, const QDateTime &now, int refreshSeconds)
{
    // Each arg() fills the lowest marker left, so the calls must keep the order %1, %2, %3. The
    // rows come afterwards and are never searched for markers.
    QString html = QStringLiteral(
                       "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">\n"
                       "<meta http-equiv=\"refresh\" content=\"%1\">\n"
                       "<title>Урокомер: компьютеры школы</title>\n"
                       "<style>body{font-family:sans-serif}table{border-collapse:collapse}"
                       "td,th{border:1px solid #999;padding:2px 6px;text-align:left}"
                       "tr.missed,tr.not-heard{background:#fde2a7}tr.silent{background:#f5b5b5}</style>\n"
                       "</head><body>\n<h1>Компьютеры школы</h1>\n<p>Сейчас %2, компьютеров: %3.</p>\n"
                       "<table id=\"pcs\">\n<thead><tr><th>Компьютер</th><th>Адрес</th><th>Версия</th>"
                       "<th>Последний отчёт</th><th>Смещение часов</th><th>Последний звонок</th>"
                       "<th>Опоздание</th><th>Состояние</th></tr></thead>\n<tbody>\n")
                       .arg(refreshSeconds)
                       .arg(shownTime(now))
                       .arg(reports.size());
    for (const PcReport &report : reports)
        html += row(report, now);
    html += QStringLiteral("</tbody></table>\n</body></html>\n");
    return html.toUtf8();
}

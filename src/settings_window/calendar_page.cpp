/*
 * Shows and edits a calendar of date ranges, each of which cancels lessons, follows another
 * weekday or uses a named scheme. The constructor only builds the widgets; LoadCalendar reads the
 * file, decides whether the page is read-only and fills the controls. The list, the month and the
 * preview are all drawn from calendar_, and a list row is the index of its entry there. The
 * buttons change a copy of calendar_ and pass it to save, which replaces calendar_ and redraws the
 * page only after the file is written.
 */
#include "settings_window/calendar_page.h"

#include "clock/bell_schedule.h"
#include "clock/school_day.h"
#include "editor/bell_editor.h"
#include "platform/error_report.h"
#include "platform/text_file.h"
#include "settings_window/settings_window.h"
#include "model/program_context.h"

#include <QDir>
#include <QGridLayout>
#include <QScopedValueRollback>
#include <QHBoxLayout>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace {

// These two marks are item data in ComboKind, where any other data is taken as a scheme name. They
// must therefore differ from the name of every scheme.
const QString kNoLessons = QStringLiteral("-");
const QString kAsWeekday = QStringLiteral("=");

QDateEdit *dateEdit(QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

// The build methods create the widgets that the layouts take, so each must run before its widgets
// are added. No calendar is read here.
CalendarPage::CalendarPage(ProgramContext &program, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , program_(program)
{
    setObjectName(QStringLiteral("CalendarPage"));
    setWindowTitle(QStringLiteral("Календарь звонков"));
    setWindowModality(Qt::WindowModal);
    setLocale(QLocale(QLocale::Russian, QLocale::Russia)); // month and weekday names
    auto *columns = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    buildMonth();
    left->addWidget(Calendar1);
    left->addWidget(LabelPreview);
    left->addStretch();
    buildEditor();
    right->addWidget(ListEntries, 1);
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("С"), this), 0, 0);
    fields->addWidget(DateFrom, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("по"), this), 0, 2);
    fields->addWidget(DateTo, 0, 3);
    fields->addWidget(ComboKind, 1, 0, 1, 2);
    fields->addWidget(ComboWeekday, 1, 2, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("Заметка"), this), 2, 0);
    fields->addWidget(EditNote, 2, 1, 1, 3);
    right->addLayout(fields);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {ButtonAdd, ButtonChange, ButtonDelete})
        buttons->addWidget(button);
    right->addLayout(buttons);
    right->addWidget(LabelState);
    resize(760, 420);
}

void CalendarPage::buildMonth()
{
    Calendar1 = new QCalendarWidget(this);
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    Calendar1->setFirstDayOfWeek(Qt::Monday);
    Calendar1->setGridVisible(true);
    LabelPreview = new QLabel(this);
    LabelPreview->setTextFormat(Qt::PlainText);
    LabelPreview->setWordWrap(true);
    connect(Calendar1, &QCalendarWidget::selectionChanged, this, &CalendarPage::dateChosen);
    // markMonth colours only the month on view, so turning the page has to run it again.
    connect(Calendar1, &QCalendarWidget::currentPageChanged, this, &CalendarPage::markMonth);
}

void CalendarPage::buildEditor()
{
    ListEntries = new QListWidget(this);
    ListEntries->setObjectName(QStringLiteral("ListEntries"));
    DateFrom = dateEdit(this);
    DateTo = dateEdit(this);
    ComboKind = new QComboBox(this);
    ComboWeekday = new QComboBox(this);
    // Weekday d sits at index d - 1, which entryChosen relies on: weekday 3 is selected as index
    // 2. The number itself is the item's data, read back by entryOfFields.
    for (int d = 1; d <= kWeekdays; ++d)
        ComboWeekday->addItem(weekdayName(d), d);
    EditNote = new QLineEdit(this);
    EditNote->setPlaceholderText(QStringLiteral("Каникулы, Праздничный день ..."));
    ButtonAdd = new QPushButton(QStringLiteral("Добавить"), this);
    ButtonChange = new QPushButton(QStringLiteral("Изменить"), this);
    ButtonDelete = new QPushButton(QStringLiteral("Удалить"), this);
    LabelState = new QLabel(this);
    LabelState->setTextFormat(Qt::PlainText);
    LabelState->setWordWrap(true);
    connect(ListEntries, &QListWidget::currentRowChanged, this, &CalendarPage::entryChosen);
    // A click on the entry that is already current takes it into the fields again.
    connect(ListEntries, &QListWidget::itemClicked, this,
            [this](const QListWidgetItem *item) { entryChosen(ListEntries->row(item)); });
    connect(ComboKind, &QComboBox::currentIndexChanged, this, &CalendarPage::kindChanged);
    connect(ButtonAdd, &QPushButton::clicked, this, &CalendarPage::AddClick);
    connect(ButtonChange, &QPushButton::clicked, this, &CalendarPage::ChangeClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &CalendarPage::DeleteClick);
}

QStringList CalendarPage::schemeNames() const
{
    return program_.schemes.names();
}

void CalendarPage::LoadCalendar()
{
    const AppState &s = program_.state;
    // Only the calendar in the "local" folder can be edited, as save writes nowhere else. This is
    // set before ComboKind is refilled, because its signals run kindChanged, which reads the flag.
    readOnly_ = s.sourceFolder != QLatin1String("local");
    const QString path = program_.path(s.sourceFolder + QLatin1Char('/') + calendarFileName());
    // A file that cannot be read counts as one with no lines.
    calendar_ = readCalendar(readTextLines(path, program_.config.codepage).value_or(QStringList()));

    // Rebuilding the list also drops the items that entryChosen added for schemes not in the list.
    ComboKind->clear();
    ComboKind->addItem(QStringLiteral("Нет уроков"), kNoLessons);
    ComboKind->addItem(QStringLiteral("Как день недели"), kAsWeekday);
    for (const QString &name : schemeNames())
        ComboKind->addItem(QStringLiteral("Схема: ") + name, name);
    for (QWidget *control : std::initializer_list<QWidget *>{DateFrom, DateTo, ComboKind, EditNote, ButtonAdd,
                                                             ButtonChange, ButtonDelete})
        control->setEnabled(!readOnly_);
    // ComboWeekday is left out of the loop above because it depends on the chosen kind as well as
    // on readOnly_.
    kindChanged();
    const QDate today = program_.clock->now().date();
    Calendar1->setSelectedDate(today);
    // Set here too, since dateChosen does not run if today was already selected and leaves the
    // fields alone on a read-only page.
    DateFrom->setDate(today);
    DateTo->setDate(today);
    showCalendar();
}

// Redraws everything that depends on calendar_. Selecting the row again runs entryChosen, so
// calendar_ must already hold the new entries.
void CalendarPage::showCalendar()
{
    const int row = ListEntries->currentRow();
    ListEntries->clear();
    for (const CalendarEntry &entry : calendar_.entries)
        ListEntries->addItem(calendarLine(entry));
    // Keeps the selection in place, or moves it to the new last row: after deleting row 2 of three
    // entries, min(2, 1) selects row 1. With an empty list, or when nothing was selected, the
    // result is -1, no row.
    ListEntries->setCurrentRow(std::min(row, int(ListEntries->count()) - 1));
    QStringList state;
    if (readOnly_)
        state << QStringLiteral("Календарь с сервера: только просмотр");
    if (const int unknown = entriesWithUnknownScheme(calendar_, schemeNames()))
        state << QStringLiteral("Записей со схемой не из списка: ") + QString::number(unknown);
    if (!calendar_.badLines.isEmpty())
        state << QStringLiteral("Строк с ошибками (сохраняются как есть): ")
                + QString::number(calendar_.badLines.size());
    LabelState->setText(state.join(QLatin1Char('\n')));
    markMonth();
    showPreview();
}

void CalendarPage::showPreview()
{
    LabelPreview->setText(dayPreviewText(calendar_, schemeNames(), Calendar1->selectedDate()));
}

// Days of the shown month that the calendar decides: no lessons in red, a scheme of their own
// in blue, another weekday in green.
void CalendarPage::markMonth()
{
    // A null date clears the formats of all dates; without this, the days of a deleted or moved
    // entry would stay coloured.
    Calendar1->setDateTextFormat(QDate(), QTextCharFormat());
    const QDate first(Calendar1->yearShown(), Calendar1->monthShown(), 1);
    const QStringList names = schemeNames();
    // Stops at the first day of the next month, so the month's length need not be known.
    for (QDate date = first; date.month() == first.month(); date = date.addDays(1)) {
        const DayPlan plan = planDay(calendar_, names, date);
        // Days that the calendar does not decide keep the plain look.
        if (!plan.fromCalendar)
            continue;
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        format.setForeground(plan.noLessons ? QColor(0xC6, 0x28, 0x28)
                                            : !plan.scheme.isEmpty() ? QColor(0x15, 0x65, 0xC0) : QColor(0x2E, 0x7D, 0x32));
        Calendar1->setDateTextFormat(date, format);
    }
}

// Runs on a click in the month and also when LoadCalendar or entryChosen selects a date from code.
void CalendarPage::dateChosen()
{
    const QDate date = Calendar1->selectedDate();
    showPreview();
    // A date clicked in the month is the date of the next entry; the first date of an entry
    // chosen in the list is only shown.
    if (!readOnly_ && !showingEntry_) {
        DateFrom->setDate(date);
        DateTo->setDate(date);
    }
}

void CalendarPage::entryChosen(int row)
{
    // The list reports row -1 when it has no current row.
    if (row < 0 || row >= calendar_.entries.size())
        return;
    const CalendarEntry &entry = calendar_.entries.at(row);
    DateFrom->setDate(entry.from);
    DateTo->setDate(entry.to);
    const QString kind = entry.kind == CalendarEntry::NoLessons ? kNoLessons
        : entry.kind == CalendarEntry::AsWeekday                ? kAsWeekday
                                                                : entry.scheme;
    // A scheme that is no longer in the list stays the entry's until the user picks another.
    if (ComboKind->findData(kind) < 0)
        ComboKind->addItem(QStringLiteral("Схема: ") + kind + QStringLiteral(" (нет в списке)"), kind);
    ComboKind->setCurrentIndex(ComboKind->findData(kind));
    if (entry.kind == CalendarEntry::AsWeekday)
        ComboWeekday->setCurrentIndex(entry.weekday - 1);
    EditNote->setText(entry.note);
    // Selecting the date runs dateChosen, which would set both fields to it: an entry from 1 to 9
    // November would shrink to 1 November alone. The flag prevents that and is restored on leaving
    // the method.
    const QScopedValueRollback<bool> showing(showingEntry_, true);
    Calendar1->setSelectedDate(entry.from);
}

void CalendarPage::kindChanged()
{
    ComboWeekday->setEnabled(!readOnly_ && ComboKind->currentData().toString() == kAsWeekday);
}

// Builds an entry from the fields, or returns nothing after telling the user that the dates are
// reversed. Equal dates are accepted and make an entry of one day.
std::optional<CalendarEntry> CalendarPage::entryOfFields() const
{
    CalendarEntry entry;
    entry.from = DateFrom->date();
    entry.to = DateTo->date();
    if (entry.to < entry.from) {
        ErrorReport::show(QStringLiteral("Дата окончания раньше даты начала"));
        return std::nullopt;
    }
    const QString kind = ComboKind->currentData().toString();
    if (kind == kNoLessons) {
        entry.kind = CalendarEntry::NoLessons;
    } else if (kind == kAsWeekday) {
        entry.kind = CalendarEntry::AsWeekday;
        entry.weekday = ComboWeekday->currentData().toInt();
    } else {
        // This includes a scheme missing from the list, whose name entryChosen put into the item's
        // data, so changing only the note of such an entry keeps its scheme.
        entry.kind = CalendarEntry::UseScheme;
        entry.scheme = kind;
    }
    // The note is the rest of one line of the file.
    entry.note = EditNote->text().simplified();
    return entry;
}

void CalendarPage::AddClick()
{
    const std::optional<CalendarEntry> entry = entryOfFields();
    if (readOnly_ || !entry)
        return;
    // A copy of the whole calendar, so the lines with errors go along to the file, and calendar_
    // stays as it was if the write fails.
    Calendar next = calendar_;
    next.entries.append(*entry);
    // The new entry was appended, so it is in the last row; showCalendar has only kept the earlier
    // selection.
    if (save(next))
        ListEntries->setCurrentRow(int(ListEntries->count()) - 1);
}

void CalendarPage::ChangeClick()
{
    const int row = ListEntries->currentRow();
    if (readOnly_ || row < 0)
        return;
    // Read after the row check, so that a complaint about the dates appears only when there is an
    // entry to change.
    const std::optional<CalendarEntry> entry = entryOfFields();
    if (!entry)
        return;
    Calendar next = calendar_;
    next.entries[row] = *entry;
    save(next);
}

void CalendarPage::DeleteClick()
{
    const int row = ListEntries->currentRow();
    if (readOnly_ || row < 0)
        return;
    Calendar next = calendar_;
    // The row number stays selected after the redraw, so the following entry becomes current, or
    // the previous one if the last was deleted.
    next.entries.removeAt(row);
    save(next);
}

// The file first: only a calendar that was written whole is shown and followed by the clock.
bool CalendarPage::save(const Calendar &next)
{
    QString error;
    // The folder may not exist yet. If it cannot be made, the write below fails and reports it.
    QDir().mkpath(program_.path(QStringLiteral("local")));
    // Written in the codepage that LoadCalendar reads with, so the Russian text comes back
    // unchanged.
    if (!writeTextLines(program_.path(QStringLiteral("local/") + calendarFileName()), calendarLines(next),
                        program_.config.codepage, &error)) {
        ErrorReport::show(error);
        return false;
    }
    // Must come before showCalendar, which fills the list from calendar_ and, by selecting a row,
    // has entryChosen look it up there.
    calendar_ = next;
    showCalendar();
    // The folder is checked again because readOnly_ holds the answer from the last LoadCalendar.
    // The program reloads its own calendar only when the file just written is the one in use.
    if (program_.state.sourceFolder == QLatin1String("local"))
        program_.loadCalendar();
    return true;
}

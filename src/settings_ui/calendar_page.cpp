/*
 * Edits the bell calendar in a dialog: a month view with a preview of the selected day on the
 * left, the list of entries and the fields for one entry on the right. The constructor only builds
 * the widgets, so loadCalendar has to run before the page is of use: it reads the file into
 * calendar_, settles readOnly_ and fills the kinds. From there showCalendar draws the list, the
 * state line, the marks and the preview from calendar_. Edits travel the other way: a button's
 * handler changes a copy of calendar_, and save puts that copy in place only once it is on disk.
 * Row n of the list stands for calendar_.entries[n], a match that the handlers rely on.
 */
#include "settings_ui/calendar_page.h"

#include "clock/bell_times.h"
#include "clock/school_day.h"
#include "files/text_file.h"
#include "model/program_context.h"
#include "widgets_ui/error_report.h"
#include "widgets_ui/window_fit.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <utility>

namespace {

// These two marks are the item data of the fixed kinds in kindChooser_, while a scheme's item
// carries the scheme's name there. The kind is told by comparing that data, so the marks have to
// differ from each other and from the names of the schemes.
const QString kNoLessons = QStringLiteral("-");
const QString kAsWeekday = QStringLiteral("=");

QDateEdit *dateEdit(const char *name, const QString &accessibleName, QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(accessibleName);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

CalendarPage::CalendarPage(ProgramContext &program, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , program_(program)
{
    setObjectName(QStringLiteral("calendarPage"));
    setWindowTitle(QStringLiteral("Календарь звонков"));
    setWindowModality(Qt::WindowModal);
    setLocale(QLocale(QLocale::Russian, QLocale::Russia)); // month and weekday names
    // The page's parts scroll where the screen is too small for them.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("calendarScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroll);
    auto *columns = new QHBoxLayout(content);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    // month_ and dayPreview_ are null until buildMonth has run, so it comes before they are laid
    // out; the same holds for buildEditor and the fields. The widgets are made as children of the
    // dialog, and adding them to the layouts of "content" moves them into the scroll area.
    buildMonth();
    left->addWidget(month_);
    left->addWidget(dayPreview_);
    left->addStretch();
    buildEditor();
    right->addWidget(entryList_, 1);
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("С"), this), 0, 0);
    fields->addWidget(fromDate_, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("по"), this), 0, 2);
    fields->addWidget(toDate_, 0, 3);
    fields->addWidget(kindChooser_, 1, 0, 1, 2);
    fields->addWidget(weekdayChooser_, 1, 2, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("Заметка"), this), 2, 0);
    fields->addWidget(noteEdit_, 2, 1, 1, 3);
    right->addLayout(fields);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {addButton_, changeButton_, deleteButton_})
        buttons->addWidget(button);
    right->addLayout(buttons);
    right->addWidget(stateLabel_);
    // The layout is worked out now so that the size hint already counts the widgets just added.
    // The window then asks for 760 by 420 or more: a content hint of 800 by 300, for instance,
    // gives 800 by 420.
    content->layout()->activate();
    resizeWithinScreen(*this, QSize(760, 420).expandedTo(content->minimumSizeHint()));
}

void CalendarPage::buildMonth()
{
    month_ = new QCalendarWidget(this);
    month_->setObjectName(QStringLiteral("month"));
    month_->setAccessibleName(QStringLiteral("Календарь звонков"));
    // The month's own parts, which the calendar makes without names.
    const std::pair<const char *, QString> monthParts[] = {
        {"qt_calendar_prevmonth", QStringLiteral("Предыдущий месяц")},
        {"qt_calendar_nextmonth", QStringLiteral("Следующий месяц")},
        {"qt_calendar_calendarview", QStringLiteral("Дни месяца")},
    };
    // These object names belong to Qt's own implementation of the calendar. A part that is not
    // found under its name is passed over, and then only its accessible name is lost.
    for (const auto &[name, accessibleName] : monthParts)
        if (auto *part = month_->findChild<QWidget *>(QString::fromLatin1(name)))
            part->setAccessibleName(accessibleName);
    month_->setFirstDayOfWeek(Qt::Monday);
    month_->setGridVisible(true);
    dayPreview_ = new QLabel(this);
    dayPreview_->setObjectName(QStringLiteral("dayPreview"));
    dayPreview_->setTextFormat(Qt::PlainText);
    dayPreview_->setWordWrap(true);
    // Both signals also come when code moves the month, not just on a click. So setSelectedDate in
    // loadCalendar and entryChosen leads to dateChosen when the date really changes, and to
    // markMonth when the page does.
    connect(month_, &QCalendarWidget::selectionChanged, this, &CalendarPage::dateChosen);
    connect(month_, &QCalendarWidget::currentPageChanged, this, &CalendarPage::markMonth);
}

void CalendarPage::buildEditor()
{
    entryList_ = new QListWidget(this);
    entryList_->setObjectName(QStringLiteral("entryList"));
    entryList_->setAccessibleName(QStringLiteral("Дни календаря"));
    fromDate_ = dateEdit("fromDate", QStringLiteral("С"), this);
    toDate_ = dateEdit("toDate", QStringLiteral("по"), this);
    kindChooser_ = new QComboBox(this);
    kindChooser_->setObjectName(QStringLiteral("kindChooser"));
    kindChooser_->setAccessibleName(QStringLiteral("Звонки в эти дни"));
    weekdayChooser_ = new QComboBox(this);
    weekdayChooser_->setObjectName(QStringLiteral("weekdayChooser"));
    weekdayChooser_->setAccessibleName(QStringLiteral("День недели"));
    // Days are added from 1 upwards without gaps, so a day's item stands at index day - 1.
    // entryChosen counts on this when it selects a weekday, while entryOfFields reads the day from
    // the item's data.
    for (int day = 1; day <= kWeekdays; ++day)
        weekdayChooser_->addItem(weekdayName(day), day);
    noteEdit_ = new QLineEdit(this);
    noteEdit_->setObjectName(QStringLiteral("noteEdit"));
    noteEdit_->setAccessibleName(QStringLiteral("Заметка"));
    noteEdit_->setPlaceholderText(QStringLiteral("Каникулы, Праздничный день ..."));
    addButton_ = new QPushButton(QStringLiteral("Добавить"), this);
    addButton_->setObjectName(QStringLiteral("addButton"));
    changeButton_ = new QPushButton(QStringLiteral("Изменить"), this);
    changeButton_->setObjectName(QStringLiteral("changeButton"));
    deleteButton_ = new QPushButton(QStringLiteral("Удалить"), this);
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    stateLabel_ = new QLabel(this);
    stateLabel_->setObjectName(QStringLiteral("stateLabel"));
    stateLabel_->setTextFormat(Qt::PlainText);
    stateLabel_->setWordWrap(true);
    // The signal also follows setCurrentRow called from code, so after a save the fields are
    // filled again from the entry that showCalendar or addEntry made current.
    connect(entryList_, &QListWidget::currentRowChanged, this, &CalendarPage::entryChosen);
    // A click on the entry that is already current takes it into the fields again.
    connect(entryList_, &QListWidget::itemClicked, this,
            [this](const QListWidgetItem *item) { entryChosen(entryList_->row(item)); });
    connect(kindChooser_, &QComboBox::currentIndexChanged, this, &CalendarPage::kindChanged);
    connect(addButton_, &QPushButton::clicked, this, &CalendarPage::addEntry);
    connect(changeButton_, &QPushButton::clicked, this, &CalendarPage::changeEntry);
    connect(deleteButton_, &QPushButton::clicked, this, &CalendarPage::deleteEntry);
}

// The names are asked for anew at each call, so the preview, the marks and the count of unknown
// schemes go by the present list. The items of kindChooser_ keep the names of the last
// loadCalendar.
QStringList CalendarPage::schemeNames() const
{
    return program_.schemes.names();
}

void CalendarPage::loadCalendar()
{
    const BellSource &source = program_.source;
    const QString path = program_.path(source.folder() + QLatin1Char('/') + calendarFileName());
    // A file that is there but cannot be read is shown as such and not written over: what it
    // holds would be lost.
    readProblem_.clear();
    std::optional<TextFile> file;
    // exists() is false for a link whose target is gone, so links are asked about separately; such
    // a file goes through the read too. With neither file nor link there is nothing to read:
    // readProblem_ stays empty and the page starts from an empty calendar.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        file = readTextFile(path, program_.config.codepage, &readProblem_);
    // save always writes into the "local" folder, whatever folder the calendar was read from. This
    // flag keeps a calendar from another source from being written over the local one, and keeps
    // an unreadable file from being replaced by the empty calendar read in its stead.
    readOnly_ = !source.inLocalFolder() || !readProblem_.isEmpty();
    calendar_ = readCalendar(file ? file->lines : QStringList());
    // Written back in the encoding it was read in; a new file in the program's code page.
    encoding_ = file ? file->encoding : TextEncoding{program_.config.codepage, false};

    // Clearing also drops the items that entryChosen added for schemes outside the list. The first
    // item added to the empty chooser becomes the current one, so a fresh page starts with "Нет
    // уроков".
    kindChooser_->clear();
    kindChooser_->addItem(QStringLiteral("Нет уроков"), kNoLessons);
    kindChooser_->addItem(QStringLiteral("Как день недели"), kAsWeekday);
    for (const QString &name : schemeNames())
        kindChooser_->addItem(QStringLiteral("Схема: ") + name, name);
    // weekdayChooser_ is left out here because its state hangs on the chosen kind as well as on
    // readOnly_; kindChanged settles both together.
    for (QWidget *control : std::initializer_list<QWidget *>{fromDate_, toDate_, kindChooser_, noteEdit_, addButton_,
                                                             changeButton_, deleteButton_})
        control->setEnabled(!readOnly_);
    kindChanged();
    const QDate today = program_.clock->now().date();
    // When today is already selected the month sends no signal, and on a read-only page dateChosen
    // leaves the fields alone. The two dates are therefore set here as well.
    month_->setSelectedDate(today);
    fromDate_->setDate(today);
    toDate_->setDate(today);
    showCalendar();
}

void CalendarPage::showCalendar()
{
    // The row is remembered before clear(), after which the list has no current row.
    const int row = entryList_->currentRow();
    entryList_->clear();
    for (const CalendarEntry &entry : calendar_.entries)
        entryList_->addItem(calendarLine(entry));
    // Keeps the same row, or the last one if the list became shorter: with row 2 current and one
    // of three entries deleted, min(2, 1) selects row 1. An empty list gives -1, as does a list
    // where nothing was current, and then nothing is selected.
    entryList_->setCurrentRow(std::min(row, int(entryList_->count()) - 1));
    QStringList state;
    // A read problem sets readOnly_ too, so it is asked about first; otherwise a local file that
    // cannot be read would be announced as a server's calendar.
    if (!readProblem_.isEmpty())
        state << readProblem_ + QStringLiteral(". Календарь не изменяется, пока файл не читается");
    else if (readOnly_)
        state << QStringLiteral("Календарь с сервера: только просмотр");
    if (const int unknown = entriesWithUnknownScheme(calendar_, schemeNames()))
        state << QStringLiteral("Записей со схемой не из списка: ") + QString::number(unknown);
    if (!calendar_.badLines.isEmpty())
        state << QStringLiteral("Строк с ошибками (сохраняются как есть): ")
                + QString::number(calendar_.badLines.size());
    stateLabel_->setText(state.join(QLatin1Char('\n')));
    // New entries alone make the month send no signal, so the marks and the preview are refreshed
    // by hand.
    markMonth();
    showPreview();
}

void CalendarPage::showPreview()
{
    dayPreview_->setText(dayPreviewText(calendar_, schemeNames(), month_->selectedDate()));
}

// Days of the shown month that the calendar decides: no lessons in red, a scheme of their own
// in blue, another weekday in green.
void CalendarPage::markMonth()
{
    // A null date with an empty format clears the formats of all dates. Without this, a day whose
    // entry was changed or deleted would keep its old colour.
    month_->setDateTextFormat(QDate(), QTextCharFormat());
    const QDate first(month_->yearShown(), month_->monthShown(), 1);
    const QStringList names = schemeNames();
    // The loop ends when addDays steps into the next month, so the month's length need not be
    // known; from December it steps to month 1, which differs from 12 as well.
    for (QDate date = first; date.month() == first.month(); date = date.addDays(1)) {
        const DayPlan plan = planDay(calendar_, names, date);
        if (!plan.fromCalendar)
            continue;
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        format.setForeground(plan.noLessons ? QColor(0xC6, 0x28, 0x28)
                                            : !plan.scheme.isEmpty() ? QColor(0x15, 0x65, 0xC0) : QColor(0x2E, 0x7D, 0x32));
        month_->setDateTextFormat(date, format);
    }
}

void CalendarPage::dateChosen()
{
    const QDate date = month_->selectedDate();
    showPreview();
    // A date clicked in the month is the date of the next entry; the first date of an entry
    // chosen in the list is only shown.
    if (!readOnly_ && !showingEntry_) {
        fromDate_->setDate(date);
        toDate_->setDate(date);
    }
}

void CalendarPage::entryChosen(int row)
{
    // The row is -1 when the list has no current entry; the fields then keep what they hold.
    if (row < 0 || row >= calendar_.entries.size())
        return;
    const CalendarEntry &entry = calendar_.entries.at(row);
    fromDate_->setDate(entry.from);
    toDate_->setDate(entry.to);
    const QString kind = entry.kind == CalendarEntry::NoLessons ? kNoLessons
        : entry.kind == CalendarEntry::AsWeekday                ? kAsWeekday
                                                                : entry.scheme;
    // A scheme that is no longer in the list stays the entry's until the user picks another.
    if (kindChooser_->findData(kind) < 0)
        kindChooser_->addItem(QStringLiteral("Схема: ") + kind + QStringLiteral(" (нет в списке)"), kind);
    // This selection runs kindChanged when the index changes, which enables or disables the
    // weekday chooser. For other kinds the weekday is left as it was, since entryOfFields does not
    // read it then.
    kindChooser_->setCurrentIndex(kindChooser_->findData(kind));
    if (entry.kind == CalendarEntry::AsWeekday)
        weekdayChooser_->setCurrentIndex(entry.weekday - 1);
    noteEdit_->setText(entry.note);
    // Selecting the date calls dateChosen, which would otherwise set both fields to it. For an
    // entry from 01.06 to 31.08, toDate_ would fall back to 01.06, and pressing "Изменить" would
    // cut the entry to one day. The earlier value of the flag returns when the function ends.
    const QScopedValueRollback<bool> showing(showingEntry_, true);
    month_->setSelectedDate(entry.from);
}

void CalendarPage::kindChanged()
{
    // readOnly_ has to be tested here too, because picking an entry in the list changes the kind
    // on a read-only page as well.
    weekdayChooser_->setEnabled(!readOnly_ && kindChooser_->currentData().toString() == kAsWeekday);
}

// Builds an entry from the fields, or reports the mistake itself and returns nothing, so callers
// just stop. Equal dates are accepted and make an entry of one day. A scheme that is no longer in
// the list comes through by its item's data, so changing only the note of such an entry keeps its
// scheme.
std::optional<CalendarEntry> CalendarPage::entryOfFields() const
{
    CalendarEntry entry;
    entry.from = fromDate_->date();
    entry.to = toDate_->date();
    if (entry.to < entry.from) {
        ErrorReport::show(QStringLiteral("Дата окончания раньше даты начала"));
        return std::nullopt;
    }
    const QString kind = kindChooser_->currentData().toString();
    if (kind == kNoLessons) {
        entry.kind = CalendarEntry::NoLessons;
    } else if (kind == kAsWeekday) {
        entry.kind = CalendarEntry::AsWeekday;
        entry.weekday = weekdayChooser_->currentData().toInt();
    } else {
        entry.kind = CalendarEntry::UseScheme;
        entry.scheme = kind;
    }
    // The note is the rest of one line of the file.
    entry.note = noteEdit_->text().simplified();
    return entry;
}

void CalendarPage::addEntry()
{
    const std::optional<CalendarEntry> entry = entryOfFields();
    if (readOnly_ || !entry)
        return;
    // The change is made on a copy, so a failed write leaves calendar_ and the list as they were.
    Calendar next = calendar_;
    next.entries.append(*entry);
    // The new entry went to the end, so the last row is its own; showCalendar by itself would have
    // kept the row that was current before.
    if (save(next))
        entryList_->setCurrentRow(int(entryList_->count()) - 1);
}

void CalendarPage::changeEntry()
{
    const int row = entryList_->currentRow();
    if (readOnly_ || row < 0)
        return;
    const std::optional<CalendarEntry> entry = entryOfFields();
    if (!entry)
        return;
    Calendar next = calendar_;
    // The entry is replaced in its place, so the order of the others and the current row stay the
    // same.
    next.entries[row] = *entry;
    save(next);
}

// The fields are not read here, so dates entered in the wrong order do not stand in the way of
// deleting.
void CalendarPage::deleteEntry()
{
    const int row = entryList_->currentRow();
    if (readOnly_ || row < 0)
        return;
    Calendar next = calendar_;
    removeCalendarEntry(next, row);
    save(next);
}

// The file first: only a calendar that was written whole is shown and followed by the clock.
bool CalendarPage::save(const Calendar &next)
{
    QString error;
    // Makes the folder where it does not exist yet and changes nothing where it does.
    QDir().mkpath(program_.path(QStringLiteral("local")));
    if (!writeTextLines(program_.path(QStringLiteral("local/") + calendarFileName()), calendarLines(next), encoding_,
                        &error)) {
        ErrorReport::show(error);
        return false;
    }
    // calendar_ is replaced before showCalendar, which draws everything from it.
    calendar_ = next;
    showCalendar();
    // The program keeps a calendar of its own, apart from this page's copy, and has to read the
    // file again to follow the change. That concerns it only while its source is the local folder,
    // where the file was just written.
    if (program_.source.inLocalFolder())
        program_.loadCalendar();
    return true;
}

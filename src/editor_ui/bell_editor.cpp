#include "editor_ui/bell_editor.h"

#include "editor/bell_day_table.h"
#include "editor/day_edit.h"
#include "log/event_log.h"
#include "model/program_context.h"
#include "platform_ui/clipboard.h"
#include "schemes/scheme_file.h"
#include "schemes/scheme_list.h"
#include "widgets_ui/error_report.h"
#include "widgets_ui/picture_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kPastMidnightMessage = QStringLiteral(
    "Урок не может закончиться после полуночи: с этим выбором урок закончился бы или следующий "
    "начался бы позже 24:00. Выбор отменён.");

QString unsavedEditsQuestion(const QString &name)
{
    return QStringLiteral("Изменения в расписании «%1» не сохранены. Сохранить их?").arg(name);
}

QString lessonsPastTenQuestion(const QString &name, const QList<int> &lessons)
{
    QStringList numbers;
    for (const int lesson : lessons)
        numbers << QString::number(lesson);
    return QStringLiteral("В файле расписания «%1» есть уроки после десятого (%2). Редактор показывает "
                          "только десять уроков: при сохранении они будут удалены. Сохранить?")
        .arg(name, numbers.join(QStringLiteral(", ")));
}

// The grid's measures at the designed font: boxes at least 50 wide, 10 apart, rows 5 apart;
// the weekday buttons 50 apart and 30 below the last lesson's number; the scheme list 260 wide
// in the full window and 200 when the bell schedules are shown alone.
constexpr int kBoxWidth = 50;
constexpr int kColumnGap = 10;
constexpr int kRowGap = 5;
constexpr int kDayButtonWidth = 20;
constexpr int kDayButtonStep = 50;
constexpr int kDaysBelowLastNumber = 30;
constexpr int kFullListWidth = 260;
constexpr int kShortListWidth = 200;
constexpr QSize kFullPanelSize(640, 397);
constexpr QSize kShortPanelSize(400, 435);
constexpr int kIconSize = 24;
// Where the grid's first column starts in the panel, and the lesson numbers' column.
constexpr int kGridLeft = 2;
constexpr int kLessonColumn = 17;
constexpr int kHeaderToGrid = 19;

// The object name of the time box of lesson `i`, column `j`: "lesson3StartHour".
QString timeBoxName(int i, int j)
{
    static const char *const columns[] = {"StartHour", "StartMinute", "EndHour", "EndMinute", "Length", "Break"};
    return QStringLiteral("lesson%1").arg(i) + QLatin1String(columns[j - 1]);
}

// What a screen reader calls the time box of the lesson labelled `number`, column `j`:
// "Урок 1: начало, час.".
QString timeBoxAccessibleName(const QString &number, int j)
{
    static const char *const columns[] = {"начало, час.", "начало, мин.", "окончание, час.", "окончание, мин.",
                                          "длительность", "перемена"};
    return QStringLiteral("Урок ") + number + QStringLiteral(": ") + QString::fromUtf8(columns[j - 1]);
}

QLabel *headerLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("header ") + text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A plain area of one colour (the header strip, its bottom line).
void fillWith(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QPixmap blankPicture()
{
    QPixmap picture(kIconSize, kIconSize);
    picture.fill(Qt::transparent);
    return picture;
}

// A round green button with a plus: add a scheme.
QPixmap addPicture()
{
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x9b, 0x4f));
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 7), QPointF(12, 17));
    p.drawLine(QPointF(7, 12), QPointF(17, 12));
    return picture;
}

void drawSheet(QPainter &p, const QRectF &sheet)
{
    p.setPen(QPen(QColor(0x45, 0x5a, 0x78), 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(sheet, 2, 2);
    p.setPen(QPen(QColor(0x9a, 0xa8, 0xbc), 1));
    for (qreal y = sheet.top() + 5; y < sheet.bottom() - 2; y += 3.5)
        p.drawLine(QPointF(sheet.left() + 3, y), QPointF(sheet.right() - 3, y));
}

// Two sheets, one over the other: copy the times of another weekday.
QPixmap copyDayPicture()
{
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    drawSheet(p, QRectF(2.5, 2.5, 13, 15));
    drawSheet(p, QRectF(8.5, 6.5, 13, 15));
    return picture;
}

// A clipboard holding a small table: the shown weekday to the clipboard.
QPixmap clipboardPicture()
{
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x7a, 0x55, 0x2e), 1.5));
    p.setBrush(QColor(0xc8, 0x96, 0x5a));
    p.drawRoundedRect(QRectF(3.5, 3.5, 17, 19), 2, 2);
    p.setPen(QPen(QColor(0x45, 0x5a, 0x78), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 7.5, 11, 12));
    p.drawLine(QPointF(6.5, 11.5), QPointF(17.5, 11.5));
    p.drawLine(QPointF(6.5, 15.5), QPointF(17.5, 15.5));
    p.drawLine(QPointF(10.5, 7.5), QPointF(10.5, 19.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x60, 0x60, 0x60));
    p.drawRoundedRect(QRectF(8.5, 1.5, 7, 4), 1, 1);
    return picture;
}

PictureButton *pictureButton(const char *name, const QPixmap &picture, const QString &hint, QWidget *parent)
{
    auto *button = new PictureButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setPixmap(picture);
    button->setAlignment(Qt::AlignCenter);
    button->setToolTip(hint);
    return button;
}

} // namespace

BellEditor::BellEditor(ProgramContext &program, QGroupBox *group, AskQuestion ask)
    : QObject(group)
    , program_(program)
    , ask_(std::move(ask))
    , group_(group)
{
    buildList();
    buildPanel();
    buildGroupLayout();
    layOut(true);
    setEditingAllowed(program_.source.isLocal());

    schemeNameField_->clear();
    editedScheme_ = schemeFilledWith(blankItem());
    const int today = program_.clock->now().date().dayOfWeek();
    setShownDay(today);
    dayButtons_[size_t(today)]->setChecked(true);
    todayLabel_->setText(QStringLiteral("сегодня ") + weekdayName(today));
    // Made after the list was loaded: it shows the scheme the clock is on.
    showLoadedList(program_.bellClock->currentScheme() - 1);
    renumberLessons();
}

void BellEditor::buildList()
{
    schemeList_ = new QListWidget(group_);
    schemeList_->setObjectName(QStringLiteral("schemeList"));
    schemeList_->setAccessibleName(QStringLiteral("Расписания звонков"));
    connect(schemeList_, &QListWidget::itemClicked, this, &BellEditor::chooseSelectedScheme);
    connect(schemeList_, &QListWidget::currentRowChanged, this, &BellEditor::userChangedRow);
    connect(&program_.schemes, &SchemeListModel::changed, this, &BellEditor::showSchemes);
    connect(&program_.schemeLoader, &SchemeListLoader::reloadStarted, this, &BellEditor::dropEditedScheme);
    connect(&program_.schemeLoader, &SchemeListLoader::reloaded, this, &BellEditor::showLoadedList);
    showSchemes();

    schemeMenu_ = new QMenu(schemeList_);
    schemeMenu_->setObjectName(QStringLiteral("schemeMenu"));
    moveUpEntry_ = schemeMenu_->addAction(QStringLiteral("↑ выше"));
    moveUpEntry_->setObjectName(QStringLiteral("moveUpEntry"));
    moveUpEntry_->setData(kMoveUp);
    moveDownEntry_ = schemeMenu_->addAction(QStringLiteral("↓ ниже"));
    moveDownEntry_->setObjectName(QStringLiteral("moveDownEntry"));
    moveDownEntry_->setData(kMoveDown);
    deleteEntry_ = schemeMenu_->addAction(QStringLiteral("Удалить"));
    deleteEntry_->setObjectName(QStringLiteral("deleteEntry"));
    for (QAction *move : {moveUpEntry_, moveDownEntry_})
        connect(move, &QAction::triggered, this, [this, move] { moveSelectedScheme(move); });
    connect(deleteEntry_, &QAction::triggered, this, &BellEditor::deleteSelectedScheme);
    connect(schemeList_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        schemeMenu_->popup(schemeList_->viewport()->mapToGlobal(pos));
    });

    schemeNameField_ = new QLineEdit(group_);
    schemeNameField_->setObjectName(QStringLiteral("schemeNameField"));
    schemeNameField_->setPlaceholderText(QStringLiteral("Название нового расписания"));
    connect(schemeNameField_, &QLineEdit::returnPressed, this, &BellEditor::addTypedScheme);
    addSchemeButton_ = pictureButton("addSchemeButton", addPicture(), QStringLiteral("Добавить"), group_);
    connect(addSchemeButton_, &PictureButton::clicked, this, &BellEditor::addTypedScheme);
}

void BellEditor::buildPanel()
{
    timePanel_ = new QGroupBox(group_);
    timePanel_->setObjectName(QStringLiteral("timePanel"));
    timePanel_->setEnabled(false);
    // The panel's frame is drawn around its whole area: its grid starts at its edge, not
    // under the room a group box keeps for a title it does not have.
    timePanel_->setAttribute(Qt::WA_LayoutOnEntireRect);
    auto *panel = new QVBoxLayout(timePanel_);
    panel->setContentsMargins(1, 1, 1, 4);
    panel->setSpacing(0);
    buildHeader();
    panel->addWidget(headerStrip_);
    panel->addSpacing(kHeaderToGrid);

    timeGrid_ = new QGridLayout;
    timeGrid_->setContentsMargins(kGridLeft, 0, 0, 0);
    timeGrid_->setHorizontalSpacing(kColumnGap);
    timeGrid_->setVerticalSpacing(kRowGap);
    panel->addLayout(timeGrid_);
    panel->addStretch(1);
    buildGrid();
    buildWeekdays();
}

void BellEditor::buildHeader()
{
    headerStrip_ = new QFrame(timePanel_);
    headerStrip_->setObjectName(QStringLiteral("headerStrip"));
    fillWith(headerStrip_, QColor(0xee, 0xf2, 0xf7));
    auto *strip = new QVBoxLayout(headerStrip_);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);

    // The captions stand over the columns of the grid below: the same left edge, gaps and
    // column widths (made equal in layOut).
    headerGrid_ = new QGridLayout;
    headerGrid_->setContentsMargins(kGridLeft, 4, 0, 0);
    headerGrid_->setHorizontalSpacing(kColumnGap);
    headerGrid_->setVerticalSpacing(1);
    strip->addLayout(headerGrid_);
    auto *bottomLine = new QWidget(headerStrip_);
    bottomLine->setObjectName(QStringLiteral("headerLine"));
    fillWith(bottomLine, QColor(0xc5, 0xcd, 0xd8));
    bottomLine->setFixedHeight(1);
    strip->addWidget(bottomLine);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(3, 0, 0, 0);
    titleRow->setSpacing(0);
    clipboardButton_ = pictureButton("clipboardButton", clipboardPicture(), QStringLiteral("Копировать в буфер обмена"), headerStrip_);
    connect(clipboardButton_, &PictureButton::clicked, this, &BellEditor::copyDayToClipboard);
    todayLabel_ = new QLabel(headerStrip_);
    todayLabel_->setObjectName(QStringLiteral("todayLabel"));
    QFont bold;
    bold.setBold(true); // bold in the window's own font, whatever its size
    todayLabel_->setFont(bold);
    titleRow->addWidget(clipboardButton_);
    titleRow->addWidget(todayLabel_, 1);
    headerGrid_->addLayout(titleRow, 0, 0, 1, kItemsPerDay + 2);

    const struct {
        const char *caption;
        int first;
    } pairs[] = {{"Начало", StartHour}, {"Окончание", EndHour}};
    const auto caption = [this](const QString &text, int row, int column, int rowSpan, int columnSpan) {
        QLabel *label = headerLabel(text, headerStrip_);
        headerGrid_->addWidget(label, row, column, rowSpan, columnSpan);
        columnCaptions_.append(label);
    };
    for (const auto &pair : pairs) {
        caption(QString::fromUtf8(pair.caption), 1, pair.first, 1, 2);
        caption(QStringLiteral("час."), 2, pair.first, 1, 1);
        caption(QStringLiteral("мин."), 2, pair.first + 1, 1, 1);
    }
    caption(QStringLiteral("Длит."), 1, Length, 2, 1);
    // The last caption is longer than a box is wide: it may reach out to the right.
    QLabel *breakCaption = headerLabel(QStringLiteral("Перемена"), headerStrip_);
    breakCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    headerGrid_->addWidget(breakCaption, 1, Break, 2, 2);
    headerGrid_->setColumnStretch(kItemsPerDay + 1, 1);
}

void BellEditor::buildGrid()
{
    for (int i = 1; i <= kLessons; ++i) {
        for (int j = 1; j <= kItemsPerDay; ++j) {
            auto *box = new QComboBox(timePanel_);
            box->setObjectName(timeBoxName(i, j));
            box->addItems(columnItems(j));
            box->setEnabled(j != EndHour && j != EndMinute);
            box->setCurrentIndex(0);
            connect(box, &QComboBox::currentIndexChanged, this, &BellEditor::recalculateAfterEdit);
            timeBoxes_[size_t(i)][size_t(j)] = box;
            timeGrid_->addWidget(box, i, j);
        }
        auto *number = new QLabel(QString::number(i), timePanel_);
        number->setObjectName(QStringLiteral("lesson%1Number").arg(i));
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lessonNumbers_[size_t(i)] = number;
        timeGrid_->addWidget(number, i, 0);
    }
    timeGrid_->setColumnStretch(kItemsPerDay + 1, 1);
    renumberLessons();
}

void BellEditor::buildWeekdays()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    auto *days = new QHBoxLayout;
    days->setSpacing(kDayButtonStep - kDayButtonWidth);
    row->addLayout(days);
    for (int day = 1; day <= kWeekdays; ++day) {
        auto *button = new QRadioButton(timePanel_);
        button->setObjectName(QStringLiteral("day%1Button").arg(day));
        button->setAccessibleName(weekdayName(day));
        button->setMinimumWidth(kDayButtonWidth);
        connect(button, &QRadioButton::clicked, this, [this, day] { switchToDay(day); });
        dayButtons_[size_t(day)] = button;

        auto *caption = new QLabel(weekdayButtonCaption(day), timePanel_);
        caption->setObjectName(QStringLiteral("day%1Caption").arg(day));
        caption->setAlignment(Qt::AlignCenter);
        dayCaptions_[size_t(day)] = caption;

        auto *dayColumn = new QVBoxLayout;
        dayColumn->setSpacing(0);
        dayColumn->addWidget(button, 0, Qt::AlignHCenter);
        dayColumn->addWidget(caption);
        days->addLayout(dayColumn);
    }
    buildCopyMenu();
    row->addSpacing(14);
    row->addWidget(copyDayButton_, 0, Qt::AlignTop);
    saveGap_ = new QSpacerItem(16, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addItem(saveGap_);
    saveButton_ = new QPushButton(QStringLiteral("Сохранить"), timePanel_);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setMinimumWidth(110);
    connect(saveButton_, &QPushButton::clicked, this, &BellEditor::saveSelectedScheme);
    row->addWidget(saveButton_, 0, Qt::AlignTop);
    row->addStretch(1);
    daysRow_ = row;
    timeGrid_->addLayout(row, kLessons + 1, 1, 1, kItemsPerDay + 1);
}

void BellEditor::buildCopyMenu()
{
    copyDayButton_ = pictureButton("copyDayButton", copyDayPicture(), QStringLiteral("Копировать расписание за ..."), timePanel_);
    // Hidden in server mode, it keeps its place: the save button stays where it was.
    QSizePolicy keepsPlace = copyDayButton_->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    copyDayButton_->setSizePolicy(keepsPlace);
    connect(copyDayButton_, &PictureButton::clicked, this, &BellEditor::openCopyDayMenu);

    copyDayMenu_ = new QMenu(copyDayButton_);
    copyDayMenu_->setObjectName(QStringLiteral("copyDayMenu"));
    for (const DayCopyEntry &entry : dayCopyEntries()) {
        QAction *item = copyDayMenu_->addAction(entry.text);
        item->setObjectName(QStringLiteral("copyFromDay%1").arg(entry.fromDay));
        item->setData(entry.fromDay);
        connect(item, &QAction::triggered, this, [this, item] { copyDayFrom(item); });
    }
}

// The group: the list with the name field under it at the left, the time panel at the right.
void BellEditor::buildGroupLayout()
{
    auto *columns = new QHBoxLayout(group_);
    // Inside the group's frame and under its title.
    columns->setContentsMargins(7, 6, 7, 7);
    columns->setSpacing(10);
    listColumn_ = new QVBoxLayout;
    listColumn_->setSpacing(8);
    listColumn_->addWidget(schemeList_, 1);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(schemeNameField_, 1);
    nameRow->addWidget(addSchemeButton_);
    listColumn_->addLayout(nameRow);
    columns->addLayout(listColumn_);
    columns->addWidget(timePanel_, 1);
}

void BellEditor::placeUnderList(QWidget *control)
{
    listColumn_->addWidget(control);
}

// The full settings window gives the list a name field under it (and the window's own
// "Проигрывать схемы по порядку" below that); the reduced one shows only a narrower list and
// the grid, side by side, both reaching down to the group's bottom.
void BellEditor::layOut(bool full)
{
    schemeList_->setFixedWidth(full ? kFullListWidth : kShortListWidth);
    // The captions' columns and the boxes' columns under them are equally wide, so that each
    // caption stands over its column at any font.
    int lessonColumn = kLessonColumn;
    for (const QLabel *number : lessonNumbers_)
        if (number)
            lessonColumn = std::max(lessonColumn, number->sizeHint().width());
    const int boxColumn = boxColumnWidth();
    for (QGridLayout *grid : {headerGrid_, timeGrid_}) {
        grid->setColumnMinimumWidth(0, lessonColumn);
        for (int j = 1; j <= kItemsPerDay; ++j)
            grid->setColumnMinimumWidth(j, boxColumn);
    }
    // The save button's gap goes with it when the bell schedules are shown alone.
    saveGap_->changeSize(full ? 16 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    daysRow_->invalidate();
    // The weekday buttons stand as far below the last lesson's number as designed.
    const int rowHeight = timeBoxes_[size_t(kLessons)][1]->sizeHint().height();
    daysRow_->setContentsMargins(0, std::max(0, kDaysBelowLastNumber - rowHeight - kRowGap), 0, 0);
    // With the controls of the form shown: the panel, and so the group, at least as large as designed for the form (the group then
    // 930 x 432 or 630 x 470), larger where the content needs it.
    const QSize designed = full ? kFullPanelSize : kShortPanelSize;
    timePanel_->setMinimumSize(designed.expandedTo(timePanel_->layout()->totalMinimumSize()));
}

// As wide as the widest box and as each caption over one or two columns needs (the last
// caption may reach out to the right), at least as designed.
int BellEditor::boxColumnWidth() const
{
    int width = kBoxWidth;
    for (int i = 1; i <= kLessons; ++i)
        for (int j = 1; j <= kItemsPerDay; ++j)
            width = std::max(width, timeBoxes_[size_t(i)][size_t(j)]->sizeHint().width());
    for (const QLabel *caption : columnCaptions_) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 1;
        headerGrid_->getItemPosition(headerGrid_->indexOf(caption), &row, &column, &rowSpan, &columnSpan);
        const int spanned = caption->sizeHint().width() - (columnSpan - 1) * kColumnGap;
        width = std::max(width, (spanned + columnSpan - 1) / columnSpan);
    }
    return width;
}

QString BellEditor::schemeFolder() const
{
    return program_.path(program_.source.folder());
}

QStringList BellEditor::schemeNames() const
{
    return program_.schemes.names();
}

int BellEditor::selectedRow() const
{
    const int row = schemeList_->currentRow();
    return row >= 0 && schemeList_->item(row)->isSelected() ? row : -1;
}

void BellEditor::selectRow(int row)
{
    selecting_ = true;
    schemeList_->setCurrentRow(row);
    selecting_ = false;
}

void BellEditor::setNames(const QStringList &names)
{
    program_.schemes.setNames(names);
}

// The list box shows the program's scheme list; the editor changes the list there.
void BellEditor::showSchemes()
{
    selecting_ = true;
    schemeList_->clear();
    schemeList_->addItems(program_.schemes.names());
    selecting_ = false;
}

// A selection the user moved with the keys takes its scheme into the grid as a click does, so
// the grid always shows the selected scheme and a save never writes one scheme's times into
// another's file.
void BellEditor::userChangedRow(int row)
{
    if (!selecting_ && row >= 0)
        chooseSelectedScheme();
}

void BellEditor::dropEditedScheme()
{
    editedScheme_ = schemeFilledWith(QString());
    editedName_.clear();
}

void BellEditor::showLoadedList(int position)
{
    if (position < 0 || position >= schemeList_->count()) {
        timePanel_->setEnabled(false);
        resetGrid();
        return;
    }
    selectRow(position);
    loadEditedScheme(schemeList_->item(position)->text());
    showSelectedScheme();
    timePanel_->setEnabled(true);
}

void BellEditor::restartClockOn(const QString &name)
{
    program_.bellClock->restartOn(name);
}

bool BellEditor::saveSchemeList()
{
    const SchemeList list = withDefaultTexts(program_.schemes.list());
    program_.schemes.setClosingTexts(list);
    QString error;
    if (writeSchemeListFile(schemeFolder(), list, program_.config.codepage, &error))
        return true;
    ErrorReport::show(error);
    return false;
}

bool BellEditor::createSchemeFile(const QString &name)
{
    QString error;
    if (writeEmptySchemeFile(schemeFolder(), name, program_.config.codepage, &error))
        return true;
    ErrorReport::show(error);
    return false;
}

void BellEditor::loadEditedScheme(const QString &name)
{
    // A scheme without a readable file is shown empty: its grid must not keep the times of the
    // scheme before it, which a save would write under this name.
    QString error;
    const QString path = schemeFilePath(schemeFolder(), name);
    editedName_ = name;
    const std::optional<SchemeFields> scheme = readSchemeFile(schemeFolder(), name, program_.config.codepage, &error);
    schemeFromFile_ = scheme.has_value();
    schemeAsRead_ = scheme.value_or(schemeFilledWith(QStringLiteral(" ")));
    editedScheme_ = schemeAsRead_;
    if (scheme) {
        program_.fileProblems.forget(path);
        return;
    }
    if (!error.isEmpty())
        program_.fileProblems.show(path, error);
}

void BellEditor::showSelectedScheme()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (const std::optional<MoveEntries> entries = moveEntriesFor(schemeList_->count(), row)) {
        moveUpEntry_->setEnabled(entries->up);
        moveDownEntry_->setEnabled(entries->down);
    }
    dayButtons_[size_t(shownDay_)]->setChecked(true);
    loadEditedScheme(schemeList_->item(row)->text());
    showStoredDay(shownDay_);
}

void BellEditor::chooseSelectedScheme()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (schemeList_->item(row)->text() == editedName_ && hasUnsavedEdits())
        return;
    offerToSaveEdits([this] { showSelectedScheme(); });
}

void BellEditor::addTypedScheme()
{
    const QString name = schemeNameField_->text();
    const AddOutcome outcome = addScheme(schemeNames(), name, program_.config.codepage);
    if (outcome.result == AddOutcome::Ignored)
        return;
    if (outcome.result == AddOutcome::Refused) {
        program_.showMessage(outcome.message);
        return;
    }
    offerToSaveEdits([this, name] {
        // The list as it is after the question: another scheme of this name may have come.
        const AddOutcome added = addScheme(schemeNames(), name, program_.config.codepage);
        if (added.result != AddOutcome::Ignored && added.result != AddOutcome::Refused)
            addSchemeNamed(name, added.selected);
    });
}

void BellEditor::addSchemeNamed(const QString &name, int selected)
{
    setNames(schemeNames() << name);
    selectRow(selected);
    if (!saveSchemeList() || !createSchemeFile(name))
        return;
    showSelectedScheme();
    schemeNameField_->clear();
    schemeNameField_->setFocus();
    timePanel_->setEnabled(true);
    enableEditableBoxes();
}

void BellEditor::deleteSelectedScheme()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = schemeList_->item(row)->text();
    ask_(deleteQuestion(name), [this, row, name](bool yes) {
        if (yes)
            deleteSchemeAt(row, name);
    });
}

void BellEditor::deleteSchemeAt(int row, const QString &name)
{
    // The list cannot change while the question waits; should it have, nothing is deleted.
    if (selectedRow() != row || schemeList_->item(row)->text() != name)
        return;
    const std::optional<DeleteOutcome> outcome = deleteScheme(schemeNames(), row);

    program_.clockStatus.stop();
    if (outcome->wasOnlyScheme) {
        timePanel_->setEnabled(false);
        resetGrid();
        program_.clockStatus.setArrowsShown(false);
        program_.clockStatus.setTextShown(false);
    }
    removeSchemeFile(schemeFolder(), name);
    setNames(outcome->names);
    editedScheme_ = schemeFilledWith(QString());
    editedName_.clear();
    resetGrid();
    if (!saveSchemeList() || outcome->names.isEmpty())
        return;
    selectRow(outcome->selected);
    program_.bellClock->setCurrentScheme(*outcome->currentScheme);
    const QString first = schemeList_->item(outcome->selected)->text();
    loadEditedScheme(first);
    showSelectedScheme();
    restartClockOn(first);
}

void BellEditor::moveSelectedScheme(const QAction *entry)
{
    const int row = selectedRow();
    const std::optional<MoveOutcome> outcome = moveScheme(schemeNames(), row, entry->data().toInt());
    if (!outcome)
        return;
    offerToSaveEdits([this, row, names = schemeNames(), outcome = *outcome] {
        // Moved as asked only when the list is still the one the move was made for.
        if (schemeNames() != names || selectedRow() != row)
            return;
        setNames(outcome.names);
        selectRow(outcome.selected);
        if (!saveSchemeList())
            return;
        showSelectedScheme();
        enableEditableBoxes();
    });
}

TimeGrid BellEditor::currentGrid() const
{
    TimeGrid shown;
    for (int i = 1; i <= kLessons; ++i)
        for (int j = 1; j <= kItemsPerDay; ++j)
            shown(i, j) = timeBoxes_[size_t(i)][size_t(j)]->currentText();
    return shown;
}

void BellEditor::setShownDay(int day)
{
    shownDay_ = day >= 1 && day <= kWeekdays ? day : 1;
}

void BellEditor::showGrid(const TimeGrid &shown)
{
    // The program sets the boxes here, not the user: no recalculation follows.
    for (int i = 1; i <= kLessons; ++i)
        for (int j = 1; j <= kItemsPerDay; ++j) {
            QComboBox *box = timeBoxes_[size_t(i)][size_t(j)];
            const QSignalBlocker quiet(box);
            box->setCurrentIndex(std::max(0, int(box->findText(shown(i, j)))));
        }
    lastShown_ = currentGrid();
}

void BellEditor::resetGrid()
{
    showGrid(TimeGrid());
}

// A choice that would take a lesson past midnight is refused: the grid goes back to what it
// showed before, and the message says why.
void BellEditor::recalculateAfterEdit()
{
    const TimeGrid next = recalcGrid(currentGrid());
    if (next.pastMidnight) {
        showGrid(lastShown_);
        program_.showMessage(kPastMidnightMessage);
        return;
    }
    showGrid(next);
}

// As stored, without a recalculation; a field that is no item of its box (the empty field among
// them) shows a blank box.
void BellEditor::showStoredDay(int day)
{
    showGrid(loadDay(TimeGrid(), editedScheme_, day));
    dayAsShown_ = currentGrid();
}

// Edits of the shown weekday are offered for saving; unsaved, they stay in the working copy.
void BellEditor::switchToDay(int day)
{
    if (!shownDayEdited()) {
        keepEditsAndShowDay(day);
        return;
    }
    ask_(unsavedEditsQuestion(editedName_), [this, day](bool yes) {
        if (!yes) {
            keepEditsAndShowDay(day);
            return;
        }
        writeEditedScheme([this, day](bool written) {
            if (!written) {
                keepEditsAndShowDay(day);
                return;
            }
            loadEditedScheme(editedName_);
            restartClockOnItsScheme();
            setShownDay(day);
            showStoredDay(day);
        });
    });
}

void BellEditor::keepEditsAndShowDay(int day)
{
    editedScheme_ = workingScheme();
    setShownDay(day);
    showStoredDay(day);
}

SchemeFields BellEditor::workingScheme() const
{
    const SchemeFields &edited = editedScheme_;
    return shownDayEdited() ? storeDay(edited, currentGrid(), shownDay_) : edited;
}

bool BellEditor::shownDayEdited() const
{
    return currentGrid() != dayAsShown_;
}

bool BellEditor::hasUnsavedEdits() const
{
    return !editedName_.isEmpty() && (shownDayEdited() || editedScheme_.field != schemeAsRead_.field);
}

void BellEditor::offerToSaveEdits(const std::function<void()> &then)
{
    if (!hasUnsavedEdits()) {
        then();
        return;
    }
    ask_(unsavedEditsQuestion(editedName_), [this, then](bool yes) {
        if (!yes) {
            editedScheme_ = schemeAsRead_;
            showStoredDay(shownDay_);
            then();
            return;
        }
        writeEditedScheme([this, then](bool written) {
            if (written)
                restartClockOnItsScheme();
            else // not written: the edits stay in the working copy
                editedScheme_ = workingScheme();
            then();
        });
    });
}

void BellEditor::writeEditedScheme(const std::function<void(bool written)> &done)
{
    if (editedName_.isEmpty()) {
        done(false);
        return;
    }
    const SchemeFields working = workingScheme();
    if (schemeFromFile_ && working.field == schemeAsRead_.field) {
        done(true);
        return;
    }
    if (schemeAsRead_.lessonsPastTen.isEmpty()) {
        done(writeWorkingScheme(working));
        return;
    }
    ask_(lessonsPastTenQuestion(editedName_, schemeAsRead_.lessonsPastTen),
         [this, working, done](bool yes) { done(yes && writeWorkingScheme(working)); });
}

bool BellEditor::writeWorkingScheme(const SchemeFields &working)
{
    editedScheme_ = normalizedForSave(working, schemeAsRead_);
    QString error;
    if (!writeSchemeFile(schemeFolder(), editedName_, editedScheme_, program_.config.codepage, &error)) {
        editedScheme_ = working;
        ErrorReport::show(error);
        return false;
    }
    return true;
}

void BellEditor::restartClockOnItsScheme()
{
    if (schemeList_->count() == 0)
        return;
    // The clock goes on with its scheme, now with the saved times if it is this one.
    BellClock &clock = *program_.bellClock;
    if (clock.currentScheme() < 1 || clock.currentScheme() > schemeList_->count())
        clock.setCurrentScheme(1);
    restartClockOn(schemeList_->item(clock.currentScheme() - 1)->text());
}

void BellEditor::openCopyDayMenu()
{
    copyDayMenu_->popup(copyDayButton_->mapToGlobal(QPoint(10, -140)));
}

void BellEditor::copyDayFrom(const QAction *entry)
{
    const int from = entry->data().toInt();
    if (from < 1 || from > kWeekdays)
        return;
    int shown = shownDay_;
    for (int day = 1; day <= kWeekdays; ++day)
        if (dayButtons_[size_t(day)]->isChecked())
            shown = day;
    // The copied boxes are taken as a user's edits, each change recalculated.
    const DayCopy copy = copyDay(editedScheme_, currentGrid(), from, shown);
    editedScheme_ = copy.scheme;
    showGrid(copy.grid);
}

void BellEditor::saveSelectedScheme()
{
    const int row = selectedRow();
    if (row < 0) {
        program_.showMessage(QStringLiteral("Данные сохранены"));
        return;
    }
    writeEditedScheme([this, row](bool written) {
        if (!written)
            return;
        selectRow(row);
        showSelectedScheme();
        restartClockOnItsScheme();
        program_.showMessage(QStringLiteral("Данные сохранены"));
    });
}

void BellEditor::copyDayToClipboard()
{
    const TimeGrid grid = currentGrid();
    const bool lessonZero = program_.bellClock->lessonZero();
    QString error;
    if (!copyHtmlToClipboard(bellDayTable(grid, lessonZero), bellDayText(grid, lessonZero), &error))
        ErrorReport::show(error);
}

void BellEditor::enableEditableBoxes()
{
    const bool localSource = program_.source.isLocal();
    const int count = schemeList_->count();
    for (int i = 1; i <= kLessons; ++i)
        for (int j = 1; j <= kItemsPerDay; ++j)
            timeBoxes_[size_t(i)][size_t(j)]->setEnabled(isBoxEnabled(i, j, localSource, count));
}

void BellEditor::renumberLessons()
{
    for (int i = 1; i <= kLessons; ++i) {
        const QString number = lessonLabelText(i, program_.bellClock->lessonZero());
        lessonNumbers_[size_t(i)]->setText(number);
        for (int j = 1; j <= kItemsPerDay; ++j)
            timeBoxes_[size_t(i)][size_t(j)]->setAccessibleName(timeBoxAccessibleName(number, j));
    }
}

void BellEditor::showView(bool full, const QDate &today)
{
    full_ = full;
    enableEditableBoxes();
    for (QWidget *editing : {static_cast<QWidget *>(saveButton_), static_cast<QWidget *>(schemeNameField_),
                             static_cast<QWidget *>(addSchemeButton_)})
        editing->setVisible(full);
    copyDayButton_->setVisible(full && program_.source.isLocal());
    layOut(full);

    // The clock's scheme and day, whatever moved it there since (the arrows, the calendar, the
    // next scheme in turn). Shown as stored, like a weekday chosen with its button:
    // recalculating here would add times to a day the file does not hold (a break after the
    // last lesson gives the next lesson a start) and a later save would then drop that break.
    setShownDay(program_.bellClock->schoolDay().weekday(today));
    const int clockRow = program_.bellClock->currentScheme() - 1;
    if (clockRow >= 0 && clockRow < schemeList_->count())
        selectRow(clockRow);
    dayButtons_[size_t(shownDay_)]->setChecked(true);
    if (selectedRow() >= 0)
        showSelectedScheme();
    else
        showStoredDay(shownDay_);
    todayLabel_->setText(QStringLiteral("сегодня ") + weekdayName(today.dayOfWeek()));
}

void BellEditor::setEditingAllowed(bool allowed)
{
    for (QWidget *editing : {static_cast<QWidget *>(schemeNameField_), static_cast<QWidget *>(copyDayButton_),
                             static_cast<QWidget *>(addSchemeButton_), static_cast<QWidget *>(saveButton_)})
        editing->setEnabled(allowed);
    schemeList_->setContextMenuPolicy(allowed ? Qt::CustomContextMenu : Qt::NoContextMenu);
    // The copy button belongs to the full window only.
    copyDayButton_->setVisible(allowed && full_);
}

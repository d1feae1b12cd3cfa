#include "editor/bell_editor.h"

#include "editor/bell_day_table.h"
#include "editor/day_edit.h"
#include "model/program_context.h"
#include "platform/clipboard.h"
#include "platform/error_report.h"
#include "platform/picture_button.h"
#include "schemes/scheme_file.h"
#include "schemes/scheme_list.h"

#include <QPainter>

#include <algorithm>

namespace {

// The grid's geometry inside the editor panel.
constexpr int kBoxWidth = 50;
constexpr int kBoxHeight = 22;
constexpr int kRowGap = 5;
constexpr int kHeaderHeight = 57;      // the header strip Rectangle16
constexpr int kDayButtonStep = 50;
constexpr int kPanelHeight = 397;
constexpr int kIconSize = 24;

int columnX(int j)
{
    return (kBoxWidth + 10) * j - 30;
}

int rowY(int i)
{
    return kHeaderHeight + 20 + (i - 1) * (kBoxHeight + kRowGap);
}

int lessonLabelY(int i)
{
    return rowY(i) + 5;
}

int dayButtonY()
{
    return lessonLabelY(kLessons) + 30;
}

QLabel *headerLabel(const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("header ") + text);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(geometry);
    return label;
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
    , sGroupBox5(group)
    , program_(program)
    , ask_(std::move(ask))
{
    buildList();
    buildPanel();
    layOut(true);
    setEditingAllowed(true);

    AppState &s = program_.state;
    sEdit6->clear();
    s.schemeToReselect.clear();
    s.shema = schemeFilledWith(blankItem());
    const int today = program_.clock->now().date().dayOfWeek();
    setShownDay(today);
    denradbut[size_t(today)]->setChecked(true);
    sLabelFX1->setText(QStringLiteral("сегодня ") + weekdayName(today));
}

void BellEditor::buildList()
{
    sListView2 = new QListWidget(sGroupBox5);
    sListView2->setObjectName(QStringLiteral("sListView2"));
    connect(sListView2, &QListWidget::itemClicked, this, &BellEditor::sListView2Click);
    connect(sListView2, &QListWidget::currentRowChanged, this, &BellEditor::userChangedRow);
    connect(&program_.schemes, &SchemeListModel::changed, this, &BellEditor::showSchemes);
    showSchemes();

    PopupMenu3 = new QMenu(sListView2);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    MenuItem8 = PopupMenu3->addAction(QStringLiteral("↑ выше"));
    MenuItem8->setObjectName(QStringLiteral("MenuItem8"));
    MenuItem8->setData(kMoveUpTag);
    MenuItem9 = PopupMenu3->addAction(QStringLiteral("↓ ниже"));
    MenuItem9->setObjectName(QStringLiteral("MenuItem9"));
    MenuItem9->setData(kMoveDownTag);
    E1 = PopupMenu3->addAction(QStringLiteral("Удалить"));
    E1->setObjectName(QStringLiteral("E1"));
    for (QAction *move : {MenuItem8, MenuItem9})
        connect(move, &QAction::triggered, this, [this, move] { MenuItem8Click(move); });
    connect(E1, &QAction::triggered, this, &BellEditor::E1Click);
    connect(sListView2, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu3->popup(sListView2->viewport()->mapToGlobal(pos));
    });

    sEdit6 = new QLineEdit(sGroupBox5);
    sEdit6->setObjectName(QStringLiteral("sEdit6"));
    sEdit6->setPlaceholderText(QStringLiteral("Название нового расписания"));
    connect(sEdit6, &QLineEdit::returnPressed, this, &BellEditor::Image4Click);
    Image4 = pictureButton("Image4", addPicture(), QStringLiteral("Добавить"), sGroupBox5);
    connect(Image4, &PictureButton::clicked, this, &BellEditor::Image4Click);
}

void BellEditor::buildPanel()
{
    sGroupBox6 = new QGroupBox(sGroupBox5);
    sGroupBox6->setObjectName(QStringLiteral("sGroupBox6"));
    sGroupBox6->setEnabled(false);
    buildHeader();
    buildGrid();
    buildWeekdays();
    buildCopyMenu();

    Rectangle9 = new QPushButton(QStringLiteral("Сохранить"), sGroupBox6);
    Rectangle9->setObjectName(QStringLiteral("Rectangle9"));
    Rectangle9->setGeometry(columnX(kItemsPerDay) + kBoxWidth + 24, dayButtonY(), 110, 28);
    connect(Rectangle9, &QPushButton::clicked, this, &BellEditor::Rectangle9Click);
}

void BellEditor::buildHeader()
{
    Rectangle16 = new QFrame(sGroupBox6);
    Rectangle16->setObjectName(QStringLiteral("Rectangle16"));
    Rectangle16->setStyleSheet(QStringLiteral(
        "#Rectangle16 { background: #eef2f7; border: none; border-bottom: 1px solid #c5cdd8; }"));
    Rectangle16->setGeometry(1, 1, 0, kHeaderHeight);

    Image9 = pictureButton("Image9", clipboardPicture(), QStringLiteral("Копировать в буфер обмена"), Rectangle16);
    Image9->setGeometry(5, 4, kIconSize, kIconSize);
    connect(Image9, &PictureButton::clicked, this, &BellEditor::Image9Click);

    sLabelFX1 = new QLabel(Rectangle16);
    sLabelFX1->setObjectName(QStringLiteral("sLabelFX1"));
    QFont bold = sLabelFX1->font();
    bold.setBold(true);
    sLabelFX1->setFont(bold);
    sLabelFX1->setGeometry(columnX(1) - 1, 4, columnX(kItemsPerDay) + kBoxWidth - columnX(1), kIconSize);

    // Captions over the columns, in the strip's coordinates.
    const int dx = -1;
    const int pairWidth = columnX(2) + kBoxWidth - columnX(1);
    const struct {
        const char *caption;
        int first;
    } pairs[] = {{"Начало", StartHour}, {"Окончание", EndHour}};
    for (const auto &pair : pairs) {
        headerLabel(QString::fromUtf8(pair.caption), Rectangle16, {columnX(pair.first) + dx, 29, pairWidth, 14});
        headerLabel(QStringLiteral("час."), Rectangle16, {columnX(pair.first) + dx, 43, kBoxWidth, 14});
        headerLabel(QStringLiteral("мин."), Rectangle16, {columnX(pair.first + 1) + dx, 43, kBoxWidth, 14});
    }
    headerLabel(QStringLiteral("Длит."), Rectangle16, {columnX(Length) - 5 + dx, 29, kBoxWidth + 10, 28});
    headerLabel(QStringLiteral("Перемена"), Rectangle16, {columnX(Break) - 5 + dx, 29, kBoxWidth + 10, 28});
}

void BellEditor::buildGrid()
{
    AppState &s = program_.state;
    for (int i = 1; i <= kLessons; ++i) {
        for (int j = 1; j <= kItemsPerDay; ++j) {
            auto *box = new QComboBox(sGroupBox6);
            box->setObjectName(QStringLiteral("comb_%1_%2").arg(i).arg(j));
            box->setGeometry(columnX(j), rowY(i), kBoxWidth, kBoxHeight);
            box->addItems(columnItems(j));
            box->setEnabled(j != EndHour && j != EndMinute);
            connect(box, &QComboBox::currentIndexChanged, this, &BellEditor::sCombChange);
            s.combo_vibor = 0;
            box->setCurrentIndex(0);
            s.combo_vibor = 1;
            comb[size_t(i)][size_t(j)] = box;
        }
        auto *number = new QLabel(QString::number(i), sGroupBox6);
        number->setObjectName(QStringLiteral("labnom_%1").arg(i));
        number->setAlignment(Qt::AlignCenter);
        number->setGeometry(8, lessonLabelY(i), 20, 14);
        labnom[size_t(i)] = number;
    }
}

void BellEditor::buildWeekdays()
{
    int x = columnX(1);
    for (int d = 1; d <= kWeekdays; ++d, x += kDayButtonStep) {
        auto *button = new QRadioButton(sGroupBox6);
        button->setObjectName(QStringLiteral("denradbut_%1").arg(d));
        button->setGeometry(x, dayButtonY(), 20, 17);
        connect(button, &QRadioButton::clicked, this, [this, d] { DenClick(d); });
        denradbut[size_t(d)] = button;

        auto *caption = new QLabel(weekdayButtonCaption(d), sGroupBox6);
        caption->setObjectName(QStringLiteral("denradlab_%1").arg(d));
        caption->setGeometry(x - 5, dayButtonY() + 17, 30, 16);
        caption->setAlignment(Qt::AlignCenter);
        denradlab[size_t(d)] = caption;
    }
}

void BellEditor::buildCopyMenu()
{
    Image8 = pictureButton("Image8", copyDayPicture(), QStringLiteral("Копировать расписание за ..."), sGroupBox6);
    const int lastDayX = columnX(1) + (kWeekdays - 1) * kDayButtonStep;
    Image8->setGeometry(lastDayX + 34, dayButtonY() + 2, kIconSize, kIconSize);
    connect(Image8, &PictureButton::clicked, this, &BellEditor::Image8Click);

    PopupMenu4 = new QMenu(Image8);
    PopupMenu4->setObjectName(QStringLiteral("PopupMenu4"));
    for (const DayCopyEntry &entry : dayCopyEntries()) {
        QAction *item = PopupMenu4->addAction(entry.text);
        item->setData(entry.fromDay);
        connect(item, &QAction::triggered, this, [this, item] { MenuItem1Click(item); });
    }
}

// The full settings window gives the list a name field and room below for "Проигрывать
// схемы по порядку" (a control of the settings window at (10, 400)); the reduced one shows
// only the list and the grid, side by side.
void BellEditor::layOut(bool full)
{
    if (full) {
        sGroupBox5->resize(930, 432);
        sListView2->setGeometry(10, 25, 260, 330);
        sEdit6->setGeometry(10, 363, 226, 28);
        Image4->setGeometry(242, 365, kIconSize, kIconSize);
        sGroupBox6->setGeometry(280, 25, 640, kPanelHeight);
    } else {
        // Without the name field the list and the panel reach down to the group's bottom.
        sGroupBox5->resize(630, 470);
        sListView2->setGeometry(10, 25, 200, 435);
        sGroupBox6->setGeometry(220, 25, 400, 435);
    }
    Rectangle16->resize(sGroupBox6->width() - 2, kHeaderHeight);
}

QString BellEditor::schemeFolder() const
{
    return program_.path(program_.state.sourceFolder);
}

QStringList BellEditor::schemeNames() const
{
    return program_.schemes.names();
}

int BellEditor::selectedRow() const
{
    const int row = sListView2->currentRow();
    return row >= 0 && sListView2->item(row)->isSelected() ? row : -1;
}

void BellEditor::selectRow(int row)
{
    selecting_ = true;
    sListView2->setCurrentRow(row);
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
    sListView2->clear();
    sListView2->addItems(program_.schemes.names());
    selecting_ = false;
}

// A selection the user moved with the keys takes its scheme into the grid as a click does, so
// the grid always shows the selected scheme and a save never writes one scheme's times into
// another's file.
void BellEditor::userChangedRow(int row)
{
    if (!selecting_ && row >= 0)
        ListView2Click();
}

int BellEditor::shownSchemeCount() const
{
    return sListView2->count();
}

void BellEditor::clearShownSchemes()
{
    setNames({});
}

void BellEditor::reloadShownSchemes()
{
    LoadSpisok();
}

void BellEditor::LoadSpisok()
{
    AppState &s = program_.state;
    program_.clockStatus.stop();
    if (s.sourceFolder == QLatin1String("local"))
        emit localListLoading();
    setNames({});
    s.shema = schemeFilledWith(QString());

    QString error;
    if (const std::optional<SchemeList> list =
            readSchemeListFile(schemeFolder(), program_.config.codepage, &error)) {
        s.afterLessonsText = list->afterLessonsText;
        s.secondAfterLessonsText = list->secondAfterLessonsText;
        s.beforeLessonsText = list->beforeLessonsText;
        s.secondBeforeLessonsText = list->secondBeforeLessonsText;
        setNames(list->names);
    } else if (!error.isEmpty()) {
        ErrorReport::show(error);
    }
    if (sListView2->count() == 0) {
        showEmptyList();
        return;
    }
    program_.clockStatus.setArrowsShown(true);
    program_.loadCalendar();
    makeCurrent(schemeToSelect(schemeNames(), s.schemeToReselect));
}

void BellEditor::showEmptyList()
{
    program_.clockStatus.stop();
    sGroupBox6->setEnabled(false);
    program_.clockStatus.setArrowsShown(false);
    program_.clockStatus.setText(QStringLiteral("Список звонков пуст"));
    program_.clockStatus.setTextShown(true);
    program_.state.clockTextCurrent = false;
    resetGrid();
}

void BellEditor::makeCurrent(int position)
{
    program_.state.currentScheme = position + 1;
    selectRow(position);
    const QString name = sListView2->item(position)->text();
    loadEditedScheme(name);
    ListView2Click();
    sGroupBox6->setEnabled(true);
    restartClockOn(name);
}

void BellEditor::restartClockOn(const QString &name)
{
    AppState &s = program_.state;
    program_.loadScheme(name);
    s.schemeJustLoaded = 1;
    s.lastState = 0;
    s.schoolDay.reconsider();
    program_.clockStatus.start();
}

bool BellEditor::SaveSpisokLocal()
{
    AppState &s = program_.state;
    const SchemeList list =
        withDefaultTexts(SchemeList{s.afterLessonsText, s.secondAfterLessonsText, s.beforeLessonsText, s.secondBeforeLessonsText, schemeNames()});
    s.afterLessonsText = list.afterLessonsText;
    s.secondAfterLessonsText = list.secondAfterLessonsText;
    s.beforeLessonsText = list.beforeLessonsText;
    s.secondBeforeLessonsText = list.secondBeforeLessonsText;
    QString error;
    if (writeSchemeListFile(schemeFolder(), list, program_.config.codepage, &error))
        return true;
    ErrorReport::show(error);
    return false;
}

bool BellEditor::createSchemeFile(const QString &im)
{
    QString error;
    if (writeEmptySchemeFile(schemeFolder(), im, program_.config.codepage, &error))
        return true;
    ErrorReport::show(error);
    return false;
}

void BellEditor::loadEditedScheme(const QString &im)
{
    // A scheme without a readable file is shown empty: its grid must not keep the times of the
    // scheme before it, which a save would write under this name.
    QString error;
    const QString path = schemeFilePath(schemeFolder(), im);
    if (const std::optional<SchemeFields> shema = readSchemeFile(schemeFolder(), im, program_.config.codepage, &error)) {
        program_.state.shema = *shema;
        program_.fileProblems.forget(path);
        return;
    }
    program_.state.shema = schemeFilledWith(QStringLiteral(" "));
    if (!error.isEmpty())
        program_.fileProblems.show(path, error);
}

void BellEditor::ListView2Click()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (const std::optional<MoveEntries> entries = moveEntriesFor(sListView2->count(), row)) {
        MenuItem8->setEnabled(entries->up);
        MenuItem9->setEnabled(entries->down);
    }
    AppState &s = program_.state;
    s.combo_vibor = 0;
    const int den = shownDay();
    denradbut[size_t(den)]->setChecked(true);
    loadEditedScheme(sListView2->item(row)->text());
    LoadDen(den);
    s.combo_vibor = 1;
}

void BellEditor::sListView2Click()
{
    ListView2Click();
}

void BellEditor::Image4Click()
{
    const QString name = sEdit6->text();
    const AddOutcome outcome = addScheme(schemeNames(), name, program_.config.codepage);
    if (outcome.result == AddOutcome::Ignored)
        return;
    if (outcome.result == AddOutcome::Refused) {
        program_.showMessage(outcome.message);
        return;
    }
    setNames(schemeNames() << name);
    selectRow(outcome.selected);
    if (!SaveSpisokLocal() || !createSchemeFile(name))
        return;
    ListView2Click();
    sEdit6->clear();
    sEdit6->setFocus();
    sGroupBox6->setEnabled(true);
    ComboEnabl();
}

void BellEditor::E1Click()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = sListView2->item(row)->text();
    if (!ask_(deleteQuestion(name)))
        return;
    // The list cannot change while the question waits; should it have, nothing is deleted.
    if (selectedRow() != row || sListView2->item(row)->text() != name)
        return;
    const std::optional<DeleteOutcome> outcome = deleteScheme(schemeNames(), row);

    AppState &s = program_.state;
    program_.clockStatus.stop();
    if (outcome->wasOnlyScheme) {
        sGroupBox6->setEnabled(false);
        resetGrid();
        program_.clockStatus.setArrowsShown(false);
        program_.clockStatus.setTextShown(false);
    }
    removeSchemeFile(schemeFolder(), name);
    setNames(outcome->names);
    s.shema = schemeFilledWith(QString());
    resetGrid();
    if (!SaveSpisokLocal() || outcome->names.isEmpty())
        return;
    selectRow(outcome->selected);
    s.currentScheme = *outcome->currentScheme;
    const QString first = sListView2->item(outcome->selected)->text();
    loadEditedScheme(first);
    ListView2Click();
    restartClockOn(first);
}

void BellEditor::MenuItem8Click(const QAction *entry)
{
    const int row = selectedRow();
    const std::optional<MoveOutcome> outcome = moveScheme(schemeNames(), row, entry->data().toInt());
    if (!outcome)
        return;
    setNames(outcome->names);
    selectRow(outcome->selected);
    if (!SaveSpisokLocal())
        return;
    ListView2Click();
    ComboEnabl();
}

TimeGrid BellEditor::grid() const
{
    TimeGrid shown;
    for (int i = 1; i <= kLessons; ++i)
        for (int j = 1; j <= kItemsPerDay; ++j)
            shown(i, j) = comb[size_t(i)][size_t(j)]->currentText();
    return shown;
}

void BellEditor::setShownDay(int day)
{
    shownDay_ = day >= 1 && day <= kWeekdays ? day : 1;
}

void BellEditor::showGrid(const TimeGrid &shown)
{
    AppState &s = program_.state;
    s.combo_vibor = 0;
    for (int i = 1; i <= kLessons; ++i)
        for (int j = 1; j <= kItemsPerDay; ++j) {
            QComboBox *box = comb[size_t(i)][size_t(j)];
            box->setCurrentIndex(std::max(0, int(box->findText(shown(i, j)))));
        }
    s.combo_vibor = 1;
}

void BellEditor::resetGrid()
{
    showGrid(TimeGrid());
}

void BellEditor::sCombChange()
{
    if (program_.state.combo_vibor != 1)
        return;
    showGrid(recalcGrid(grid()));
}

// Box by box, so that while combo_vibor is 1 every box that changes is recalculated as a
// user's edit would be (the weekday copy relies on it).
void BellEditor::LoadDen(int den)
{
    const SchemeFields &shema = program_.state.shema;
    for (int i = 1; i <= kLessons; ++i)
        for (int k = 1; k <= kItemsPerDay; ++k) {
            QComboBox *box = comb[size_t(i)][size_t(k)];
            const int item = int(box->findText(shema(i, schemeField(den, k))));
            if (item >= 0)
                box->setCurrentIndex(item);
        }
}

void BellEditor::DenClick(int d)
{
    AppState &s = program_.state;
    s.combo_vibor = 0;
    s.shema = storeDay(s.shema, grid(), shownDay());
    setShownDay(d);
    LoadDen(d);
    s.combo_vibor = 1;
}

void BellEditor::Image8Click()
{
    PopupMenu4->popup(Image8->mapToGlobal(QPoint(10, -140)));
}

void BellEditor::MenuItem1Click(const QAction *entry)
{
    const int from = entry->data().toInt();
    if (from < 1 || from > kWeekdays)
        return;
    int den = shownDay();
    for (int d = 1; d <= kWeekdays; ++d)
        if (denradbut[size_t(d)]->isChecked())
            den = d;
    SchemeFields &shema = program_.state.shema;
    for (int i = 1; i <= kLessons; ++i)
        for (int k = 1; k <= kItemsPerDay; ++k)
            shema(i, schemeField(den, k)) = shema(i, schemeField(from, k));
    LoadDen(den);
}

void BellEditor::Rectangle9Click()
{
    const int row = selectedRow();
    if (row >= 0) {
        AppState &s = program_.state;
        s.shema = schemeToSave(s.shema, grid(), shownDay());
        QString error;
        if (!writeSchemeFile(schemeFolder(), sListView2->item(row)->text(), s.shema, program_.config.codepage,
                            &error)) {
            ErrorReport::show(error);
            return;
        }
        s.currentScheme = 1;
        selectRow(row);
        ListView2Click();
        restartClockOn(sListView2->item(0)->text());
    }
    program_.showMessage(QStringLiteral("Данные сохранены"));
}

void BellEditor::Image9Click()
{
    QString error;
    if (!StrToClipboard(bellDayTable(grid()), bellDayText(grid()), &error))
        ErrorReport::show(error);
}

void BellEditor::ComboEnabl()
{
    const bool localSource = program_.state.localSource;
    const int count = sListView2->count();
    for (int i = 1; i <= kLessons; ++i)
        for (int j = 1; j <= kItemsPerDay; ++j)
            comb[size_t(i)][size_t(j)]->setEnabled(isBoxEnabled(i, j, localSource, count));
}

void BellEditor::renumberLessons()
{
    for (int i = 1; i <= kLessons; ++i)
        labnom[size_t(i)]->setText(lessonLabelText(i, program_.state.lessonZero));
}

void BellEditor::showView(bool full, int today)
{
    full_ = full;
    ComboEnabl();
    Image8->hide();
    layOut(full);
    for (QWidget *editing : {static_cast<QWidget *>(Rectangle9), static_cast<QWidget *>(sEdit6),
                             static_cast<QWidget *>(Image4)})
        editing->setVisible(full);
    Image8->setVisible(full && program_.state.localSource);

    // Today's weekday is shown as stored, like a weekday chosen with its button: recalculating
    // here would add times to a day the file does not hold (a break after the last lesson
    // gives the next lesson a start) and a later save would then drop that break.
    const int d = today >= 1 && today <= kWeekdays ? today : 1;
    AppState &s = program_.state;
    s.combo_vibor = 0;
    setShownDay(d);
    denradbut[size_t(d)]->setChecked(true);
    LoadDen(d);
    s.combo_vibor = 1;
    sLabelFX1->setText(QStringLiteral("сегодня ") + weekdayName(d));
}

void BellEditor::setEditingAllowed(bool allowed)
{
    for (QWidget *editing : {static_cast<QWidget *>(sEdit6), static_cast<QWidget *>(Image8),
                             static_cast<QWidget *>(Image4), static_cast<QWidget *>(Rectangle9)})
        editing->setEnabled(allowed);
    sListView2->setContextMenuPolicy(allowed ? Qt::CustomContextMenu : Qt::NoContextMenu);
    // The copy button belongs to the full window only.
    Image8->setVisible(allowed && full_);
}

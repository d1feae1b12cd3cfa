#include "timetable_ui/timetable_window.h"

#include "model/program_context.h"
#include "platform_ui/clipboard.h"
#include "server/server_client.h"
#include "server/server_paths.h"
#include "timetable/free_rooms.h"
#include "timetable/menu_page.h"
#include "timetable_ui/free_rooms_window.h"
#include "timetable_ui/timetable_copy.h"
#include "timetable_ui/timetable_pictures.h"
#include "timetable_ui/menu_page_view.h"
#include "widgets_ui/busy_cursor.h"
#include "widgets_ui/error_report.h"
#include "widgets_ui/picture_button.h"
#include "widgets_ui/window_fit.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb kHeaderFill = 0xFF0061B0;
constexpr QRgb kHeaderStroke = 0xFF9E9E9E;
constexpr QRgb kCellStroke = 0xFF0061B0;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRoomText = 0xFF4B4B4B;
constexpr int kBarHeight = 33;
// How long the date has to stay before its page is loaded: a held key or a turned wheel steps
// through many dates, and typing passes through a few.
constexpr int kDateSettleMs = 400;

Panel *makePanel(QWidget *parent, const char *name)
{
    auto *panel = new Panel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

void paintWhite(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A white plate with a grey border and round corners, its controls in a row with `margins`
// around them and `spacing` between them.
Panel *makePlate(QWidget *parent, const char *name, const QMargins &margins, int spacing = 0)
{
    Panel *plate = makePanel(parent, name);
    // The border is drawn on the plate's outer pixels, and the controls are measured from
    // the plate's edge, as they always were (the padding of -1 gives the border's pixel back).
    plate->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #9E9E9E; border-radius: 5px; padding: -1px; }")
                             .arg(QString::fromLatin1(name)));
    auto *row = new QGridLayout(plate);
    row->setContentsMargins(margins);
    row->setHorizontalSpacing(spacing);
    return plate;
}

// Puts `control` next in its plate's row, at least `designWidth` wide and wider where its text
// needs it.
void addToPlate(Panel *plate, QWidget *control, int designWidth = 0)
{
    auto *row = static_cast<QGridLayout *>(plate->layout());
    const int column = row->count();
    row->addWidget(control, 0, column);
    row->setColumnMinimumWidth(column, designWidth);
}

// A caption at least `designWidth` wide, next in its plate's row.
QLabel *addCaption(Panel *plate, const char *name, const QString &text, int designWidth)
{
    auto *label = new QLabel(text, plate);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    // The text's middle half a pixel below the row's, where the plates always had it.
    label->setContentsMargins(0, 1, 0, 0);
    addToPlate(plate, label, designWidth);
    return label;
}

// A picture that acts as a button, with the tooltip that says what it does, next in its
// plate's row.
PictureButton *addPictureButton(Panel *plate, const char *name, const QPixmap &picture, const QString &tip)
{
    auto *button = new PictureButton(plate);
    button->setObjectName(QString::fromLatin1(name));
    button->setPixmap(picture);
    button->setToolTip(tip);
    addToPlate(plate, button);
    return button;
}

// A soft shadow: `distance` pixels towards `direction` degrees (clockwise from the right).
QGraphicsDropShadowEffect *shadow(QObject *parent, double distance, double direction, double blur, double opacity)
{
    auto *effect = new QGraphicsDropShadowEffect(parent);
    const double radians = direction * M_PI / 180.0;
    effect->setOffset(distance * std::cos(radians), distance * std::sin(radians));
    effect->setBlurRadius(blur);
    effect->setColor(QColor(0, 0, 0, int(std::lround(opacity * 255))));
    return effect;
}

} // namespace

TimetableWindow::TimetableWindow(ProgramContext &program)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , program_(program)
{
    setObjectName(QStringLiteral("timetableWindow"));
    setWindowTitle(QStringLiteral("Расписание Меню Звонки"));
    resize(927, 480);

    // The top bar and the pages on white; where the window is smaller than they need (a large
    // font on a small screen), they scroll. The grid of cells scrolls by itself inside.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("windowScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    background_ = makePanel(scroll, "background");
    paintWhite(background_);
    scroll->setWidget(background_);
    auto *windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    // The loaders size the window; what does not fit scrolls.
    windowLayout->setSizeConstraint(QLayout::SetNoConstraint);
    windowLayout->addWidget(scroll);

    auto *layout = new QVBoxLayout(background_);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(10);
    buildTopBar();
    layout->addWidget(topBar_);
    buildPages();

    animationTimer_ = new QTimer(this);
    animationTimer_->setObjectName(QStringLiteral("animationTimer"));
    animationTimer_->setInterval(40);
    connect(animationTimer_, &QTimer::timeout, this, &TimetableWindow::showNextFrame);
    connect(&program_.settings, &Settings::changed, this, &TimetableWindow::settingChanged);
}

TimetableWindow::~TimetableWindow() = default;

void TimetableWindow::setFreeRoomsWindow(FreeRoomsWindow &rooms)
{
    freeRooms_ = &rooms;
    connect(&rooms, &FreeRoomsWindow::closed, this, &QWidget::show);
}

void TimetableWindow::settingChanged(Setting setting)
{
    if (setting == Setting::columnWidth)
        layOutColumns();
}

void TimetableWindow::buildTopBar()
{
    // The plates in a row from the left, 10 pixels apart and from the window's edges; the bar
    // is the plates' height, at least the designed one.
    topBar_ = makePanel(background_, "topBar");
    topBar_->setMinimumHeight(kBarHeight);
    topBar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    topBar_->setGraphicsEffect(shadow(topBar_, 2, 20, 3, 0.3));
    auto *row = new QHBoxLayout(topBar_);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);

    datePlate_ = makePlate(topBar_, "datePlate", QMargins(8, 5, 11, 6), 4);
    dateCaption_ = addCaption(datePlate_, "dateCaption", QStringLiteral("дата"), 33);
    datePicker_ = new QDateEdit(datePlate_);
    datePicker_->setObjectName(QStringLiteral("datePicker"));
    datePicker_->setAccessibleName(QStringLiteral("Дата"));
    datePicker_->setDisplayFormat(program_.config.dateFormat);
    datePicker_->setCalendarPopup(true);
    QFont small = datePicker_->font();
    small.setPixelSize(10);
    datePicker_->setFont(small);
    // At least the designed 81 x 22 pixels, and as wide as the whole date and the button need.
    datePicker_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    addToPlate(datePlate_, datePicker_, 81);
    static_cast<QGridLayout *>(datePlate_->layout())->setRowMinimumHeight(0, 22);
    if (QCalendarWidget *calendar = datePicker_->calendarWidget()) {
        calendarPopup_ = calendar->window();
        calendarPopup_->installEventFilter(this);
    }
    dateSettle_ = new QTimer(this);
    dateSettle_->setObjectName(QStringLiteral("dateSettleTimer"));
    dateSettle_->setSingleShot(true);
    dateSettle_->setInterval(kDateSettleMs);
    connect(dateSettle_, &QTimer::timeout, this, &TimetableWindow::loadEditedDate);
    connect(datePicker_, &QDateEdit::dateChanged, this, &TimetableWindow::dateEdited);
    row->addWidget(datePlate_);

    teacherBar_ = makePanel(topBar_, "teacherBar");
    buildTeacherPlates();
    row->addWidget(teacherBar_);
    row->addStretch(1);
}

void TimetableWindow::buildTeacherPlates()
{
    // The teacher box, the status strip while it is shown, and the buttons, 10 pixels apart.
    auto *row = new QHBoxLayout(teacherBar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    teacherPlate_ = makePlate(teacherBar_, "teacherPlate", QMargins(8, 5, 15, 6), 3);
    teacherCaption_ = addCaption(teacherPlate_, "teacherCaption", QStringLiteral("учитель"), 49);
    teacherFilter_ = new QComboBox(teacherPlate_);
    teacherFilter_->setObjectName(QStringLiteral("teacherFilter"));
    teacherFilter_->setAccessibleName(QStringLiteral("Учитель"));
    teacherFilter_->setMaxVisibleItems(12);
    teacherFilter_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    addToPlate(teacherPlate_, teacherFilter_, 161);
    static_cast<QGridLayout *>(teacherPlate_->layout())->setRowMinimumHeight(0, 22);
    connect(teacherFilter_, &QComboBox::currentIndexChanged, this, &TimetableWindow::highlightChosenTeacher);
    row->addWidget(teacherPlate_);

    statusStrip_ = makePlate(teacherBar_, "statusStrip", QMargins());
    clockText_ = addCaption(statusStrip_, "clockText", QString(), 270);
    clockText_->setAlignment(Qt::AlignCenter);
    row->addWidget(statusStrip_);

    buttonsPlate_ = makePlate(teacherBar_, "buttonsPlate", QMargins(10, 0, 9, 0), 10);
    freeRoomsButton_ = addPictureButton(buttonsPlate_, "freeRoomsButton", freeRoomsPicture(),
                                        QStringLiteral("Свободные кабинеты"));
    connect(freeRoomsButton_, &PictureButton::clicked, this, &TimetableWindow::showFreeRooms);
    copyButton_ = addPictureButton(buttonsPlate_, "copyButton", copyPicture(),
                                   QStringLiteral("Копировать в буфер обмена"));
    connect(copyButton_, &PictureButton::clicked, this, &TimetableWindow::copyTimetable);
    row->addWidget(buttonsPlate_);
}

void TimetableWindow::buildPages()
{
    auto *pages = new QWidget(background_);
    auto *stack = new QGridLayout(pages);
    stack->setContentsMargins(0, 0, 0, 0);
    static_cast<QVBoxLayout *>(background_->layout())->addWidget(pages, 1);

    timetablePage_ = makePanel(pages, "timetablePage");
    paintWhite(timetablePage_);
    gridScroll_ = new QScrollArea(timetablePage_);
    gridScroll_->setObjectName(QStringLiteral("gridScroll"));
    gridScroll_->setFrameShape(QFrame::NoFrame);
    paintWhite(gridScroll_->viewport());
    cellGrid_ = new CellGrid(cells_);
    cellGrid_->setObjectName(QStringLiteral("cellGrid"));
    connect(cellGrid_, &CellGrid::cellClicked, this, &TimetableWindow::onCellClicked);
    gridScroll_->setWidget(cellGrid_);
    auto *gridPageLayout = new QVBoxLayout(timetablePage_);
    gridPageLayout->setContentsMargins(0, 0, 0, 0);
    gridPageLayout->addWidget(gridScroll_);

    menuPage_ = makePanel(pages, "menuPage");
    paintWhite(menuPage_);
    menuBrowser_ = new MenuPageView(menuPage_);
    menuBrowser_->setObjectName(QStringLiteral("menuBrowser"));
    connect(menuBrowser_, &MenuPageView::loadFinished, this, &TimetableWindow::menuPageFinished);
    auto *menuLayout = new QVBoxLayout(menuPage_);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->addWidget(menuBrowser_);

    emptyPage_ = makePanel(pages, "emptyPage");
    paintWhite(emptyPage_);
    buildEmptyState();

    // The three pages lie on one another; one of them is shown at a time.
    for (Panel *page : {timetablePage_, menuPage_, emptyPage_})
        stack->addWidget(page, 0, 0);
    menuPage_->hide();
    emptyPage_->hide();
}

void TimetableWindow::buildEmptyState()
{
    // The animation frame in the middle of a stage 34 pixels wider at each side and 32 higher
    // at the top and bottom, a green arc (116 x 120) over the stage's top-left corner and a
    // small plate on the arc, kept in the middle of the page. The words under it say what the
    // picture means.
    auto *stage = new QWidget(emptyPage_);
    auto *layers = new QGridLayout(stage);
    layers->setContentsMargins(0, 0, 0, 0);
    const QMargins aroundFrame(34, 32, 34, 32);
    animationFrame_ = new QLabel(stage);
    animationFrame_->setObjectName(QStringLiteral("animationFrame"));
    animationFrame_->setAlignment(Qt::AlignCenter);
    animationFrame_->setContentsMargins(aroundFrame);
    animationFrame_->setMinimumSize(kAnimationFrameSize.grownBy(aroundFrame));
    layers->addWidget(animationFrame_, 0, 0);

    const ArcShape arc{QSize(116, 120), 0xFF0DB000, 20, -5, 100, 225};
    emptyArc_ = new QLabel(stage);
    emptyArc_->setObjectName(QStringLiteral("emptyArc"));
    emptyArc_->setPixmap(arcPicture(arc));
    emptyArc_->setProperty("layoutOverlay", true); // drawn over the frame on purpose
    layers->addWidget(emptyArc_, 0, 0, Qt::AlignLeft | Qt::AlignTop);

    // The plate lies at 42,74 in the arc, turned with it by 225 and by itself by 135 degrees,
    // so that it stands upright above the top of the arc: its corner is at `corner` there.
    const QSize badge(90, 31);
    const double radians = arc.rotation * M_PI / 180.0;
    const QPointF fromCentre(42 + badge.width() / 2.0 - arc.size.width() / 2.0,
                             74 + badge.height() / 2.0 - arc.size.height() / 2.0);
    const QPointF centre(arc.size.width() / 2.0 + fromCentre.x() * std::cos(radians) - fromCentre.y() * std::sin(radians),
                         arc.size.height() / 2.0 + fromCentre.x() * std::sin(radians) + fromCentre.y() * std::cos(radians));
    const QPoint corner(int(std::lround(centre.x() - badge.width() / 2.0)), int(std::lround(centre.y() - badge.height() / 2.0)));
    emptyBadge_ = new QLabel(emptyArc_);
    emptyBadge_->setObjectName(QStringLiteral("emptyBadge"));
    emptyBadge_->setPixmap(emptyStateBadge());
    emptyBadge_->setGraphicsEffect(shadow(emptyBadge_, 3, 45, 4, 0.9));
    auto *onArc = new QGridLayout(emptyArc_);
    onArc->setContentsMargins(corner.x(), corner.y(), 0, 0);
    onArc->addWidget(emptyBadge_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    for (QLabel *picture : {animationFrame_, emptyArc_, emptyBadge_})
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    emptyText_ = new QLabel(emptyPage_);
    emptyText_->setObjectName(QStringLiteral("emptyText"));
    emptyText_->setTextFormat(Qt::PlainText);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    auto *middle = new QVBoxLayout(emptyPage_);
    middle->setContentsMargins(10, 0, 10, 0);
    middle->addStretch(1);
    middle->addWidget(stage, 0, Qt::AlignHCenter);
    middle->addWidget(emptyText_);
    middle->addStretch(1);
}

void TimetableWindow::prepareGrid()
{
    nextFrame_ = 0;
    frameStep_ = 1;
    buildStoredGrid();
    cellGrid_->cellsChanged();
}

void TimetableWindow::buildStoredGrid()
{
    // The grid has at least the stored size, the largest timetable's of the last weeks.
    const Settings &settings = program_.settings;
    const int lessons = settings.number(Setting::gridLessons).value;
    const int classes = settings.number(Setting::gridClasses).value;
    cells_.setShape(std::max(cells_.rows(), lessons + 1), std::max(cells_.columns(), classes + 1));
    for (int i = 0; i < cells_.rows(); ++i)
        for (int j = 0; j < cells_.columns(); ++j)
            if (!cells_.rects[size_t(i)][size_t(j)].exists)
                createCell(i, j);
}

int TimetableWindow::columnWidth() const
{
    // The width the settings window's slider shows; before the settings are read, the least.
    return columnWidthOnStep(program_.settings.number(Setting::columnWidth).value);
}

void TimetableWindow::createCell(int i, int j)
{
    const int cellWidth = columnWidth();
    const auto existing = [this](int row, int column) -> const CellRect * {
        if (row < 0 || column < 0 || row >= cells_.rows() || column >= cells_.columns())
            return nullptr;
        const CellRect &r = cells_.rects[size_t(row)][size_t(column)];
        return r.exists ? &r : nullptr;
    };

    CellRect cell;
    cell.exists = true;
    cell.geometry = cellGeometry(i, j, cellWidth); // unless the neighbours say otherwise, below
    if (i == 0) {
        cell.fill = kHeaderFill;
        cell.stroke = kHeaderStroke;
        cell.hitTest = false;
        if (const CellRect *left = existing(0, j - 1))
            cell.geometry.moveLeft(left->geometry.x() + left->geometry.width() - 1);
    } else if (j == 0) {
        cell.stroke = kCellStroke;
        cell.hitTest = false;
        cell.geometry.setHeight(kRowHeight);
        if (const CellRect *above = existing(i - 1, 0))
            cell.geometry.moveTop(above->geometry.y() + above->geometry.height() - 1);
    } else {
        cell.stroke = kCellStroke;
        cell.geometry.setSize(QSize(cellWidth, kRowHeight));
        if (const CellRect *header = existing(0, j))
            cell.geometry.moveLeft(header->geometry.x());
        if (const CellRect *number = existing(i, 0))
            cell.geometry.moveTop(number->geometry.y());
    }
    cells_.rects[size_t(i)][size_t(j)] = cell;

    CellLabel label;
    if (i == 0) {
        label = {LabelKind::Header, j == 0 ? QStringLiteral("№") : QString(), kWhite};
    } else if (j == 0) {
        label = {LabelKind::LessonNumber, QString::number(i), kBlack};
    } else {
        label = {LabelKind::Subject, QString(), kBlack};
    }
    cells_.labels[size_t(i)][size_t(j)] = label;
    if (i >= 1 && j >= 1)
        cells_.roomLabels[size_t(i)][size_t(j)] = CellLabel{LabelKind::Room, QString(), kRoomText};
    else
        cells_.roomLabels[size_t(i)][size_t(j)].reset();
    cells_.teacherKeys[size_t(i)][size_t(j)].clear();
}

void TimetableWindow::layOutColumns()
{
    const int cellWidth = columnWidth();
    // Before the first timetable there are no columns to fit; the window keeps its size.
    if (classCount_ > 0)
        resizeWithinScreen(*this, QSize(std::max(timetableWindowWidth(classCount_, cellWidth), topBarWidth()), height()));
    for (int i = 0; i < cells_.rows(); ++i) {
        for (int j = 1; j < cells_.columns(); ++j) {
            CellRect &cell = cells_.rects[size_t(i)][size_t(j)];
            cell.geometry.setWidth(cellWidth);
            if (i == 0) {
                const QRect &left = cells_.rects[0][size_t(j - 1)].geometry;
                cell.geometry.moveLeft(left.x() + left.width() - 1);
            } else {
                cell.geometry.moveLeft(cells_.rects[0][size_t(j)].geometry.x());
            }
        }
    }
    cellGrid_->cellsChanged();
}

int TimetableWindow::topBarWidth() const
{
    // The teacher bar counts while it is still hidden: it shows with the timetable.
    const QLayout *row = topBar_->layout();
    const QMargins margins = row->contentsMargins();
    return margins.left() + datePlate_->sizeHint().width() + row->spacing() + teacherBar_->sizeHint().width()
        + margins.right();
}

// ---- Loading the timetable

void TimetableWindow::showToday(bool menu)
{
    setDateQuietly(program_.clock->now().date());
    if (freeRooms_)
        freeRooms_->hide();
    for (Panel *page : {timetablePage_, menuPage_, emptyPage_, teacherBar_})
        page->hide();
    if (menu) {
        statusStrip_->hide();
        loadMenu();
    } else {
        loadTimetable();
    }
    giveOpeningFocus();
}

void TimetableWindow::giveOpeningFocus()
{
    // The keys go to the teacher box; where it is not shown (the menu, no timetable) to the
    // window itself, so that the date field's cursor does not blink until the user goes there.
    if (teacherFilter_->isVisibleTo(this))
        teacherFilter_->setFocus();
    else
        setFocus();
}

void TimetableWindow::ask(const QString &url, std::function<void(const QString &answer)> answered, BodyText text)
{
    showWaiting(true);
    program_.server().get(
        url, this,
        [this, answered = std::move(answered)](const QString &answer) {
            showWaiting(false);
            answered(answer);
        },
        std::move(text));
}

// The user asked for this page: the pointer shows the wait, and what would act on the page
// that is about to go waits for the new one.
void TimetableWindow::showWaiting(bool waiting)
{
    if (waiting && !busy_)
        busy_ = std::make_unique<BusyCursor>();
    else if (!waiting)
        busy_.reset();
    for (QWidget *control : {static_cast<QWidget *>(teacherFilter_), static_cast<QWidget *>(freeRoomsButton_),
                             static_cast<QWidget *>(copyButton_)})
        control->setEnabled(!waiting);
}

void TimetableWindow::loadTimetable()
{
    dateSettle_->stop();
    loadedDate_ = datePicker_->date();
    ask(timetableUrl(program_.source.serverAddress(), program_.server().httpPort(), datePicker_->text()),
        [this](const QString &answer) { timetableAnswered(answer); });
}

void TimetableWindow::timetableAnswered(const QString &answer)
{
    // The picker has moved on meanwhile: that date's page follows.
    if (datePicker_->date() != loadedDate_)
        return;
    const TimetableAnswer result = readTimetableAnswer(answer);
    switch (result.kind) {
    case TimetableAnswer::Kind::RequestFailed:
        hide();
        program_.showMessage(result.message);
        return;
    case TimetableAnswer::Kind::Damaged:
        // Nothing of a damaged file is used: the page shown stays as it was, teacher box and
        // all, the picker goes back to that page's date, and the user is told.
        putBackShownDate();
        program_.showMessage(result.message);
        return;
    case TimetableAnswer::Kind::NoTimetable:
        showEmptyTimetable();
        finishLoad(QString());
        return;
    case TimetableAnswer::Kind::Loaded:
        showTimetable(result.timetable);
        finishLoad(result.timetable.organisation);
        return;
    }
}

void TimetableWindow::showEmptyTimetable()
{
    animationTimer_->start();
    emptyText_->setText(noTimetableText());
    timetablePage_->hide();
    teacherBar_->hide();
    emptyPage_->show();
    statusStrip_->hide();
    centreOnScreen();
}

void TimetableWindow::showTimetable(const Timetable &t)
{
    animationTimer_->stop();
    resetTeacherBox();
    lessonCount_ = t.lessonCount;
    classCount_ = t.classCount;
    buildStoredGrid();
    growGridFor(t);
    resetCells();
    writeTexts(t);
    shown_ = t;

    {
        const QSignalBlocker quiet(teacherFilter_);
        sortTeacherBox();
        teacherFilter_->setCurrentIndex(0);
    }

    resizeWithinScreen(*this, QSize(width(), timetableWindowHeight(lessonCount_, topBar_->height())));
    showStatusStripForDate();
    layOutColumns();
    centreOnScreen();
    emptyPage_->hide();
    teacherBar_->show();
    timetablePage_->show();
}

void TimetableWindow::growGridFor(const Timetable &t)
{
    const GridGrowth growth = growGrid(gridClasses(), gridLessons(), t.lessonCount, t.classCount);
    if (growth.newCells.empty())
        return;
    cells_.setShape(growth.lessons + 1, growth.classes + 1);
    for (const CellIndex &c : growth.newCells)
        createCell(c.i, c.j);
    for (const SettingCell &cell : growth.settings)
        program_.settings.setNumber(cell.setting, cell.value);
}

void TimetableWindow::resetCells()
{
    for (int i = 0; i < cells_.rows(); ++i) {
        for (int j = 0; j < cells_.columns(); ++j) {
            CellRect &cell = cells_.rects[size_t(i)][size_t(j)];
            cell.visible = cellShown(i, j, lessonCount_, classCount_);
            if (!cell.visible)
                continue;
            cell.hint.clear();
            if (i >= 1) {
                cell.fill = kWhite;
                cells_.labels[size_t(i)][size_t(j)].colour = kBlack;
            }
            if (auto &room = cells_.roomLabels[size_t(i)][size_t(j)])
                room->colour = kRoomText;
        }
    }
}

void TimetableWindow::writeTexts(const Timetable &t)
{
    for (int j = 1; j <= t.classCount; ++j)
        cells_.labels[0][size_t(j)].text = labelText(t, 0, j);
    for (int i = 1; i <= t.lessonCount; ++i) {
        for (int j = 1; j <= t.classCount; ++j) {
            const TimetableCell &cell = t.cell(i, j);
            cells_.labels[size_t(i)][size_t(j)].text = cell.subject;
            cells_.roomLabels[size_t(i)][size_t(j)]->text = cell.room;
            cells_.rects[size_t(i)][size_t(j)].hint = cell.hint;
            cells_.teacherKeys[size_t(i)][size_t(j)] = cell.teacherKey;
            for (const QString &name : cell.teachers)
                addToTeacherBox(name);
        }
    }
}

void TimetableWindow::showStatusStripForDate()
{
    statusStrip_->setVisible(program_.clockStatus.showsDayState() && datePicker_->text() == today());
}

void TimetableWindow::putBackShownDate()
{
    if (!shownDate_.isValid())
        return;
    setDateQuietly(shownDate_);
    loadedDate_ = shownDate_;
}

void TimetableWindow::finishLoad(const QString &organisation)
{
    shownDate_ = datePicker_->date();
    setWindowTitle(timetableCaption(organisation));
    show();
    keepOnScreen();
    raise();
    activateWindow();
    repaintTopBar();
}

void TimetableWindow::repaintTopBar()
{
    // Plates came or went: the bar is laid out again at once, and the whole strip painted
    // again, since the bar's shadow is drawn around it on the window and no shadow of a plate
    // that went may stay behind.
    topBar_->layout()->activate();
    teacherBar_->layout()->activate();
    topBar_->update();
    background_->update(topBar_->geometry().adjusted(-8, -8, 8, 8));
}

QString TimetableWindow::today() const
{
    return program_.clock->now().date().toString(program_.config.dateFormat);
}

void TimetableWindow::centreOnScreen()
{
    placeWithinScreen(*this, true);
}

void TimetableWindow::keepOnScreen()
{
    // Once shown, the window's frame is known: it too has to fit.
    resizeWithinScreen(*this, size());
    centreOnScreen();
}

// ---- Teacher box and filter

void TimetableWindow::resetTeacherBox()
{
    // The program's own changes of the box run no filter.
    const QSignalBlocker quiet(teacherFilter_);
    teacherFilter_->clear();
    teacherNames_.clear();
    teacherFilter_->addItem(noTeacherItem());
}

void TimetableWindow::addToTeacherBox(const QString &name)
{
    if (teacherNames_.contains(name))
        return;
    teacherNames_.insert(name);
    teacherFilter_->addItem(name);
}

void TimetableWindow::sortTeacherBox()
{
    QStringList items;
    for (int k = 0; k < teacherFilter_->count(); ++k)
        items << teacherFilter_->itemText(k);
    ::sortTeachers(items);
    for (int k = 1; k < teacherFilter_->count(); ++k)
        teacherFilter_->setItemText(k, items[k]);
}

void TimetableWindow::paintCell(int i, int j, const CellColours &colours)
{
    cells_.rects[size_t(i)][size_t(j)].fill = colours.fill;
    cells_.labels[size_t(i)][size_t(j)].colour = colours.subject;
    if (auto &room = cells_.roomLabels[size_t(i)][size_t(j)])
        room->colour = colours.room;
}

void TimetableWindow::clearHighlight()
{
    const CellColours plain = dataCellColours(false);
    for (int i = 1; i <= lessonCount_; ++i)
        for (int j = 1; j <= classCount_; ++j)
            paintCell(i, j, plain);
    cellGrid_->update();
}

void TimetableWindow::highlightChosenTeacher()
{
    if (teacherFilter_->currentIndex() < 0)
        return;
    const QString teacher = teacherFilter_->currentText();
    clearHighlight();
    if (teacher == noTeacherItem())
        return;
    const CellMarks marks = teacherHighlight(shown_, teacher);
    const CellColours green = dataCellColours(true);
    for (int i = 1; i <= lessonCount_; ++i)
        for (int j = 1; j <= classCount_; ++j)
            if (marks[size_t(i - 1)][size_t(j - 1)])
                paintCell(i, j, green);
    cellGrid_->update();
}

void TimetableWindow::onCellClicked(int, int)
{
    clearHighlight();
    const QSignalBlocker quiet(teacherFilter_);
    teacherFilter_->setCurrentIndex(0);
}

// ---- Date picker and animation

void TimetableWindow::setDateQuietly(const QDate &date)
{
    const QSignalBlocker quiet(datePicker_);
    datePicker_->setDate(date);
}

void TimetableWindow::dateEdited()
{
    // The calendar's own date moves with its selection: the page follows when it closes.
    if (calendarPopup_ && calendarPopup_->isVisible())
        return;
    dateSettle_->start();
}

void TimetableWindow::loadEditedDate()
{
    if (datePicker_->date() == loadedDate_)
        return;
    if (freeRooms_)
        freeRooms_->backToTimetable();
    switch (pageModeOfCaption(windowTitle())) {
    case PageMode::Menu:
        loadMenu();
        break;
    case PageMode::Timetable:
        loadTimetable();
        break;
    case PageMode::None:
        break;
    }
}

void TimetableWindow::showNextFrame()
{
    if (animationFrames_.empty())
        animationFrames_ = emptyStateFrames();
    const AnimationStep step = nextAnimationStep(nextFrame_, frameStep_);
    animationFrame_->setPixmap(animationFrames_[size_t(std::clamp(step.frame, 0, int(animationFrames_.size()) - 1))]);
    nextFrame_ = step.nextFrame;
    frameStep_ = step.frameStep;
}

// ---- Menu page

QString TimetableWindow::schoolName() const
{
    return program_.config.schoolName.isEmpty() ? shown_.organisation : program_.config.schoolName;
}

void TimetableWindow::loadMenu()
{
    dateSettle_->stop();
    loadedDate_ = datePicker_->date();
    setWindowTitle(menuCaption(schoolName()));
    // The page is read by the charset it names itself, the program's code page failing that.
    ask(
        menuUrl(program_.source.serverAddress(), program_.server().httpPort(), datePicker_->text()),
        [this](const QString &answer) { menuAnswered(answer); },
        [codePage = program_.config.codepage](const QByteArray &contentType, const QByteArray &body) {
            return menuPageText(body, charsetOfContentType(contentType), codePage);
        });
}

void TimetableWindow::menuAnswered(const QString &answer)
{
    // The picker has moved on meanwhile: that date's page follows.
    if (datePicker_->date() != loadedDate_)
        return;
    const MenuAnswer result = readMenuAnswer(answer);
    switch (result.kind) {
    case MenuAnswer::Kind::RequestFailed:
        hide();
        program_.showMessage(result.message);
        return;
    case MenuAnswer::Kind::EmptyMenu:
        animationTimer_->start();
        emptyText_->setText(noMenuText());
        menuPage_->hide();
        emptyPage_->show();
        break;
    case MenuAnswer::Kind::Page:
        menuPage_->show();
        emptyPage_->hide();
        menuBrowser_->loadHtml(result.page);
        resizeWithinScreen(*this, QSize(kMenuWindowWidth, kMenuWindowHeight));
        centreOnScreen();
        break;
    }
    repaintTopBar();
    show();
    keepOnScreen();
    raise();
    activateWindow();
}

void TimetableWindow::menuPageFinished(bool ok)
{
    if (ok)
        return;
    // No page of an earlier date may stand under this one's: the view is emptied.
    menuBrowser_->release();
    program_.showMessage(menuNotShownMessage());
}

// ---- Free rooms and copy

void TimetableWindow::showFreeRooms()
{
    ask(roomListUrl(program_.source.serverAddress(), program_.server().httpPort()),
        [this](const QString &answer) { roomsAnswered(answer); });
}

void TimetableWindow::roomsAnswered(const QString &answer)
{
    const FreeRoomsAnswer result = readFreeRoomsAnswer(answer, shown_);
    if (result.message) {
        program_.showMessage(*result.message);
        return;
    }
    if (!freeRooms_)
        return;
    freeRooms_->fill(result.table);
    hide();
    freeRooms_->show();
    freeRooms_->raise();
    freeRooms_->activateWindow();
}

void TimetableWindow::copyTimetable()
{
    QString error;
    if (!copyHtmlToClipboard(timetableHtml(shown_), timetableText(shown_), &error))
        ErrorReport::show(error);
}

// ---- Window events

bool TimetableWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == calendarPopup_ && calendarPopup_) {
        if (event->type() == QEvent::Hide) {
            // After the picker has put its date into the editor and finished closing.
            QMetaObject::invokeMethod(this, &TimetableWindow::loadEditedDate, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TimetableWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    animationTimer_->stop();
    // Closing the free-rooms window would bring this one back; both end up hidden.
    if (freeRooms_)
        freeRooms_->closeWithTimetable();
}

void TimetableWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!emptyPage_->isHidden())
        animationTimer_->start();
}

void TimetableWindow::hideEvent(QHideEvent *event)
{
    // Nothing asked for from a window closed or put away (the settings window took its place)
    // comes up later; a window minimized keeps its request.
    if (!event->spontaneous()) {
        program_.server().dropRequestsOf(this);
        showWaiting(false);
    }
    // A hidden window needs no animation, and no menu page: its layout gives its memory back;
    // showing the window again starts them again.
    animationTimer_->stop();
    menuBrowser_->release();
    QWidget::hideEvent(event);
}

void TimetableWindow::showClockText(const QString &text)
{
    clockText_->setText(text);
}

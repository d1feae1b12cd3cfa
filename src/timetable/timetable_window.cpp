#include "timetable/timetable_window.h"

#include "model/program_context.h"
#include "platform/busy_cursor.h"
#include "platform/clipboard.h"
#include "platform/error_report.h"
#include "platform/picture_button.h"
#include "server/server_paths.h"
#include "timetable/free_rooms.h"
#include "timetable/free_rooms_window.h"
#include "timetable/menu_page.h"
#include "timetable/timetable_copy.h"
#include "timetable/timetable_pictures.h"
#include "timetable/web_browser.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QScreen>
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

Panel *makePanel(QWidget *parent, const char *name, QRect geometry = {})
{
    auto *panel = new Panel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    if (!geometry.isNull())
        panel->setGeometry(geometry);
    return panel;
}

void paintWhite(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A white plate with a grey border and round corners.
Panel *makePlate(QWidget *parent, const char *name, QRect geometry)
{
    Panel *plate = makePanel(parent, name, geometry);
    plate->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #9E9E9E; border-radius: 5px; }")
                             .arg(QString::fromLatin1(name)));
    return plate;
}

QLabel *makeLabel(QWidget *parent, const QString &text, QRect geometry)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

// Widens a caption to its whole text when the font needs more than its designed width.
void fitLabelWidth(QLabel *label)
{
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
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

// The row the shown plates make, one after another from the left edge.
PlateRow plateRowOf(const std::vector<Panel *> &plates)
{
    std::vector<int> widths;
    std::vector<bool> shown;
    for (const Panel *plate : plates) {
        widths.push_back(plate->width());
        shown.push_back(!plate->isHidden());
    }
    return packedPlates(widths, shown);
}

// Puts the plates one after another from the left edge; returns where the row ends.
int placePlates(const std::vector<Panel *> &plates)
{
    const PlateRow row = plateRowOf(plates);
    for (size_t k = 0; k < plates.size(); ++k)
        plates[k]->move(row.x[k], 0);
    return row.end;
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

    Rct_fon = makePanel(this, "Rct_fon");
    paintWhite(Rct_fon);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The loaders size the window; what does not fit is cut off or scrolls.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    Rectangle9 = makePanel(this, "Rectangle9");
    Rectangle9->setFixedHeight(10);
    layout->addWidget(Rectangle9);
    buildTopBar();
    layout->addWidget(Rct_top);
    Rectangle8 = makePanel(this, "Rectangle8");
    Rectangle8->setFixedHeight(10);
    layout->addWidget(Rectangle8);
    buildPages();

    Timer1 = new QTimer(this);
    Timer1->setInterval(40);
    connect(Timer1, &QTimer::timeout, this, &TimetableWindow::Timer1Timer);
    connect(&program_.settings, &Settings::changed, this, &TimetableWindow::settingChanged);

    FormCreate();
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
        ShirColon();
}

void TimetableWindow::buildTopBar()
{
    Rct_top = makePanel(this, "Rct_top");
    Rct_top->setFixedHeight(kBarHeight);
    Rct_top->setGraphicsEffect(shadow(Rct_top, 2, 20, 3, 0.3));

    Rct_prosl_1 = makePanel(Rct_top, "Rct_prosl_1", QRect(0, 0, 10, kBarHeight));
    Rct_dat = makePlate(Rct_top, "Rct_dat", QRect(10, 0, 137, kBarHeight));
    Label1 = makeLabel(Rct_dat, QStringLiteral("дата"), QRect(8, 8, 33, 17));
    fitLabelWidth(Label1);
    DateEdit1 = new QDateEdit(Rct_dat);
    DateEdit1->setDisplayFormat(program_.config.dateFormat);
    DateEdit1->setCalendarPopup(true);
    QFont small = DateEdit1->font();
    small.setPixelSize(10);
    DateEdit1->setFont(small);
    // At least the designed 81 pixels, and as wide as the whole date and the button need.
    const int dateX = std::max(45, Label1->geometry().right() + 5);
    DateEdit1->setGeometry(dateX, 5, std::max(81, DateEdit1->sizeHint().width()), 22);
    Rct_dat->resize(std::max(137, DateEdit1->geometry().right() + 12), kBarHeight);
    if (QCalendarWidget *calendar = DateEdit1->calendarWidget()) {
        picker_ = calendar->window();
        picker_->installEventFilter(this);
    }
    Rct_prosl_2 = makePanel(Rct_top, "Rct_prosl_2", QRect(147, 0, 10, kBarHeight));

    Rct_uch = makePanel(Rct_top, "Rct_uch", QRect(157, 0, 770, kBarHeight));
    buildTeacherPlates();
    Rct_top->installEventFilter(this); // keeps Rct_uch filling the bar
}

void TimetableWindow::buildTeacherPlates()
{
    Rectangle1 = makePlate(Rct_uch, "Rectangle1", QRect(0, 0, 232, kBarHeight));
    Label2 = makeLabel(Rectangle1, QStringLiteral("учитель"), QRect(8, 8, 49, 17));
    fitLabelWidth(Label2);
    ComboBox1 = new QComboBox(Rectangle1);
    ComboBox1->setGeometry(std::max(56, Label2->geometry().right() + 4), 5, 161, 22);
    Rectangle1->resize(std::max(232, ComboBox1->geometry().right() + 16), kBarHeight);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TimetableWindow::ComboBox1Change);

    Rectangle3 = makePanel(Rct_uch, "Rectangle3", QRect(232, 0, 280, kBarHeight));
    Rct_prosl_3 = makePanel(Rectangle3, "Rct_prosl_3", QRect(0, 0, 10, kBarHeight));
    Rectangle33 = makePlate(Rectangle3, "Rectangle33", QRect(10, 0, 270, kBarHeight));
    Label3 = makeLabel(Rectangle33, QString(), QRect(0, 0, 270, kBarHeight));
    Label3->setAlignment(Qt::AlignCenter);

    Rct_prosl_4 = makePanel(Rct_uch, "Rct_prosl_4", QRect(512, 0, 10, kBarHeight));
    Rectangle5 = makePlate(Rct_uch, "Rectangle5", QRect(522, 0, 84, kBarHeight));
    Rectangle7 = makePanel(Rectangle5, "Rectangle7", QRect(0, 0, 10, kBarHeight));
    Image2 = new PictureButton(Rectangle5);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(10, 0, 33, 33);
    Image2->setPixmap(freeRoomsPicture());
    Image2->setToolTip(QStringLiteral("Свободные кабинеты"));
    connect(Image2, &PictureButton::clicked, this, &TimetableWindow::Image2Click);
    Rectangle13 = makePanel(Rectangle5, "Rectangle13", QRect(43, 0, 10, kBarHeight));
    Image9 = new PictureButton(Rectangle5);
    Image9->setObjectName(QStringLiteral("Image9"));
    Image9->setGeometry(53, 0, 22, 33);
    Image9->setPixmap(copyPicture());
    Image9->setToolTip(QStringLiteral("Копировать в буфер обмена"));
    connect(Image9, &PictureButton::clicked, this, &TimetableWindow::Image9Click);
}

void TimetableWindow::buildPages()
{
    auto *pages = new QWidget(this);
    auto *stack = new QGridLayout(pages);
    stack->setContentsMargins(0, 0, 0, 0);
    static_cast<QVBoxLayout *>(layout())->addWidget(pages, 1);

    Rct_rasp = makePanel(pages, "Rct_rasp");
    paintWhite(Rct_rasp);
    ScrollBox1 = new QScrollArea(Rct_rasp);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    paintWhite(ScrollBox1->viewport());
    grid = new CellGrid(rasp);
    connect(grid, &CellGrid::cellClicked, this, &TimetableWindow::RaspRctClick);
    ScrollBox1->setWidget(grid);
    auto *raspLayout = new QVBoxLayout(Rct_rasp);
    raspLayout->setContentsMargins(0, 0, 0, 0);
    raspLayout->addWidget(ScrollBox1);

    Rct_menu = makePanel(pages, "Rct_menu");
    paintWhite(Rct_menu);
    WebBrowser1 = new WebBrowser(Rct_menu);
    connect(WebBrowser1, &WebBrowser::loadFinished, this, &TimetableWindow::menuPageFinished);
    auto *menuLayout = new QVBoxLayout(Rct_menu);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->addWidget(WebBrowser1);

    Rct_osh = makePanel(pages, "Rct_osh");
    paintWhite(Rct_osh);
    buildEmptyState();

    // The three pages lie on one another; one of them is shown at a time.
    for (Panel *page : {Rct_rasp, Rct_menu, Rct_osh})
        stack->addWidget(page, 0, 0);
    Rct_menu->hide();
    Rct_osh->hide();
}

void TimetableWindow::buildEmptyState()
{
    // The animation frame with a green arc over it and a small plate on the arc, kept in the
    // middle of the page. The arc (116 x 120) starts 34 left of and 32 above the frame.
    // The words under it say what the picture means.
    auto *stage = new QWidget(Rct_osh);
    stage->setFixedSize(2 * 34 + kAnimationFrameSize.width(), 2 * 32 + kAnimationFrameSize.height());
    emptyText = new QLabel(Rct_osh);
    emptyText->setObjectName(QStringLiteral("emptyText"));
    emptyText->setTextFormat(Qt::PlainText);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    auto *middle = new QVBoxLayout(Rct_osh);
    middle->setContentsMargins(10, 0, 10, 0);
    middle->addStretch(1);
    middle->addWidget(stage, 0, Qt::AlignHCenter);
    middle->addWidget(emptyText);
    middle->addStretch(1);

    Image1 = new QLabel(stage);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(QRect(QPoint(34, 32), kAnimationFrameSize));

    const ArcShape arc{QSize(116, 120), 0xFF0DB000, 20, -5, 100, 225};
    Arc1 = new QLabel(stage);
    Arc1->setObjectName(QStringLiteral("Arc1"));
    Arc1->setGeometry(QRect(QPoint(0, 0), arc.size));
    Arc1->setPixmap(arcPicture(arc));

    // The plate lies at 42,74 in the arc, turned with it by 225 and by itself by 135 degrees,
    // so that it stands upright above the top of the arc.
    const QSize badge(90, 31);
    const double radians = arc.rotation * M_PI / 180.0;
    const QPointF fromCentre(42 + badge.width() / 2.0 - arc.size.width() / 2.0,
                             74 + badge.height() / 2.0 - arc.size.height() / 2.0);
    const QPointF centre(arc.size.width() / 2.0 + fromCentre.x() * std::cos(radians) - fromCentre.y() * std::sin(radians),
                         arc.size.height() / 2.0 + fromCentre.x() * std::sin(radians) + fromCentre.y() * std::cos(radians));
    Image20 = new QLabel(stage);
    Image20->setObjectName(QStringLiteral("Image20"));
    Image20->setGeometry(QRect(QPoint(int(std::lround(centre.x() - badge.width() / 2.0)),
                                      int(std::lround(centre.y() - badge.height() / 2.0))),
                               badge));
    Image20->setPixmap(emptyStateBadge());
    Image20->setGraphicsEffect(shadow(Image20, 3, 45, 4, 0.9));
    for (QLabel *picture : {Image1, Arc1, Image20})
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TimetableWindow::FormCreate()
{
    ComboBox1->setMaxVisibleItems(12);
}

void TimetableWindow::prepareGrid()
{
    program_.state.nextFrame = 0;
    program_.state.frameStep = 1;
    buildStoredGrid();
    grid->cellsChanged();
}

void TimetableWindow::buildStoredGrid()
{
    // The grid has at least the stored size, the largest timetable's of the last weeks.
    const Settings &settings = program_.settings;
    const int lessons = settings.number(Setting::gridLessons).value;
    const int classes = settings.number(Setting::gridClasses).value;
    rasp.setShape(std::max(rasp.rows(), lessons + 1), std::max(rasp.columns(), classes + 1));
    for (int i = 0; i < rasp.rows(); ++i)
        for (int j = 0; j < rasp.columns(); ++j)
            if (!rasp.rct[size_t(i)][size_t(j)].exists)
                YachRaskCreate(i, j);
}

int TimetableWindow::columnWidth() const
{
    // The width the settings window's slider shows; before the settings are read, the least.
    return columnWidthOnStep(program_.settings.number(Setting::columnWidth).value);
}

void TimetableWindow::YachRaskCreate(int i, int j)
{
    h = kRowHeight;
    const int w = columnWidth();
    const auto existing = [this](int row, int column) -> const CellRect * {
        if (row < 0 || column < 0 || row >= rasp.rows() || column >= rasp.columns())
            return nullptr;
        const CellRect &r = rasp.rct[size_t(row)][size_t(column)];
        return r.exists ? &r : nullptr;
    };

    CellRect cell;
    cell.exists = true;
    cell.geometry = cellGeometry(i, j, w); // unless the neighbours say otherwise, below
    if (i == 0) {
        cell.fill = kHeaderFill;
        cell.stroke = kHeaderStroke;
        cell.hitTest = false;
        if (const CellRect *left = existing(0, j - 1))
            cell.geometry.moveLeft(left->geometry.x() + left->geometry.width() - 1);
    } else if (j == 0) {
        cell.stroke = kCellStroke;
        cell.hitTest = false;
        cell.geometry.setHeight(h);
        if (const CellRect *above = existing(i - 1, 0))
            cell.geometry.moveTop(above->geometry.y() + above->geometry.height() - 1);
    } else {
        cell.stroke = kCellStroke;
        cell.geometry.setSize(QSize(w, h));
        if (const CellRect *header = existing(0, j))
            cell.geometry.moveLeft(header->geometry.x());
        if (const CellRect *number = existing(i, 0))
            cell.geometry.moveTop(number->geometry.y());
    }
    rasp.rct[size_t(i)][size_t(j)] = cell;

    CellLabel ur;
    if (i == 0) {
        ur = {LabelKind::Header, j == 0 ? QStringLiteral("№") : QString(), kWhite};
    } else if (j == 0) {
        ur = {LabelKind::LessonNumber, QString::number(i), kBlack};
    } else {
        ur = {LabelKind::Subject, QString(), kBlack};
    }
    rasp.ur[size_t(i)][size_t(j)] = ur;
    if (i >= 1 && j >= 1)
        rasp.kab[size_t(i)][size_t(j)] = CellLabel{LabelKind::Room, QString(), kRoomText};
    else
        rasp.kab[size_t(i)][size_t(j)].reset();
    rasp.uch[size_t(i)][size_t(j)].clear();
}

void TimetableWindow::ShirColon()
{
    const int w = columnWidth();
    // Before the first timetable there are no columns to fit; the window keeps its size.
    if (kol_klas > 0)
        resizeWithinScreen(QSize(std::max(timetableWindowWidth(kol_klas, w), topBarWidth()), height()));
    for (int i = 0; i < rasp.rows(); ++i) {
        for (int j = 1; j < rasp.columns(); ++j) {
            CellRect &cell = rasp.rct[size_t(i)][size_t(j)];
            cell.geometry.setWidth(w);
            if (i == 0) {
                const QRect &left = rasp.rct[0][size_t(j - 1)].geometry;
                cell.geometry.moveLeft(left.x() + left.width() - 1);
            } else {
                cell.geometry.moveLeft(rasp.rct[0][size_t(j)].geometry.x());
            }
        }
    }
    grid->cellsChanged();
}

int TimetableWindow::topBarWidth() const
{
    const int margin = Rct_prosl_1->width();
    return plateRowOf({Rct_prosl_1, Rct_dat, Rct_prosl_2}).end
        + plateRowOf({Rectangle1, Rectangle3, Rct_prosl_4, Rectangle5}).end + margin;
}

void TimetableWindow::KoordPlashek()
{
    const int x = placePlates({Rct_prosl_1, Rct_dat, Rct_prosl_2});
    Rct_uch->setGeometry(x, 0, std::max(0, Rct_top->width() - x), kBarHeight);
    placePlates({Rectangle1, Rectangle3, Rct_prosl_4, Rectangle5});
    repaintTopBar();
}

// ---- Loading the timetable

void TimetableWindow::showToday(bool menu)
{
    program_.state.dat_vibor = 0;
    DateEdit1->setDate(program_.clock->now().date());
    program_.state.dat_vibor = 1;
    if (freeRooms_)
        freeRooms_->hide();
    for (Panel *page : {Rct_rasp, Rct_menu, Rct_osh, Rct_uch})
        page->hide();
    if (menu) {
        Rectangle3->hide();
        LoadMenu();
    } else {
        LoadRasp();
    }
}

QString TimetableWindow::download(const QString &url)
{
    // The user asked for this page: the pointer shows the wait.
    const BusyCursor busy;
    return program_.httpGet(url);
}

void TimetableWindow::LoadRasp()
{
    const AppState &s = program_.state;
    const QString answer = download(timetableUrl(s.serverAddress, s.httpPort, DateEdit1->text()));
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
    Timer1->start();
    emptyText->setText(noTimetableText());
    Rct_rasp->hide();
    Rct_uch->hide();
    Rct_osh->show();
    Rectangle3->hide();
    centreOnScreen();
}

void TimetableWindow::showTimetable(const Timetable &t)
{
    Timer1->stop();
    resetTeacherBox();
    kol_ur = t.kol_ur;
    kol_klas = t.kol_klas;
    buildStoredGrid();
    growGridFor(t);
    resetCells();
    writeTexts(t);
    shown_ = t;

    AppState &s = program_.state;
    s.combo_vibor = 0;
    SortCombo();
    ComboBox1->setCurrentIndex(0);
    s.combo_vibor = 1;

    resizeWithinScreen(QSize(width(), timetableWindowHeight(kol_ur, Rct_top->height())));
    showStatusStripForDate();
    ShirColon();
    centreOnScreen();
    Rct_osh->hide();
    Rct_uch->show();
    Rct_rasp->show();
}

void TimetableWindow::growGridFor(const Timetable &t)
{
    const GridGrowth growth = growGrid(gridClasses(), gridLessons(), t.kol_ur, t.kol_klas);
    if (growth.newCells.empty())
        return;
    rasp.setShape(growth.max_ur + 1, growth.klass + 1);
    for (const CellIndex &c : growth.newCells)
        YachRaskCreate(c.i, c.j);
    for (const SettingCell &cell : growth.settings)
        program_.settings.setNumber(cell.setting, cell.value);
}

void TimetableWindow::resetCells()
{
    for (int i = 0; i < rasp.rows(); ++i) {
        for (int j = 0; j < rasp.columns(); ++j) {
            CellRect &cell = rasp.rct[size_t(i)][size_t(j)];
            cell.visible = cellShown(i, j, kol_ur, kol_klas);
            if (!cell.visible)
                continue;
            cell.hint.clear();
            if (i >= 1) {
                cell.fill = kWhite;
                rasp.ur[size_t(i)][size_t(j)].colour = kBlack;
            }
            if (auto &room = rasp.kab[size_t(i)][size_t(j)])
                room->colour = kRoomText;
        }
    }
}

void TimetableWindow::writeTexts(const Timetable &t)
{
    for (int j = 1; j <= t.kol_klas; ++j)
        rasp.ur[0][size_t(j)].text = urText(t, 0, j);
    for (int i = 1; i <= t.kol_ur; ++i) {
        for (int j = 1; j <= t.kol_klas; ++j) {
            const TimetableCell &cell = t.cell(i, j);
            rasp.ur[size_t(i)][size_t(j)].text = cell.subject;
            rasp.kab[size_t(i)][size_t(j)]->text = cell.room;
            rasp.rct[size_t(i)][size_t(j)].hint = cell.hint;
            rasp.uch[size_t(i)][size_t(j)] = cell.uch;
            for (const QString &name : cell.teachers)
                DobVCombo(name);
        }
    }
}

void TimetableWindow::showStatusStripForDate()
{
    Rectangle3->setVisible(program_.state.clockTextCurrent && DateEdit1->text() == today());
}

void TimetableWindow::putBackShownDate()
{
    if (!shownDate_.isValid())
        return;
    AppState &s = program_.state;
    s.dat_vibor = 0;
    DateEdit1->setDate(shownDate_);
    s.dat_vibor = 1;
}

void TimetableWindow::finishLoad(const QString &organisation)
{
    shownDate_ = DateEdit1->date();
    setWindowTitle(timetableCaption(organisation));
    show();
    keepOnScreen();
    raise();
    activateWindow();
    ComboBox1->setFocus();
    KoordPlashek();
}

void TimetableWindow::repaintTopBar()
{
    // The bar's shadow is drawn around it on the window: when plates come or go, the whole
    // strip is painted again so that no shadow of a plate that went stays behind.
    Rct_top->update();
    update(Rct_top->geometry().adjusted(-8, -8, 8, 8));
}

QString TimetableWindow::today() const
{
    return program_.clock->now().date().toString(program_.config.dateFormat);
}

void TimetableWindow::centreOnScreen()
{
    const QScreen *s = screen();
    if (!s)
        return;
    const QSize frame = frameGeometry().size() - size();
    move(placedOnScreen(s->availableGeometry(), size() + frame));
}

void TimetableWindow::keepOnScreen()
{
    // Once shown, the window's frame is known: it too has to fit.
    resizeWithinScreen(size());
    centreOnScreen();
}

void TimetableWindow::resizeWithinScreen(QSize wanted)
{
    const QScreen *s = screen();
    const QSize frame = frameGeometry().size() - size();
    resize(s ? cappedWindowSize(wanted, s->availableGeometry().size(), frame) : wanted);
}

// ---- Teacher box and filter

void TimetableWindow::resetTeacherBox()
{
    AppState &s = program_.state;
    s.combo_vibor = 0;
    ComboBox1->clear();
    teacherNames_.clear();
    ComboBox1->addItem(noTeacherItem());
    s.combo_vibor = 1;
}

void TimetableWindow::DobVCombo(const QString &s)
{
    if (teacherNames_.contains(s))
        return;
    teacherNames_.insert(s);
    ComboBox1->addItem(s);
}

void TimetableWindow::SortCombo()
{
    QStringList items;
    for (int k = 0; k < ComboBox1->count(); ++k)
        items << ComboBox1->itemText(k);
    ::SortCombo(items);
    for (int k = 1; k < ComboBox1->count(); ++k)
        ComboBox1->setItemText(k, items[k]);
}

void TimetableWindow::paintCell(int i, int j, const CellColours &colours)
{
    rasp.rct[size_t(i)][size_t(j)].fill = colours.fill;
    rasp.ur[size_t(i)][size_t(j)].colour = colours.subject;
    if (auto &room = rasp.kab[size_t(i)][size_t(j)])
        room->colour = colours.room;
}

void TimetableWindow::SbrosVidelen()
{
    const CellColours plain = dataCellColours(false);
    for (int i = 1; i <= kol_ur; ++i)
        for (int j = 1; j <= kol_klas; ++j)
            paintCell(i, j, plain);
    grid->update();
}

void TimetableWindow::ComboBox1Change()
{
    if (program_.state.combo_vibor != 1 || ComboBox1->currentIndex() < 0)
        return;
    const QString teacher = ComboBox1->currentText();
    SbrosVidelen();
    if (teacher == noTeacherItem())
        return;
    const CellMarks marks = teacherHighlight(shown_, teacher);
    const CellColours green = dataCellColours(true);
    for (int i = 1; i <= kol_ur; ++i)
        for (int j = 1; j <= kol_klas; ++j)
            if (marks[size_t(i - 1)][size_t(j - 1)])
                paintCell(i, j, green);
    grid->update();
}

void TimetableWindow::RaspRctClick(int, int)
{
    SbrosVidelen();
    AppState &s = program_.state;
    s.combo_vibor = 0;
    ComboBox1->setCurrentIndex(0);
    s.combo_vibor = 1;
}

// ---- Date picker and animation

void TimetableWindow::DateEdit1OpenPicker()
{
    vibr_dat = DateEdit1->text();
}

void TimetableWindow::DateEdit1ClosePicker()
{
    if (program_.state.dat_vibor != 1 || DateEdit1->text() == vibr_dat)
        return;
    if (freeRooms_)
        freeRooms_->FormClose();
    switch (pageModeOfCaption(windowTitle())) {
    case PageMode::Menu:
        LoadMenu();
        break;
    case PageMode::Timetable:
        LoadRasp();
        break;
    case PageMode::None:
        break;
    }
}

void TimetableWindow::Timer1Timer()
{
    if (ImageList1.empty())
        ImageList1 = emptyStateFrames();
    AppState &s = program_.state;
    const AnimationStep step = nextAnimationStep(s.nextFrame, s.frameStep);
    Image1->setPixmap(ImageList1[size_t(std::clamp(step.frame, 0, int(ImageList1.size()) - 1))]);
    s.nextFrame = step.nextFrame;
    s.frameStep = step.frameStep;
}

// ---- Menu page

QString TimetableWindow::organizac() const
{
    return program_.config.organizac.isEmpty() ? shown_.organisation : program_.config.organizac;
}

void TimetableWindow::LoadMenu()
{
    setWindowTitle(menuCaption(organizac()));
    const AppState &s = program_.state;
    const QString answer = download(urlMenu(s.serverAddress, s.httpPort, DateEdit1->text()));
    const MenuAnswer result = readMenuAnswer(answer);
    switch (result.kind) {
    case MenuAnswer::Kind::RequestFailed:
        hide();
        program_.showMessage(result.message);
        return;
    case MenuAnswer::Kind::EmptyMenu:
        Timer1->start();
        emptyText->setText(noMenuText());
        Rct_menu->hide();
        Rct_osh->show();
        break;
    case MenuAnswer::Kind::Page:
        Rct_menu->show();
        Rct_osh->hide();
        TextInWeb(WebBrowser1, result.page);
        resizeWithinScreen(QSize(kMenuWindowWidth, kMenuWindowHeight));
        centreOnScreen();
        break;
    }
    repaintTopBar();
    show();
    keepOnScreen();
    raise();
    activateWindow();
}

void TimetableWindow::TextInWeb(WebBrowser *web, const QString &s)
{
    web->loadHtml(s);
}

void TimetableWindow::menuPageFinished(bool ok)
{
    if (ok)
        return;
    // No page of an earlier date may stand under this one's: the view is emptied.
    WebBrowser1->release();
    program_.showMessage(menuNotShownMessage());
}

// ---- Free rooms and copy

void TimetableWindow::Image2Click()
{
    const AppState &s = program_.state;
    const QString answer = download(roomListUrl(s.serverAddress, s.httpPort));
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

void TimetableWindow::Image9Click()
{
    QString error;
    if (!StrToClipboard(timetableHtml(shown_), timetableText(shown_), &error))
        ErrorReport::show(error);
}

// ---- Window events

bool TimetableWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Rct_top && event->type() == QEvent::Resize) {
        KoordPlashek();
    } else if (watched == picker_ && picker_) {
        if (event->type() == QEvent::Show) {
            DateEdit1OpenPicker();
        } else if (event->type() == QEvent::Hide) {
            // After the picker has put its date into the editor and finished closing.
            QMetaObject::invokeMethod(this, &TimetableWindow::DateEdit1ClosePicker, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TimetableWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    FormClose();
}

void TimetableWindow::FormClose()
{
    Timer1->stop();
    // Closing the free-rooms window would bring this one back; both end up hidden.
    if (freeRooms_)
        freeRooms_->closeWithTimetable();
}

void TimetableWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!Rct_osh->isHidden())
        Timer1->start();
}

void TimetableWindow::hideEvent(QHideEvent *event)
{
    // A hidden window needs no animation, and no browser: its helper ends and gives its
    // memory back; showing them again restarts them.
    Timer1->stop();
    WebBrowser1->release();
    QWidget::hideEvent(event);
}

void TimetableWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Rct_fon->setGeometry(rect());
    Rct_fon->lower();
}

void TimetableWindow::showClockText(const QString &text)
{
    Label3->setText(text);
}

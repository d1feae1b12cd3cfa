/*
 * Shows the clock's status text between two scheme arrows and owns the tray icon with its menu.
 * Text and arrow visibility come in through ClockStatus signals, while arrow clicks go straight to
 * BellClock and menu choices mostly to ProgramContext. The widget does not position itself on
 * screen: it starts out of sight and emits placementWanted when its size changes while visible.
 * The text colour is the state that ties things together, since it selects the arrow pair, the
 * label's style and the backdrop.
 */
#include "shell_ui/clock_widget.h"

#include "model/bell_clock.h"
#include "model/program_context.h"
#include "platform_ui/window_flags.h"
#include "shell_ui/backdrop.h"
#include "shell_ui/fitted_label.h"
#include "widgets_ui/picture_button.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>

// The label starts white to match whiteText_, and the arrows start hidden. The layout is filled
// after the label and arrows exist, and the tray is built last.
ClockWidget::ClockWidget(ProgramContext &program, BellClock &clock)
    : QWidget(nullptr, placedWindowFlags())
    , program_(program)
    , clock_(clock)
{
    setObjectName(QStringLiteral("clockWidget"));
    setWindowTitle(QStringLiteral("Время"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The widget keeps its width whatever the text: it is placed by its size, and a wider
    // text must not move its left edge.
    setFixedWidth(designWidth);
    resize(designWidth, designHeight);

    // Its text is fitted into the fixed width: a smaller font, then "…".
    statusLabel_ = new FittedLabel(QStringLiteral("Перейдите в настройки"), this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setAlignment(Qt::AlignCenter);
    statusLabel_->setTextFormat(Qt::PlainText);
    QFont bold = statusLabel_->font();
    bold.setBold(true);
    statusLabel_->setFont(bold);
    statusLabel_->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    // Ignoring the label's width hint keeps a long text from pressing on the fixed width; the
    // height hint still counts, so the number of lines can change the height.
    statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    const QString previousScheme = QStringLiteral("Предыдущее расписание звонков");
    const QString nextScheme = QStringLiteral("Следующее расписание звонков");
    whiteLeftArrow_ = makeArrow(QStringLiteral("whiteLeftArrow"), previousScheme, QStringLiteral(":/images/arrow_left_white.png"));
    whiteRightArrow_ = makeArrow(QStringLiteral("whiteRightArrow"), nextScheme, QStringLiteral(":/images/arrow_right_white.png"));
    blackLeftArrow_ = makeArrow(QStringLiteral("blackLeftArrow"), previousScheme, QStringLiteral(":/images/arrow_left_black.png"));
    blackRightArrow_ = makeArrow(QStringLiteral("blackRightArrow"), nextScheme, QStringLiteral(":/images/arrow_right_black.png"));
    // Both colours of an arrow are wired alike, so switching the colour needs no reconnecting.
    for (PictureButton *left : {whiteLeftArrow_, blackLeftArrow_})
        connect(left, &PictureButton::clicked, &clock_, &BellClock::previousScheme);
    for (PictureButton *right : {whiteRightArrow_, blackRightArrow_})
        connect(right, &PictureButton::clicked, &clock_, &BellClock::nextScheme);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(whiteLeftArrow_);
    row->addWidget(blackLeftArrow_);
    // The stretch gives the label all the width the arrows leave: 302 - 2 * 15 = 272 with one pair
    // shown. Hidden arrows take no room in the layout, so the unused pair leaves no gap.
    row->addWidget(statusLabel_, 1);
    row->addWidget(whiteRightArrow_);
    row->addWidget(blackRightArrow_);

    followClockStatus();

    // Off screen until the placement timer brings the widget to the bottom centre.
    move(-width(), -height());
    buildTray();
}

PictureButton *ClockWidget::makeArrow(const QString &name, const QString &accessibleName, const QString &picture)
{
    auto *arrow = new PictureButton(this);
    arrow->setObjectName(name);
    arrow->setAccessibleName(accessibleName);
    arrow->setFixedSize(15, 36);
    arrow->setPixmap(QPixmap(picture));
    // An explicit hide survives the parent being shown; without it all four arrows would appear
    // together with the widget.
    arrow->hide();
    return arrow;
}

void ClockWidget::buildTray()
{
    QIcon icon(program_.path(QStringLiteral("logo.ico")));
    if (icon.availableSizes().isEmpty())
        icon = QIcon(QStringLiteral(":/images/panel_bells.png")); // no usable logo.ico
    trayIcon_ = new QSystemTrayIcon(icon, this);
    trayIcon_->setObjectName(QStringLiteral("trayIcon"));
    trayIcon_->setToolTip(QStringLiteral("Урокомер \"Звонкоград\""));
    connect(trayIcon_, &QSystemTrayIcon::activated, this, &ClockWidget::openSettingsOnDoubleClick);

    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("trayMenu"));
    // These two signals cover every way the menu opens, from the tray icon or through popUpMenu,
    // so menuOpen_ needs no other upkeep.
    connect(trayMenu_, &QMenu::aboutToShow, this, [this] { setTrayMenuOpen(true); });
    connect(trayMenu_, &QMenu::aboutToHide, this, [this] { setTrayMenuOpen(false); });
    QMenu *bellsMenu = trayMenu_->addMenu(QStringLiteral("Звонки"));
    bellsMenu->setObjectName(QStringLiteral("bellsMenu"));
    // The generic parameter lets each entry pass its own lambda. With the widget as context
    // object, the connections end when it is destroyed.
    const auto entry = [this](QMenu *menu, const char *name, const QString &caption, auto chosen) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, chosen);
        return action;
    };
    entry(bellsMenu, "settingsEntry", QStringLiteral("Настройка"), [this] { program_.openSettings(true); });
    entry(bellsMenu, "refreshEntry", QStringLiteral("Обновить"), [this] { program_.reloadSchemes(); });
    entry(bellsMenu, "ringBellEntry", QStringLiteral("Подать звонок"), [this] { clock_.ringBellNow(); });
    // Only these two actions are kept as members, because setServerEntriesEnabled has to reach
    // them later.
    timetableEntry_ = entry(trayMenu_, "timetableEntry", QStringLiteral("Расписание уроков"),
                            [this] { program_.showTimetable(false); });
    menuEntry_ = entry(trayMenu_, "menuEntry", QStringLiteral("Меню"), [this] { program_.showTimetable(true); });
    // Exit goes through close(), so it ends the program by the same path as closing the window:
    // closeEvent, then endProgram.
    entry(trayMenu_, "exitEntry", QStringLiteral("Выход"), [this] { close(); });
    trayIcon_->setContextMenu(trayMenu_);
    trayIcon_->show();
}

// Other activation reasons are ignored here; the context menu is opened by the tray icon itself
// through setContextMenu.
void ClockWidget::openSettingsOnDoubleClick(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        program_.openSettings(true);
}

void ClockWidget::setTrayMenuOpen(bool open)
{
    menuOpen_ = open; // the placement waits while the menu is open
}

// Relies on buildTray having run, which the constructor guarantees, so the pointers need no null
// check.
void ClockWidget::setServerEntriesEnabled(bool enabled)
{
    timetableEntry_->setEnabled(enabled);
    menuEntry_->setEnabled(enabled);
}

void ClockWidget::popUpMenu(const QPoint &where)
{
    trayMenu_->popup(where);
}

void ClockWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // Desktops without a tray: the same menu opens on a right click on the widget.
    popUpMenu(event->globalPos());
}

void ClockWidget::paintEvent(QPaintEvent *)
{
    // With no backdrop nothing is filled, and the translucent window lets the desktop show through
    // around the text and arrows.
    if (backdrop_)
        QPainter(this).fillRect(rect(), *backdrop_);
}

void ClockWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Placed by its size: a text of another height (the first tick's two lines) places it again
    // at once rather than at the next run of the placement timer.
    if (isVisible())
        emit placementWanted();
}

void ClockWidget::closeEvent(QCloseEvent *event)
{
    event->accept();
    program_.endProgram();
}

// The text and the arrows follow the clock's status, whoever changes it.
void ClockWidget::followClockStatus()
{
    ClockStatus &status = program_.clockStatus;
    // The signals report only later changes, so the current text is read once here.
    statusLabel_->setText(status.shownText());
    connect(&status, &ClockStatus::shownTextChanged, statusLabel_, &FittedLabel::setText);
    connect(&status, &ClockStatus::arrowsShownChanged, this, &ClockWidget::showArrows);
    connect(&status, &ClockStatus::textShownChanged, statusLabel_, &QWidget::setVisible);
}

// Rereads the status instead of taking a value, so it serves both the signal and a colour change.
// At most one pair is visible: with arrows shown and whiteText_ false, only the black ones.
void ClockWidget::showArrows()
{
    const bool shown = program_.clockStatus.arrowsShown();
    whiteLeftArrow_->setVisible(shown && whiteText_);
    whiteRightArrow_->setVisible(shown && whiteText_);
    blackLeftArrow_->setVisible(shown && !whiteText_);
    blackRightArrow_->setVisible(shown && !whiteText_);
}

void ClockWidget::applyTextColour(bool white)
{
    // Set first, because setArrowsShown may run showArrows through its signal, and that reads
    // whiteText_. The direct showArrows call below swaps the pairs even when the arrows were
    // already shown and only the colour differs. The backdrop comes last, as it also depends on
    // the new colour.
    whiteText_ = white;
    program_.clockStatus.setArrowsShown(true);
    showArrows();
    statusLabel_->setStyleSheet(white ? QStringLiteral("color: #FFFFFF;") : QStringLiteral("color: #020202;"));
    refreshBackdrop();
}

// Asks about compositing afresh on each call, so a compositor starting or stopping is noticed at
// the next one. The signal goes out even when the colour is the same; SidePanel::setBackdrop drops
// repeats itself.
void ClockWidget::refreshBackdrop()
{
    const std::optional<QColor> colour = solidBackdrop(program_.screenComposites(), whiteText_);
    setBackdrop(colour);
    emit backdropChanged(colour);
}

void ClockWidget::setBackdrop(std::optional<QColor> colour)
{
    // Skips the repaint when nothing changed, which keeps frequent refreshes cheap.
    if (colour == backdrop_)
        return;
    backdrop_ = colour;
    update();
}

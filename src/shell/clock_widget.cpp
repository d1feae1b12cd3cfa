/*
 * Shows the clock's status text between two arrows and offers the program's commands in a tray
 * menu. Text and arrow visibility arrive as signals from the shared clock status, while arrow
 * clicks and menu choices go out to the clock or the program context. The text colour decides
 * which pair of arrows is visible and is also passed on when the backdrop is chosen. Closing the
 * window, by the menu or otherwise, ends the program.
 */
#include "shell/clock_widget.h"

#include "model/bell_clock.h"
#include "model/program_context.h"
#include "platform/autostart_folder.h"
#include "platform/picture_button.h"
#include "platform/window_flags.h"
#include "shell/backdrop.h"
#include "shell/fitted_label.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>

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
    Label1 = new FittedLabel(QStringLiteral("Перейдите в настройки"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    // With the width hint ignored, a long text cannot demand more room than the layout leaves: 302
    // less two 15-pixel arrows, so 272 while a pair is shown.
    Label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    Image1 = makeArrow(QStringLiteral(":/images/arrow_left_white.png"));
    Image2 = makeArrow(QStringLiteral(":/images/arrow_right_white.png"));
    Image3 = makeArrow(QStringLiteral(":/images/arrow_left_black.png"));
    Image4 = makeArrow(QStringLiteral(":/images/arrow_right_black.png"));
    // The white and the black arrow of a side do the same thing; showArrows lets at most one of
    // them be seen.
    for (PictureButton *left : {Image1, Image3})
        connect(left, &PictureButton::clicked, this, &ClockWidget::previousScheme);
    for (PictureButton *right : {Image2, Image4})
        connect(right, &PictureButton::clicked, this, &ClockWidget::nextScheme);

    // Both arrows of a side sit next to each other in the row. A hidden widget takes no space in a
    // layout, so swapping the pairs does not shift the label.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(Image1);
    row->addWidget(Image3);
    row->addWidget(Label1, 1);
    row->addWidget(Image2);
    row->addWidget(Image4);

    Timer2 = clock_.tickTimer();
    MediaPlayer2 = clock_.musicPlayer();
    followClockStatus();

    FormCreate();
}

// An arrow is hidden explicitly, so showing the widget does not reveal it; it appears once
// showArrows finds the status asking for arrows.
PictureButton *ClockWidget::makeArrow(const QString &picture)
{
    auto *arrow = new PictureButton(this);
    arrow->setFixedSize(15, 36);
    arrow->setPixmap(QPixmap(picture));
    arrow->hide();
    return arrow;
}

void ClockWidget::FormCreate()
{
    // Off screen until the placement timer brings the widget to the bottom centre.
    move(-width(), -height());
    buildTray();
}

void ClockWidget::buildTray()
{
    QIcon icon(program_.path(QStringLiteral("logo.ico")));
    // An icon made from a missing or unreadable file reports no sizes, which is how the fallback
    // is chosen.
    if (icon.availableSizes().isEmpty())
        icon = QIcon(QStringLiteral(":/images/panel_bells.png")); // no usable logo.ico
    TrayIcon = new QSystemTrayIcon(icon, this);
    TrayIcon->setToolTip(QStringLiteral("Урокомер \"Звонкоград\""));
    connect(TrayIcon, &QSystemTrayIcon::activated, this, &ClockWidget::TrayDblClick);

    PopupVCL = new QMenu(this);
    connect(PopupVCL, &QMenu::aboutToShow, this, &ClockWidget::PopupVCLPopup);
    connect(PopupVCL, &QMenu::aboutToHide, this, &ClockWidget::PopupVCLClose);
    QMenu *N1 = PopupVCL->addMenu(QStringLiteral("Звонки"));
    // Builds one menu entry. Its name serves both as the object name and as the key MenuVCL
    // dispatches on, so a new entry needs a branch there too. The lambda keeps the bare pointer,
    // which is sound for string literals because they live as long as the program.
    const auto item = [this](QMenu *menu, const char *name, const QString &caption) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, name] { MenuVCL(QString::fromLatin1(name)); });
        return action;
    };
    item(N1, "N5", QStringLiteral("Настройка"));
    item(N1, "N6", QStringLiteral("Обновить"));
    item(N1, "N7", QStringLiteral("Подать звонок"));
    mas_popup_men[2] = item(PopupVCL, "N2", QStringLiteral("Расписание уроков"));
    mas_popup_men[3] = item(PopupVCL, "N3", QStringLiteral("Меню"));
    mas_popup_men[4] = item(PopupVCL, "N4", QStringLiteral("Выход"));
    // The tray icon does not take ownership of the menu; the widget is its parent, and
    // contextMenuEvent opens the same menu.
    TrayIcon->setContextMenu(PopupVCL);
    TrayIcon->show();
}

// The tray reports single, middle and context clicks through the same signal, so every reason but
// the double click is dropped here.
void ClockWidget::TrayDblClick(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        program_.openSettings(true);
}

// Runs the command behind a menu entry's name; an unknown name does nothing. Exit goes through
// close(), so it takes the same path as closing the window and ends the program in closeEvent.
void ClockWidget::MenuVCL(const QString &name)
{
    if (name == QLatin1String("N2"))
        openTimetable();
    else if (name == QLatin1String("N3"))
        openMenu();
    else if (name == QLatin1String("N4"))
        close();
    else if (name == QLatin1String("N5"))
        program_.openSettings(true);
    else if (name == QLatin1String("N6"))
        program_.reloadSchemes();
    else if (name == QLatin1String("N7"))
        clock_.ringBellNow();
}

void ClockWidget::PopupVCLPopup()
{
    program_.state.trayMenuOpen = true; // the placement waits while the menu is open
}

void ClockWidget::PopupVCLClose()
{
    program_.state.trayMenuOpen = false;
}

void ClockWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // Desktops without a tray: the same menu opens on a right click on the widget.
    PopupVCL->popup(event->globalPos());
}

// Without a backdrop nothing is painted, and the translucent window lets the desktop show through
// around the text.
void ClockWidget::paintEvent(QPaintEvent *)
{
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
    // The signals report later changes, so the text already in the status has to be copied once by
    // hand.
    Label1->setText(status.text());
    connect(&status, &ClockStatus::textChanged, Label1, &FittedLabel::setText);
    connect(&status, &ClockStatus::arrowsShownChanged, this, &ClockWidget::showArrows);
    connect(&status, &ClockStatus::textShownChanged, Label1, &QWidget::setVisible);
}

// An arrow needs both the status's consent and the matching colour. With arrows shown and white
// text, Image1 and Image2 are visible; with black text, Image3 and Image4; with arrows off, none.
void ClockWidget::showArrows()
{
    const bool shown = program_.clockStatus.arrowsShown();
    Image1->setVisible(shown && whiteText_);
    Image2->setVisible(shown && whiteText_);
    Image3->setVisible(shown && !whiteText_);
    Image4->setVisible(shown && !whiteText_);
}

// The colour is recorded first because showArrows and refreshBackdrop both read it. showArrows is
// called directly as well: when the arrows were already on, a change of colour alone leaves the
// status flag as it was, yet the pairs must swap. Calling this also turns the arrows on again
// after hideArrows.
void ClockWidget::applyTextColour(bool white)
{
    whiteText_ = white;
    program_.clockStatus.setArrowsShown(true);
    showArrows();
    Label1->setStyleSheet(white ? QStringLiteral("color: #FFFFFF;") : QStringLiteral("color: #020202;"));
    refreshBackdrop();
}

void ClockWidget::refreshBackdrop()
{
    const std::optional<QColor> colour = solidBackdrop(program_.screenComposites(), whiteText_);
    setBackdrop(colour);
    // Sent even when the colour is the same as before, since setBackdrop's early return covers
    // just this widget's own repaint.
    emit backdropChanged(colour);
}

void ClockWidget::setBackdrop(std::optional<QColor> colour)
{
    if (colour == backdrop_)
        return;
    backdrop_ = colour;
    update();
}

// Goes through the shared status rather than hiding the pictures here, so a later showArrows does
// not bring them back.
void ClockWidget::hideArrows()
{
    program_.clockStatus.setArrowsShown(false);
}

void ClockWidget::loadScheme(const QString &im)
{
    clock_.loadScheme(im);
}

void ClockWidget::tick()
{
    clock_.tick();
}

void ClockWidget::previousScheme()
{
    clock_.previousScheme();
}

void ClockWidget::nextScheme()
{
    clock_.nextScheme();
}

// Zero opens the full form; any other value opens the schedules alone.
void ClockWidget::openSettingsForm(int skrit)
{
    program_.openSettings(skrit == 0);
}

void ClockWidget::openTimetable()
{
    program_.showTimetable(false);
}

void ClockWidget::openMenu()
{
    program_.showTimetable(true);
}

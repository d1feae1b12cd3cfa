#include "shell/clock_widget.h"

#include "clock/announcement.h"
#include "clock/bell_schedule.h"
#include "editor/bell_editor.h"
#include "platform/autostart_folder.h"
#include "platform/event_log.h"
#include "platform/media_player.h"
#include "platform/picture_button.h"
#include "platform/text_file.h"
#include "platform/window_flags.h"
#include "settings_window/settings_window.h"
#include "shell/backdrop.h"
#include "shell/fitted_label.h"
#include "shell/program.h"
#include "shell/side_panel.h"
#include "timetable/free_rooms_window.h"
#include "timetable/timetable_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>

TForm1::TForm1(Program &program)
    : QWidget(nullptr, placedWindowFlags())
    , program_(program)
{
    setObjectName(QStringLiteral("Form1"));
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
    Label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    Image1 = makeArrow(QStringLiteral(":/images/arrow_left_white.png"));
    Image2 = makeArrow(QStringLiteral(":/images/arrow_right_white.png"));
    Image3 = makeArrow(QStringLiteral(":/images/arrow_left_black.png"));
    Image4 = makeArrow(QStringLiteral(":/images/arrow_right_black.png"));
    for (PictureButton *left : {Image1, Image3})
        connect(left, &PictureButton::clicked, this, &TForm1::Image1Click);
    for (PictureButton *right : {Image2, Image4})
        connect(right, &PictureButton::clicked, this, &TForm1::Image2Click);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(Image1);
    row->addWidget(Image3);
    row->addWidget(Label1, 1);
    row->addWidget(Image2);
    row->addWidget(Image4);

    Timer2 = new SecondTimer([clock = program_.clock] { return clock->now(); }, this);
    connect(Timer2, &SecondTimer::timeout, this, &TForm1::Timer2Timer);
    followClockStatus();
    Timer1 = new QTimer(this);
    Timer1->setInterval(7000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    MediaPlayer1 = program_.makeMediaPlayer(this);
    MediaPlayer2 = program_.makeMediaPlayer(this);
    connect(MediaPlayer1, &MediaPlayer::finished, this, &TForm1::announcementEnded);
    connect(MediaPlayer1, &MediaPlayer::failed, this, &TForm1::announcementEnded);
    connect(MediaPlayer2, &MediaPlayer::finished, this, &TForm1::trackEnded);
    connect(MediaPlayer2, &MediaPlayer::failed, this, &TForm1::trackFailed);

    FormCreate();
}

PictureButton *TForm1::makeArrow(const QString &picture)
{
    auto *arrow = new PictureButton(this);
    arrow->setFixedSize(15, 36);
    arrow->setPixmap(QPixmap(picture));
    arrow->hide();
    return arrow;
}

void TForm1::FormCreate()
{
    AppState &s = program_.state;
    s.avtozagr = autostartFolder();
    // Off screen until the placement timer brings the widget to the bottom centre.
    move(-width(), -height());
    buildTray();
    s.stop_obnov_spis = 0;
    s.start_prog = 1;
    s.star_status = 0;
}

void TForm1::buildTray()
{
    QIcon icon(program_.path(QStringLiteral("logo.ico")));
    if (icon.availableSizes().isEmpty())
        icon = QIcon(QStringLiteral(":/images/panel_bells.png")); // no usable logo.ico
    TrayIcon = new QSystemTrayIcon(icon, this);
    TrayIcon->setToolTip(QStringLiteral("Урокомер \"Звонкоград\""));
    connect(TrayIcon, &QSystemTrayIcon::activated, this, &TForm1::TrayDblClick);

    PopupVCL = new QMenu(this);
    connect(PopupVCL, &QMenu::aboutToShow, this, &TForm1::PopupVCLPopup);
    connect(PopupVCL, &QMenu::aboutToHide, this, &TForm1::PopupVCLClose);
    QMenu *N1 = PopupVCL->addMenu(QStringLiteral("Звонки"));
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
    TrayIcon->setContextMenu(PopupVCL);
    TrayIcon->show();
}

void TForm1::TrayDblClick(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        LoadOknoNastrojki(0);
}

void TForm1::MenuVCL(const QString &name)
{
    if (name == QLatin1String("N2"))
        ClickRasp();
    else if (name == QLatin1String("N3"))
        ClickMenu();
    else if (name == QLatin1String("N4"))
        close();
    else if (name == QLatin1String("N5"))
        LoadOknoNastrojki(0);
    else if (name == QLatin1String("N6"))
        program_.Form3->ServLockal();
    else if (name == QLatin1String("N7"))
        ringBellNow();
}

void TForm1::PopupVCLPopup()
{
    program_.Form4->Timer3->stop();
    program_.state.IsMenuOpen = true;
}

void TForm1::PopupVCLClose()
{
    program_.state.IsMenuOpen = false;
    program_.Form4->Timer3->start();
}

void TForm1::contextMenuEvent(QContextMenuEvent *event)
{
    // Desktops without a tray: the same menu opens on a right click on the widget.
    PopupVCL->popup(event->globalPos());
}

void TForm1::paintEvent(QPaintEvent *)
{
    if (backdrop_)
        QPainter(this).fillRect(rect(), *backdrop_);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Placed by its size: a text of another height (the first tick's two lines) places it again
    // at once rather than at the next run of the placement timer.
    if (isVisible() && program_.Form4)
        program_.Form4->Timer3Timer();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    event->accept();
    program_.endProgram();
}

// The text, the arrows and the tick follow the clock's status, whoever changes it.
void TForm1::followClockStatus()
{
    ClockStatus &status = program_.clockStatus;
    Label1->setText(status.text());
    connect(&status, &ClockStatus::textChanged, Label1, &FittedLabel::setText);
    connect(&status, &ClockStatus::arrowsShownChanged, this, &TForm1::showArrows);
    connect(&status, &ClockStatus::textShownChanged, Label1, &QWidget::setVisible);
    connect(&status, &ClockStatus::tickingChanged, this, [this](bool ticking) {
        if (ticking)
            Timer2->start();
        else
            Timer2->stop();
    });
}

void TForm1::showArrows()
{
    const bool shown = program_.clockStatus.arrowsShown();
    Image1->setVisible(shown && whiteText_);
    Image2->setVisible(shown && whiteText_);
    Image3->setVisible(shown && !whiteText_);
    Image4->setVisible(shown && !whiteText_);
}

void TForm1::applyTextColour(bool white)
{
    whiteText_ = white;
    program_.clockStatus.setArrowsShown(true);
    showArrows();
    Label1->setStyleSheet(white ? QStringLiteral("color: #FFFFFF;") : QStringLiteral("color: #020202;"));
    refreshBackdrop();
}

void TForm1::refreshBackdrop()
{
    const std::optional<QColor> colour = solidBackdrop(program_.screenComposites(), whiteText_);
    setBackdrop(colour);
    if (program_.Form4)
        program_.Form4->setBackdrop(colour);
}

void TForm1::setBackdrop(std::optional<QColor> colour)
{
    if (colour == backdrop_)
        return;
    backdrop_ = colour;
    update();
}

void TForm1::hideArrows()
{
    program_.clockStatus.setArrowsShown(false);
}

void TForm1::LoadFile(const QString &im)
{
    const QString path = program_.path(program_.state.dir_spis + QLatin1Char('/') + im + QStringLiteral(".ini"));
    QString error;
    const std::optional<QStringList> lines = readTextLines(path, program_.config.codepage, &error);
    logSchemeLoad(path, lines.has_value());
    // Neither a short file nor a missing one may leave the times of the scheme before it: a
    // scheme without a readable file has no bells.
    program_.state.zvon = Zvon();
    if (lines) {
        program_.fileProblems.forget(path);
        readSchemeInto(program_.state.zvon, *lines);
    } else {
        program_.fileProblems.show(path, error);
    }
    program_.state.start_prog = 1;
}

void TForm1::Timer2Timer()
{
    if (tickGuard_.silent(program_.clock->now()))
        program_.state.start_prog = 1;
    followCalendar();
    ringWarningIfDue();
    Soob();
}

int TForm1::schemeCount() const
{
    return program_.schemes.count();
}

void TForm1::showIfAllowed()
{
    if (!program_.Form3->isVisible() && !program_.Form2->isVisible() && program_.Form3->CheckBox2->isChecked())
        show();
}

void TForm1::Soob()
{
    AppState &s = program_.state;
    const QDateTime now = program_.clock->now();
    const int d = s.schoolDay.weekday(now.date());
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    const ClockTexts texts{program_.schemes.nameAt(s.shem_num), s.zakonch1, s.zakonch3, s.lessonZero ? 1 : 0};
    if (showDayWithoutLessons(texts.schemeName))
        return;

    program_.state.clockTextCurrent = true;
    const TickDecision decision = decideTick({s.star_status, s.start_prog, s.stop_obnov_spis}, s.zvon, d, second,
                                             texts, tickGuard_.offsetGain());
    if (!decision.report) {
        program_.clockStatus.setText(decision.text);
        return;
    }
    showIfAllowed();
    program_.clockStatus.setText(decision.text);
    program_.Form2->Label3->setText(decision.text);
    if (decision.stopMusic)
        stopMusic();
    if (decision.sound != Announcement::None)
        playAnnouncement(decision.sound, now);
    else
        prepareNextBell(now);
    if (decision.breakMusic)
        startBreakMusic();
    if (decision.moveOn && program_.Form3->CheckBox6->isChecked()) {
        const int next = s.shem_num + 1 > schemeCount() ? 1 : s.shem_num + 1;
        logMoveOn(next);
        moveToScheme(next);
    }
}

TForm1::PreparedAnnouncement TForm1::chooseAnnouncement(Announcement sound, const QDate &day, int at) const
{
    PreparedAnnouncement chosen;
    chosen.day = day;
    chosen.at = at;
    chosen.sound = sound;
    chosen.settings = program_.Form3->announcementSettings();
    chosen.isLastScheme = program_.state.shem_num >= schemeCount();
    chosen.file = announcementFile(sound, chosen.settings, chosen.isLastScheme, program_.state.adr,
                                   program_.randomIndex);
    const QFileInfo info(chosen.file);
    chosen.fileModified = info.lastModified();
    chosen.fileSize = info.exists() ? info.size() : -1;
    return chosen;
}

bool TForm1::stillChosen(const PreparedAnnouncement &prepared, Announcement sound, const QDateTime &now) const
{
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    if (prepared.sound != sound || prepared.day != now.date() || second < prepared.at
        || second - prepared.at >= kLateBellSeconds)
        return false;
    if (prepared.settings != program_.Form3->announcementSettings()
        || prepared.isLastScheme != (program_.state.shem_num >= schemeCount()))
        return false;
    const QFileInfo info(prepared.file);
    return info.lastModified() == prepared.fileModified && (info.exists() ? info.size() : -1) == prepared.fileSize;
}

void TForm1::prepareNextBell(const QDateTime &now)
{
    const AppState &s = program_.state;
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    const std::optional<NextBell> next = nextBell(s.zvon, s.schoolDay.weekday(now.date()), second);
    if (!next || next->sound == Announcement::None || next->at - second > kPrepareSeconds)
        return;
    // Chosen once; chosen again only when what it was chosen from has changed since.
    const QDateTime atBell = now.addSecs(next->at - second);
    if (prepared_.loaded && stillChosen(prepared_, next->sound, atBell))
        return;
    prepared_ = chooseAnnouncement(next->sound, now.date(), next->at);
    MediaPlayer1->clear();
    if (prepared_.file.isEmpty() || !soundFileIsThere(prepared_.file))
        return;
    MediaPlayer1->setVolume(program_.Form3->TrackBar1->value() / 100.0);
    MediaPlayer1->prepare(prepared_.file);
    prepared_.loaded = true;
}

void TForm1::playAnnouncement(Announcement event, const QDateTime &now)
{
    const bool ready = prepared_.loaded && stillChosen(prepared_, event, now)
        && MediaPlayer1->fileName() == prepared_.file;
    if (!ready) {
        const int second = now.time().msecsSinceStartOfDay() / 1000;
        prepared_ = chooseAnnouncement(event, now.date(), second);
        if (prepared_.file.isEmpty() || !soundFileIsThere(prepared_.file))
            return;
        MediaPlayer1->clear(); // a sound still playing is cut off
        MediaPlayer1->setFileName(prepared_.file);
    }
    prepared_.loaded = false;
    MediaPlayer1->setVolume(program_.Form3->TrackBar1->value() / 100.0);
    MediaPlayer1->play();
    logBell(program_.clock->now(), announcementName(event), prepared_.file);
}

bool TForm1::soundFileIsThere(const QString &file)
{
    if (QFileInfo(file).isFile())
        return true;
    program_.fileProblems.show(file, QStringLiteral("Нет звукового файла ") + file
                                         + QStringLiteral(": звук не воспроизводится. Верните файл на место."));
    return false;
}

void TForm1::announcementEnded()
{
    // The player is given back between bells; one loaded for the next bell stays.
    if (!prepared_.loaded)
        MediaPlayer1->release();
}

void TForm1::stopMusic()
{
    if (!Timer1->isActive())
        return;
    Timer1->stop();
    MediaPlayer2->release();
}

void TForm1::startBreakMusic()
{
    if (!program_.Form3->CheckBox3->isChecked() || Timer1->isActive())
        return;
    program_.state.mus_peremen = 1;
    failedTracks_ = 0;
    Timer1->setInterval(7000);
    Timer1->start();
}

void TForm1::Timer1Timer()
{
    AppState &s = program_.state;
    if (s.mus_pl2_kol > 0 && s.mus_peremen == 1) {
        s.mus_pl2_num = s.mus_pl2_num + 1 > s.mus_pl2_kol - 1 ? 0 : s.mus_pl2_num + 1;
        MediaPlayer2->clear();
        MediaPlayer2->setFileName(program_.state.musicFiles.value(s.mus_pl2_num));
        MediaPlayer2->setVolume(program_.Form3->TrackBar2->value() / 100.0);
        MediaPlayer2->play();
        s.mus_peremen = 2;
        // The end of the track comes from the player; the timer only watches the music box.
        Timer1->setInterval(1000);
    }
    if (!program_.Form3->CheckBox3->isChecked()) {
        MediaPlayer2->release();
        Timer1->stop();
    }
}

void TForm1::trackEnded()
{
    failedTracks_ = 0;
    if (program_.state.mus_peremen != 2 || !Timer1->isActive())
        return;
    program_.state.mus_peremen = 1;
    Timer1Timer(); // the next track follows at once
}

void TForm1::trackFailed()
{
    if (program_.state.mus_peremen != 2 || !Timer1->isActive())
        return;
    // A file that cannot be played is skipped at once. When every track has failed in a row the
    // music rests until the next break instead of trying them over and over.
    if (++failedTracks_ >= program_.state.mus_pl2_kol)
        return;
    program_.state.mus_peremen = 1;
    Timer1Timer();
}

void TForm1::moveToScheme(int shem_num)
{
    if (shem_num < 1 || shem_num > program_.schemes.count())
        return;
    program_.state.shem_num = shem_num;
    LoadFile(program_.schemes.nameAt(shem_num));
}

void TForm1::Image1Click()
{
    program_.state.schoolDay.hold(program_.clock->now().date());
    const int count = schemeCount();
    moveToScheme(program_.state.shem_num - 1 < 1 ? count : program_.state.shem_num - 1);
}

void TForm1::Image2Click()
{
    program_.state.schoolDay.hold(program_.clock->now().date());
    const int count = schemeCount();
    moveToScheme(program_.state.shem_num + 1 > count ? 1 : program_.state.shem_num + 1);
}

void TForm1::LoadOknoNastrojki(int skrit)
{
    program_.Form3->showForm(skrit == 0, program_.clock->now().date().dayOfWeek());
    program_.Form2->hide();
    program_.Form3->show();
    program_.Form3->raise();
    program_.Form3->activateWindow();
}

void TForm1::ClickRasp()
{
    program_.Form2->showToday(false);
}

void TForm1::ClickMenu()
{
    program_.Form2->showToday(true);
}

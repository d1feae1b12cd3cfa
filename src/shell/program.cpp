#include "shell/program.h"

#include "editor/bell_editor.h"
#include "platform/busy_cursor.h"
#include "platform/compositing.h"
#include "platform/event_log.h"
#include "platform/file_listing.h"
#include "platform/media_player.h"
#include "platform/text_file.h"
#include "platform/window_flags.h"
#include "server/schedule_download.h"
#include "server/server_connection.h"
#include "settings_window/menu_access.h"
#include "settings_window/settings_window.h"
#include "shell/clock_widget.h"
#include "shell/message_window.h"
#include "shell/side_panel.h"
#include "timetable/free_rooms_window.h"
#include "timetable/timetable_window.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QTimer>

Program::Program(const QString &programFolder)
    : ProgramContext(programFolder)
{
    onEnd = [] { QCoreApplication::exit(0); };
    makeMediaPlayer = makeQtMediaPlayer;
    trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    // The widget and the side panel ask every second; the answer comes from what the X11
    // platform already knows, without a round trip to the X server.
    screenComposites = screenCompositesWindows;
    settings.whileBusy = [](const std::function<void()> &work) {
        const BusyCursor busy;
        work();
    };
    QObject::connect(&settings, &Settings::writeFailed, &settings, [](const QString &error) { ErrorReport::show(error); });
}

Program::~Program()
{
    // Windows go in the reverse order of their creation; later ones may point at earlier ones.
    Form7.reset();
    Form6.reset();
    Form4.reset();
    Form3.reset();
    Form2.reset();
    Form1.reset();
}

void Program::start()
{
    makeWindows();
    connectWindows();
    if (takeInstanceLock()) {
        checkCodepage();
        fillSoundChoosers();
        Form3->LoadSetting();
        Form2->prepareGrid();
    }
    // The widget is placed as soon as the event loop runs, not a second later.
    QTimer::singleShot(0, Form4.get(), &TForm4::Timer3Timer);
}

// The windows in their fixed order; the ones made later may point at the earlier ones.
void Program::makeWindows()
{
    makeBellClock();
    Form1 = std::make_unique<TForm1>(*this, *bellClock);
    Form2 = std::make_unique<TForm2>(*this);
    Form3 = std::make_unique<TForm3>(*this);
    Form3->link->showSchemesIn(*Form3->editor);
    Form4 = std::make_unique<TForm4>(*this);
    Form1->hide(); // until the stored settings say whether it is shown
    Form6 = std::make_unique<TForm6>(*this);
    for (const auto &[text, code] : std::exchange(waitingMessages_, {}))
        Form6->Soob(text, code);
    Form7 = std::make_unique<TForm7>();
    Form2->setFreeRoomsWindow(*Form7);
}

// How the windows follow each other and the settings; made before anything is loaded.
void Program::connectWindows()
{
    // The tray's timetable and menu entries ask the server: usable only while it is the source.
    QObject::connect(Form3->link, &ServerConnection::sourceEntered, Form1.get(), [this](bool local) {
        for (QAction *item : {Form1->mas_popup_men[2], Form1->mas_popup_men[3]})
            if (item)
                item->setEnabled(!local);
    });
    connectClockWidget();
    followSettings();
    QObject::connect(Form4.get(), &TForm4::placementDue, Form1.get(), [this] { placeWidget(); });
    QObject::connect(Form4.get(), &TForm4::bellsChosen, Form7.get(), &QWidget::hide);
    QObject::connect(Form4.get(), &TForm4::menuAsked, Form1->PopupVCL, [this](const QPoint &where) {
        Form1->PopupVCL->popup(where);
    });
    QObject::connect(Form6.get(), &TForm6::aboutToShowMessage, Form6.get(), [this] { keepOnTopBehindMessage(false); });
    QObject::connect(Form6.get(), &TForm6::messageClosed, Form6.get(), [this] { keepOnTopBehindMessage(true); });

    // One wake-up a second: the placement rides on the clock's tick.
    QObject::connect(Form1->Timer2, &SecondTimer::timeout, Form4.get(), [this] { placeOnSecond(); });
    placementWhileStill_.setInterval(1000);
    QObject::connect(&placementWhileStill_, &QTimer::timeout, Form4.get(), [this] { placeOnSecond(); });
    QObject::connect(Form1->Timer2, &SecondTimer::activeChanged, Form4.get(),
                     [this](bool ticking) { followTickForPlacement(ticking); });
    followTickForPlacement(Form1->Timer2->isActive());
}

bool Program::takeInstanceLock()
{
    switch (instance.tryAcquire(10)) {
    case InstanceGuard::Outcome::HeldElsewhere:
        Form6->Soob(QStringLiteral("Программа уже запущена"), 1);
        return false;
    case InstanceGuard::Outcome::Failed:
        // Without the lock another copy may be saving: its temporary files stay.
        Form6->Soob(instance.failure(), 0);
        return true;
    case InstanceGuard::Outcome::Acquired:
        tidyAfterInterruptedSaves();
        return true;
    }
    return true;
}

// No other copy writes to the program folder now: what a killed copy left half-done goes.
void Program::tidyAfterInterruptedSaves()
{
    recoverServerFolder(path(QStringLiteral("server")));
    for (const char *folder : {"", "local", "server"})
        removeStaleSaveFiles(path(QString::fromLatin1(folder)));
}

void Program::checkCodepage()
{
    if (!isKnownCodepage(config.codepage))
        ErrorReport::show(unknownCodepageMessage(config.codepage));
}

void Program::fillSoundChoosers()
{
    const struct {
        const char *folder;
        QStringList *paths;
        QComboBox *chooser;
    } choosers[] = {
        {"sound/1/begin", &state.beginSounds, Form3->ComboBox1},
        {"sound/1/peremena", &state.breakSounds, Form3->ComboBox2},
        {"sound/1/end", &state.endSounds, Form3->ComboBox3},
    };
    for (const auto &c : choosers) {
        c.paths->clear();
        Form3->GetAllFiles(path(QString::fromLatin1(c.folder)), *c.paths);
        // The first item added becomes the selected one: that is the program's change, not a
        // choice to store.
        state.combo_vibor = 0;
        c.chooser->clear();
        for (const QString &file : std::as_const(*c.paths))
            c.chooser->addItem(del_slesh(file));
        state.combo_vibor = 1;
    }
    for (const auto &c : choosers) {
        state.combo_vibor = 0;
        c.chooser->setCurrentIndex(c.chooser->count() > 0 ? 0 : -1);
        state.combo_vibor = 1;
    }
}

void Program::placeOnSecond()
{
    if (!state.IsMenuOpen)
        Form4->Timer3Timer();
}

void Program::followTickForPlacement(bool ticking)
{
    if (ticking)
        placementWhileStill_.stop();
    else
        placementWhileStill_.start();
}

// The widget's background (is there a compositor?), at the bottom centre, on top, and shown
// only when it is to be shown and neither the settings nor the timetable window is open.
void Program::placeWidget()
{
    Form1->refreshBackdrop();
    Form1->move(widgetPlacementOnScreen(Form1->size()));
    setStayOnTop(Form1.get(), true);
    const bool othersHidden = !Form3->isVisible() && !Form2->isVisible();
    Form1->setVisible(othersHidden && widgetWanted());
    if (Form2->isVisible())
        Form2->raise();
}

void Program::keepOnTopBehindMessage(bool onTop)
{
    for (QWidget *window : {static_cast<QWidget *>(Form2.get()), static_cast<QWidget *>(Form3.get())})
        if (onTop || window->isVisible())
            setStayOnTop(window, onTop);
}

// What a setting changes in the other windows. The settings window only writes its settings;
// the windows they concern follow them here, so no window calls another.
void Program::followSettings()
{
    QObject::connect(&settings, &Settings::changed, &settings, [this](Setting setting) { showSetting(setting); });
    QObject::connect(&settings, &Settings::loaded, &settings, [this] {
        settingsLoaded_ = true;
        for (const Setting setting : {Setting::whiteText, Setting::sidePanelShown, Setting::clockShown})
            showSetting(setting);
    });
    // The widget takes its working height once the settings window has loaded everything: a
    // resize places the widget and the side panel, by what the settings window shows.
    QObject::connect(Form3.get(), &TForm3::settingsLoaded, Form1.get(), [this] { Form1->resize(Form1->width(), 40); });
}

// The widget is wanted where its setting says so, and against it where it is the last way to
// the menu (a store that refused to take it back on); never before the settings are loaded (a
// second copy that only says it is running).
bool Program::widgetWanted() const
{
    if (!settingsLoaded_)
        return false;
    return settings.flag(Setting::clockShown)
        || hidesLastWayToMenu(trayAvailable(), false, settings.flag(Setting::sidePanelShown));
}

void Program::showSetting(Setting setting)
{
    switch (setting) {
    case Setting::whiteText:
        Form1->applyTextColour(settings.flag(setting));
        break;
    case Setting::sidePanelShown:
        Form4->setVisible(settings.flag(setting));
        break;
    case Setting::clockShown:
        Form1->setVisible(widgetWanted());
        break;
    default:
        break;
    }
}

void Program::showMessage(const QString &text, int code)
{
    if (Form6) {
        Form6->Soob(text, code);
        return;
    }
    // Asked while the windows are still being made: shown once the message window is there.
    waitingMessages_.push_back({text, code});
}

void Program::makeBellClock()
{
    bellClock = std::make_unique<BellClock>(
        BellClock::Parts{state, settings, schemes, clockStatus, config, clock, makeMediaPlayer, randomIndex});
    BellClock *bells = bellClock.get();
    QObject::connect(bells, &BellClock::fileProblem, bells,
                     [this](const QString &key, const QString &text) { fileProblems.show(key, text); });
    QObject::connect(bells, &BellClock::fileProblemSolved, bells, [this](const QString &key) { fileProblems.forget(key); });
    QObject::connect(bells, &BellClock::stateReported, bells, [this] { showClockIfAllowed(); });
    QObject::connect(bells, &BellClock::stripTextChanged, bells, [this](const QString &text) {
        if (Form2)
            Form2->Label3->setText(text);
    });
    QObject::connect(bells, &BellClock::calendarProblem, bells, [this, bells](const QString &report) {
        // The first load runs while the message window is being made: it is told once that exists.
        if (Form6)
            showMessage(report);
        else
            QMetaObject::invokeMethod(bells, [this, report] { showMessage(report); }, Qt::QueuedConnection);
    });
}

void Program::showClockIfAllowed()
{
    if (Form1 && Form2 && Form3 && !Form3->isVisible() && !Form2->isVisible()
        && widgetWanted())
        Form1->show();
}

// The side panel is placed with the widget and shares its backdrop.
void Program::connectClockWidget()
{
    TForm1 *widget = Form1.get();
    TForm4 *panel = Form4.get();
    QObject::connect(widget, &TForm1::placementWanted, panel, &TForm4::Timer3Timer);
    QObject::connect(widget, &TForm1::backdropChanged, panel, &TForm4::setBackdrop);
}

void Program::openSettings(bool fullForm)
{
    Form3->showForm(fullForm, clock->now().date().dayOfWeek());
    Form2->hide();
    Form3->show();
    Form3->raise();
    Form3->activateWindow();
}

void Program::showTimetable(bool menu)
{
    Form2->showToday(menu);
}

void Program::loadScheme(const QString &name)
{
    bellClock->LoadFile(name);
}

void Program::loadCalendar()
{
    bellClock->loadCalendar();
}

void Program::reloadSchemes()
{
    Form3->ServLockal();
}

QString Program::ZaprosHTTP(const QString &address)
{
    const QString body = http_.ZaprosHTTP(address, state.login_HTTP, state.pas_HTTP);
    logDownload(address, body);
    return body;
}

std::optional<QString> Program::fetchWhole(const QString &address, int withinMs, int *status)
{
    const std::optional<QString> body = http_.fetchWhole(address, state.login_HTTP, state.pas_HTTP, withinMs, status);
    logDownload(address, body);
    return body;
}

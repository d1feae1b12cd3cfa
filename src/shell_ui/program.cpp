#include "shell_ui/program.h"

#include "files/file_listing.h"
#include "files/text_file.h"
#include "log/event_log.h"
#include "platform/start_folder.h"
#include "platform_ui/compositing.h"
#include "platform_ui/desktop_viewer.h"
#include "platform_ui/window_flags.h"
#include "server/schedule_download.h"
#include "server_ui/server_connection.h"
#include "settings_ui/menu_access.h"
#include "settings_ui/settings_problem.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/clock_widget.h"
#include "shell_ui/message_window.h"
#include "shell_ui/side_panel.h"
#include "shell_ui/stored_settings.h"
#include "sound/media_player.h"
#include "timetable_ui/free_rooms_window.h"
#include "timetable_ui/timetable_window.h"
#include "widgets_ui/busy_cursor.h"
#include "widgets_ui/error_report.h"

#include <QCoreApplication>
#include <QDir>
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
    openInViewer = openInDesktopViewer;
    fileProblems.report = ErrorReport::show;
    QObject::connect(&settings, &Settings::writeFailed, &settings, [](const QString &error) { ErrorReport::show(error); });
}

Program::~Program()
{
    // Windows go in the reverse order of their creation; later ones may point at earlier ones.
    freeRoomsWindow.reset();
    messageWindow_.reset();
    sidePanel.reset();
    settingsWindow_.reset();
    timetableWindow_.reset();
    clockWidget.reset();
    serverConnection_.reset();
}

void Program::start()
{
    makeSchoolClock();
    if (settings.store().databasePath() != path(kSettingsDatabaseFile))
        settings.takeStore(openSettingsAhead(programFolder));
    makeWindows();
    connectWindows();
    if (takeInstanceLock()) {
        openSettingsDatabase(*this);
        checkConfigFile();
        checkCodepage();
        applyAdminConfig();
        // What the start repairs or brings in line is stored in one transaction.
        settings.holdWrites();
        listSoundFiles(*this);
        takeStoredSettings(*this, *serverConnection_);
        // The widget takes its working height once the settings are in: a resize places the
        // widget and the side panel.
        clockWidget->resize(clockWidget->width(), 40);
        settings.finishHeldWrites();
    }
    // From now on the settings' work on the file shows the busy pointer: the user asked for it.
    // Not at start, where no pointer rests on the program yet and setting one costs a round
    // trip to the display and the cursor theme's files.
    settings.whileBusy = [](const std::function<void()> &work) {
        const BusyCursor busy;
        work();
    };
    // The widget is placed as soon as the event loop runs, not a second later.
    QTimer::singleShot(0, sidePanel.get(), &SidePanel::placeWindows);
}

// Every "now" of the windows and the clock comes from the school clock, over the clock given
// (this computer's, or a test's); the exchanges with the server are timed by the one given.
void Program::makeSchoolClock()
{
    schoolClock_ = std::make_shared<SchoolClock>(clock);
    clock = schoolClock_;
    server_.setLocalClock([school = schoolClock_.get()] { return school->localMsecs(); });
    schoolTime_ = std::make_unique<SchoolTime>(SchoolTime::Parts{server_, *schoolClock_, source, settings, fileProblems});
}

// What the admin set for every account takes the place of the user's own values before they
// are loaded; the file's problems go to the log.
void Program::applyAdminConfig()
{
    const AdminConfig admin = AdminConfig::read(adminConfigFile);
    admin.logProblems(adminConfigFile);
    admin.applyTo(settings);
}

std::unique_ptr<SettingsStore> Program::openSettingsAhead(const QString &programFolder)
{
    const QString folder = QDir::cleanPath(programFolder);
    const QString database = folder + QLatin1Char('/') + kSettingsDatabaseFile;
    SettingsStore::copyTemplateIfMissing(folder + QLatin1Char('/') + kSettingsTemplateFile, database);
    auto store = std::make_unique<SettingsStore>();
    store->setDatabase(database, ProgramConfig::load(folder).dbPassword);
    store->openInBackground();
    return store;
}

// The windows in their fixed order; the ones made later may point at the earlier ones.
void Program::makeWindows()
{
    makeBellClock();
    serverConnection_ = std::make_unique<ServerConnection>(*this);
    QObject::connect(&schemeLoader, &SchemeListLoader::readFailed, &schemeLoader, [](const QString &error) { ErrorReport::show(error); });
    clockWidget = std::make_unique<ClockWidget>(*this, *bellClock);
    sidePanel = std::make_unique<SidePanel>(*this);
    clockWidget->hide(); // until the stored settings say whether it is shown
    freeRoomsWindow = std::make_unique<FreeRoomsWindow>();
}

TimetableWindow &Program::timetable()
{
    if (timetableWindow_)
        return *timetableWindow_;
    timetableWindow_ = std::make_unique<TimetableWindow>(*this);
    timetableWindow_->setFreeRoomsWindow(*freeRoomsWindow);
    timetableWindow_->showClockText(stripText_);
    if (settingsLoaded_)
        timetableWindow_->prepareGrid();
    return *timetableWindow_;
}

SettingsWindow &Program::settingsWindow()
{
    if (!settingsWindow_)
        settingsWindow_ = std::make_unique<SettingsWindow>(*this, *serverConnection_);
    return *settingsWindow_;
}

bool Program::settingsShown() const
{
    return settingsWindow_ && settingsWindow_->isVisible();
}

bool Program::timetableShown() const
{
    return timetableWindow_ && timetableWindow_->isVisible();
}

// How the windows follow each other and the settings; made before anything is loaded.
void Program::connectWindows()
{
    // The tray's timetable and menu entries ask the server: usable only while it is the source.
    QObject::connect(serverConnection_.get(), &ServerConnection::sourceEntered, clockWidget.get(),
                     [this](bool local) { clockWidget->setServerEntriesEnabled(!local); });
    connectClockWidget();
    followSettings();
    QObject::connect(sidePanel.get(), &SidePanel::placementDue, clockWidget.get(), [this] { placeWidget(); });
    QObject::connect(sidePanel.get(), &SidePanel::bellsChosen, freeRoomsWindow.get(), &QWidget::hide);
    QObject::connect(sidePanel.get(), &SidePanel::menuAsked, clockWidget.get(), &ClockWidget::popUpMenu);

    // One wake-up a second: the placement rides on the clock's tick.
    QObject::connect(bellClock->tickTimer(), &SecondTimer::timeout, sidePanel.get(), [this] { placeOnSecond(); });
    placementWhileStill_.setInterval(1000);
    QObject::connect(&placementWhileStill_, &QTimer::timeout, sidePanel.get(), [this] { placeOnSecond(); });
    QObject::connect(bellClock->tickTimer(), &SecondTimer::activeChanged, sidePanel.get(),
                     [this](bool ticking) { followTickForPlacement(ticking); });
    followTickForPlacement(bellClock->tickTimer()->isActive());
    // The school clock moved: the tick finds its second again at once, not a second later.
    QObject::connect(schoolTime_.get(), &SchoolTime::moved, bellClock.get(), [this] {
        if (bellClock->tickTimer()->isActive())
            bellClock->tickTimer()->start();
    });
}

bool Program::takeInstanceLock()
{
    switch (instance.tryAcquire(10)) {
    case InstanceGuard::Outcome::HeldElsewhere:
        refusedCopy_ = true;
        showMessage(QStringLiteral("Программа уже запущена"), MessageKind::Fatal);
        return false;
    case InstanceGuard::Outcome::Failed:
        // Without the lock another copy may be saving: its temporary files stay.
        showMessage(instance.failure(), MessageKind::Information);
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

// An urokomer.ini that cannot be used is told once: when the settings database did not open
// either, its message says it already.
void Program::checkConfigFile()
{
    if (!config.fileProblem.isEmpty() && !settings.store().isOnDefaults())
        ErrorReport::show(configFileProblemMessage(config.fileProblem));
}

void Program::checkCodepage()
{
    if (!isKnownCodepage(config.codepage))
        ErrorReport::show(unknownCodepageMessage(config.codepage));
}

void Program::placeOnSecond()
{
    if (!clockWidget->isMenuOpen())
        sidePanel->placeWindows();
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
    clockWidget->refreshBackdrop();
    clockWidget->move(widgetPlacementOnScreen(clockWidget->size()));
    setStayOnTop(clockWidget.get(), true);
    const bool othersHidden = !settingsShown() && !timetableShown();
    clockWidget->setVisible(othersHidden && widgetWanted());
    if (timetableShown())
        timetableWindow_->raise();
}

void Program::keepOnTopBehindMessage(bool onTop)
{
    for (QWidget *window : {static_cast<QWidget *>(timetableWindow_.get()), static_cast<QWidget *>(settingsWindow_.get())})
        if (window && (onTop || window->isVisible()))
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
        clockWidget->applyTextColour(settings.flag(setting));
        break;
    case Setting::sidePanelShown:
        sidePanel->setVisible(settings.flag(setting));
        break;
    case Setting::clockShown:
        clockWidget->setVisible(widgetWanted());
        break;
    default:
        break;
    }
}

void Program::showMessage(const QString &text, MessageKind kind)
{
    messageWindow().showMessage(text, kind);
}

MessageWindow &Program::messageWindow()
{
    if (messageWindow_)
        return *messageWindow_;
    messageWindow_ = std::make_unique<MessageWindow>(*this);
    MessageWindow *window = messageWindow_.get();
    QObject::connect(window, &MessageWindow::aboutToShowMessage, window, [this] { keepOnTopBehindMessage(false); });
    QObject::connect(window, &MessageWindow::messageClosed, window, [this] { keepOnTopBehindMessage(true); });
    return *window;
}

void Program::makeBellClock()
{
    bellClock = std::make_unique<BellClock>(BellClock::Parts{programFolder, source, settings, schemes, clockStatus,
                                                             config, clock, makeMediaPlayer, randomIndex});
    BellClock *bells = bellClock.get();
    QObject::connect(bells, &BellClock::fileProblem, bells,
                     [this](const QString &key, const QString &text) { fileProblems.show(key, text); });
    QObject::connect(bells, &BellClock::fileProblemSolved, bells, [this](const QString &key) { fileProblems.forget(key); });
    QObject::connect(bells, &BellClock::stateReported, bells, [this] { showClockIfAllowed(); });
    QObject::connect(bells, &BellClock::stripTextChanged, bells, [this](const QString &text) {
        stripText_ = text;
        if (timetableWindow_)
            timetableWindow_->showClockText(text);
    });
    QObject::connect(bells, &BellClock::calendarProblem, bells, [this](const QString &report) { showMessage(report); });
}

void Program::showClockIfAllowed()
{
    if (clockWidget && !settingsShown() && !timetableShown()
        && widgetWanted())
        clockWidget->show();
}

// The side panel is placed with the widget and shares its backdrop.
void Program::connectClockWidget()
{
    ClockWidget *widget = clockWidget.get();
    SidePanel *panel = sidePanel.get();
    QObject::connect(widget, &ClockWidget::placementWanted, panel, &SidePanel::placeWindows);
    QObject::connect(widget, &ClockWidget::backdropChanged, panel, &SidePanel::setBackdrop);
}

void Program::openSettings(bool fullForm)
{
    SettingsWindow &window = settingsWindow();
    window.showForm(fullForm, clock->now().date());
    if (timetableWindow_)
        timetableWindow_->hide();
    window.show();
    window.raise();
    window.activateWindow();
}

void Program::showTimetable(bool menu)
{
    timetable().showToday(menu);
}

void Program::loadCalendar()
{
    bellClock->loadCalendar();
}

void Program::reloadSchemes()
{
    serverConnection_->applyBellSource();
}

#include "shell/program.h"

#include "editor/bell_editor.h"
#include "platform/busy_cursor.h"
#include "platform/compositing.h"
#include "platform/event_log.h"
#include "platform/media_player.h"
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
#include <QDeadlineTimer>
#include <QTimer>

Program::Program(const QString &programFolder)
    : ProgramContext(programFolder)
{
    onEnd = [] { QCoreApplication::exit(0); };
    makeMediaPlayer = makeQtMediaPlayer;
    trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    // The widget and the side panel ask every second; the X server is asked at most every
    // 3 s, so an idle program does not wake the X connection twice a second for an answer
    // that changes only when a compositor is started or ended.
    screenComposites = [asked = QDeadlineTimer(0), composites = true]() mutable {
        if (asked.hasExpired()) {
            composites = screenCompositesWindows();
            asked.setRemainingTime(3000);
        }
        return composites;
    };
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
    Form1 = std::make_unique<TForm1>(*this);
    Form2 = std::make_unique<TForm2>(*this);
    Form3 = std::make_unique<TForm3>(*this, [this](QGroupBox *box) { return new ServerConnection(*this, box); });
    Form3->link->showSchemesIn(*Form3->editor);
    Form4 = std::make_unique<TForm4>(*this);
    followSettings(); // before the message window's start-up loads the settings
    Form6 = std::make_unique<TForm6>(*this);
    for (const auto &[text, code] : std::exchange(waitingMessages_, {}))
        Form6->Soob(text, code);
    Form7 = std::make_unique<TForm7>(*this);
    // The widget is placed as soon as the event loop runs, not a second later.
    QTimer::singleShot(0, Form4.get(), &TForm4::Timer3Timer);
}

// What a setting changes in the other windows. The settings window only writes its settings;
// the windows they concern follow them here, so no window calls another.
void Program::followSettings()
{
    QObject::connect(&settings, &Settings::changed, &settings, [this](Setting setting) { showSetting(setting); });
    QObject::connect(&settings, &Settings::loaded, &settings, [this] {
        for (const Setting setting : {Setting::whiteText, Setting::sidePanelShown, Setting::clockShown})
            showSetting(setting);
    });
    // The widget takes its working height once the settings window has loaded everything: a
    // resize places the widget and the side panel, by what the settings window shows.
    QObject::connect(Form3.get(), &TForm3::settingsLoaded, Form1.get(), [this] { Form1->resize(Form1->width(), 40); });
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
        // Shown against its setting only where it is the last way to the menu (a store that
        // refused to take it back on).
        Form1->setVisible(settings.flag(setting)
                          || hidesLastWayToMenu(trayAvailable(), false, settings.flag(Setting::sidePanelShown)));
        break;
    case Setting::musicVolume:
        Form1->MediaPlayer2->setVolume(settings.number(setting).value / 100.0);
        break;
    case Setting::columnWidth:
        Form2->ShirColon();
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

void Program::openSettings(bool fullForm)
{
    Form1->LoadOknoNastrojki(fullForm ? 0 : 1);
}

void Program::showTimetable(bool menu)
{
    Form2->showToday(menu);
}

void Program::loadScheme(const QString &name)
{
    Form1->LoadFile(name);
}

void Program::loadCalendar()
{
    Form1->loadCalendar();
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

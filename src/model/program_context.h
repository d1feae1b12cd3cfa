#pragma once

#include "clock/wall_clock.h"
#include "log/report_once.h"
#include "model/admin_config.h"
#include "model/bell_clock.h"
#include "model/bell_source.h"
#include "model/clock_status.h"
#include "model/scheme_list_model.h"
#include "platform/instance_guard.h"
#include "settings/program_config.h"
#include "settings/settings.h"

#include <functional>
#include <memory>
#include <optional>

class MediaPlayer;
class QObject;
class ServerClient;

// What the message window's button does after a message: only closes it, or ends the program.
enum class MessageKind { Information, Fatal };

// What every window of the program shares: the program folder, the model objects (where the
// schedules come from, the scheme list, the clock's status, the bell clock), the INI
// settings, the settings of the settings database, the single-instance lock, what comes from
// outside (time, players, random numbers, the desktop) and the requests a window makes of the
// others. A window knows this context, never another window: the program (shell_ui/program.h)
// owns the windows and carries the requests out.
class ProgramContext {
public:
    explicit ProgramContext(const QString &folder);
    virtual ~ProgramContext() = default;
    ProgramContext(const ProgramContext &) = delete;
    ProgramContext &operator=(const ProgramContext &) = delete;

    // A file or folder of the program folder, from a relative path such as "sound/1/begin".
    QString path(const QString &relative) const;

    // Ends the program at once (the exit item, a fatal message). Tests replace `onEnd`.
    void endProgram();
    bool isEnding() const { return ending_; }
    std::function<void()> onEnd;

    // What the windows take from outside: the time, the sound players, random numbers.
    // Tests replace them before the program starts.
    std::shared_ptr<WallClock> clock = std::make_shared<WallClock>();
    std::function<MediaPlayer *(QObject *parent)> makeMediaPlayer;
    std::function<int(int n)> randomIndex; // 0..n-1, uniform
    // What the desktop offers: a tray for the menu, and whether the screen composites
    // (translucent windows show what lies behind them). Asked each time, since a tray or a
    // compositor may come and go while the program runs.
    std::function<bool()> trayAvailable;
    std::function<bool()> screenComposites;
    // The log's viewer of the desktop (set by the program): opens `file`, or tells `failed` why
    // it cannot, unless `context` is gone.
    std::function<void(const QString &file, QObject *context, const std::function<void(const QString &why)> &failed)>
        openInViewer;

    // The program folder (the current directory at start; every file lies below it) and the
    // folder the desktop starts programs from at log-on.
    const QString programFolder;
    const QString autostartFolder;

    BellSource source;       // where the schedules come from
    SchemeListModel schemes; // the current source's schemes, in list order
    ClockStatus clockStatus;  // the widget's text and whether the clock ticks
    ProgramConfig config;
    // The admin's settings for every account of the computer, read at start; tests give a
    // file of their own before the program starts.
    QString adminConfigFile = AdminConfig::path();
    Settings settings; // read once at start, written through its one path by any window
    InstanceGuard instance;
    // Lasting file problems (missing scheme and sound files, downloads that cannot be
    // stored), each reported once.
    ReportOnce fileProblems;
    // The bell clock, made by the program before the windows and living until they are gone.
    std::unique_ptr<BellClock> bellClock;

    // Requests of one window to the others, carried out by the program.
    // The message window with `text`; `kind` says what its button does afterwards.
    virtual void showMessage(const QString &text, MessageKind kind = MessageKind::Information) = 0;
    // The settings window: the full form, or the bell schedules only.
    virtual void openSettings(bool fullForm) = 0;
    // The timetable window on today's timetable, or on today's menu page.
    virtual void showTimetable(bool menu) = 0;
    // The clock reads the calendar of the current source again.
    virtual void loadCalendar() = 0;
    // The schemes of the current source read again (the tray's "Обновить").
    virtual void reloadSchemes() = 0;

    // The school server: the TCP link and the program's one HTTP client, with the credentials
    // the server gave on the link and the rule for requests that meet.
    virtual ServerClient &server() = 0;

private:
    bool ending_ = false;
};

#pragma once

#include "model/bell_clock.h"
#include "model/program_context.h"
#include "model/school_time.h"
#include "server/server_client.h"

#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

class ClockWidget;
class TimetableWindow;
class SettingsWindow;
class SidePanel;
class MessageWindow;
class FreeRoomsWindow;
class ServerConnection;

// The application object: the context every window shares, the link to the school server, and
// the six windows, created in their fixed order (the settings, the timetable and the message
// window when first asked for) and living until the program ends. It alone knows the windows: a window's
// request of another (a message, the settings window) goes through the context's requests.
class Program final : public ProgramContext {
public:
    explicit Program(const QString &programFolder);
    ~Program() override;

    // The settings database of `programFolder` (copied from its template when missing), begun
    // opening on a thread of its own: its key derivation runs while the application and the
    // windows are made. Given to the program's settings before start; without one, start
    // begins it.
    static std::unique_ptr<SettingsStore> openSettingsAhead(const QString &programFolder);

    // The start-up: the windows shown at start in their order, then the single-instance lock,
    // the tidying of interrupted saves, the settings database, the code page check, the admin's
    // settings for every account, the sound files and the stored settings; the settings window
    // is made when it is first asked for, the timetable grid with the timetable window. A second
    // copy stops after the lock with its message.
    void start();
    // True once the start found another copy running: this one only shows its message.
    bool isRefusedCopy() const { return refusedCopy_; }

    void showMessage(const QString &text, MessageKind kind = MessageKind::Information) override;
    void openSettings(bool fullForm) override;
    void showTimetable(bool menu) override;
    void loadCalendar() override;
    void reloadSchemes() override;
    ServerClient &server() override { return server_; }

    // The clock the windows take their "now" from once started (`clock` then is this one, over
    // the clock it was before), and what sets it by the server's.
    SchoolClock &schoolClock() { return *schoolClock_; }
    SchoolTime &schoolTime() { return *schoolTime_; }

    // The timetable window, built when it is first asked for: it is not shown at start.
    TimetableWindow &timetable();
    // The settings window, built when it is first asked for, after the settings are taken in.
    SettingsWindow &settingsWindow();
    // The message window, built when the first message is shown.
    MessageWindow &messageWindow();
    // Where the bell schedules come from: local files or the school server.
    ServerConnection &serverConnection() { return *serverConnection_; }

    std::unique_ptr<ClockWidget> clockWidget;
    std::unique_ptr<SidePanel> sidePanel;
    std::unique_ptr<FreeRoomsWindow> freeRoomsWindow;

private:
    void makeBellClock();
    void connectClockWidget();
    // The widget comes back with every state the clock reports (each tick of a day with bells)
    // unless it is turned off or the settings or the timetable window covers it.
    void showClockIfAllowed();

    void makeSchoolClock();
    void makeWindows();
    void connectWindows();
    // False when another copy holds the lock: its message is shown and nothing is loaded.
    bool takeInstanceLock();
    void tidyAfterInterruptedSaves();
    void checkConfigFile();
    void applyAdminConfig();
    void checkCodepage();

    // The widget's and the panel's placement, on the clock's second tick, or on a timer of its
    // own while the tick stands still; not while the tray menu is open.
    void placeOnSecond();
    void placeWidget();
    void followTickForPlacement(bool ticking);
    // Windows that stay on top step back while a message is shown, and come forward after it.
    void keepOnTopBehindMessage(bool onTop);

    QTimer placementWhileStill_;
    void followSettings();
    bool widgetWanted() const;
    void showSetting(Setting setting);

    bool timetableShown() const;
    bool settingsShown() const;

    std::unique_ptr<ServerConnection> serverConnection_;
    std::unique_ptr<SettingsWindow> settingsWindow_;   // none until settingsWindow() is asked
    std::unique_ptr<TimetableWindow> timetableWindow_; // none until timetable() is asked
    QString stripText_; // the clock's last text for the timetable's strip
    ServerClient server_;
    std::shared_ptr<SchoolClock> schoolClock_;
    std::unique_ptr<SchoolTime> schoolTime_;
    bool settingsLoaded_ = false;
    bool refusedCopy_ = false;
    std::unique_ptr<MessageWindow> messageWindow_; // none until a message is shown
};

#pragma once

#include "platform/error_report.h"
#include "platform/instance_guard.h"
#include "platform/media_player.h"
#include "platform/desktop_viewer.h"
#include "platform/wall_clock.h"
#include "platform/program_config.h"
#include "settings/settings.h"
#include "shell/app_state.h"

#include <functional>
#include <memory>

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm6;
class TForm7;

// The application object: owns the shared state, the program's INI settings, the settings of
// the settings database, the single-instance lock and the six windows, created in their fixed
// order and living until the program ends. Windows reach each other and the state through it.
class Program final {
public:
    explicit Program(const QString &programFolder);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Creates the six windows in order; each creation runs its start-up steps.
    void start();

    // Ends the program at once (the exit item, a fatal message). Tests replace `onEnd`.
    void endProgram();
    bool isEnding() const { return ending_; }
    std::function<void()> onEnd;

    // A file or folder of the program folder, from a relative path such as "sound/1/begin".
    QString path(const QString &relative) const;

    // What the windows take from outside: the time, the sound players, random numbers.
    // Tests replace them before start().
    std::shared_ptr<WallClock> clock = std::make_shared<WallClock>();
    std::function<MediaPlayer *(QObject *parent)> makeMediaPlayer = makeQtMediaPlayer;
    std::function<int(int n)> randomIndex; // 0..n-1, uniform
    // What the desktop offers: a tray for the menu, and whether the screen composites
    // (translucent windows show what lies behind them). Asked each time, since a tray or a
    // compositor may come and go while the program runs.
    std::function<bool()> trayAvailable;
    std::function<bool()> screenComposites;
    std::function<bool(const QString &file)> openInViewer = openInDesktopViewer; // the log's viewer

    AppState state;
    ProgramConfig config;
    Settings settings; // read by the settings window at start, written by any window
    InstanceGuard instance;
    // Lasting file problems (missing scheme and sound files, downloads that cannot be
    // stored), each reported once.
    ReportOnce fileProblems;

    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<TForm3> Form3;
    std::unique_ptr<TForm4> Form4;
    std::unique_ptr<TForm6> Form6;
    std::unique_ptr<TForm7> Form7;

private:
    bool ending_ = false;
};

#pragma once

// What a bell clock works on, as the program gives it: a program folder of its own with the
// settings template, the settings, the scheme list, the status and the config, on a fake clock.
// The player maker and the random draw are the test's to set before the clock is made.

#include "fakes.h"
#include "program_folder.h"

#include "model/bell_clock.h"

#include <functional>
#include <memory>

struct BellClockParts {
    TestProgramFolder folder;
    const QString programFolder = folder.path();
    BellSource source;
    Settings settings;
    SchemeListModel schemes;
    ClockStatus status;
    ProgramConfig config = ProgramConfig::load(folder.path());
    std::shared_ptr<FakeClock> time = std::make_shared<FakeClock>();
    std::shared_ptr<WallClock> clock = time;
    std::function<MediaPlayer *(QObject *)> makeMediaPlayer;
    std::function<int(int)> randomIndex = [](int) { return 0; };

    BellClock::Parts parts()
    {
        return BellClock::Parts{programFolder, source, settings, schemes, status, config, clock, makeMediaPlayer, randomIndex};
    }
};

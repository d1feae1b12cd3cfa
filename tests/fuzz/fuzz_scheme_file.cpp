// A scheme file from anywhere: read into the clock's table and into the editor's working copy,
// then the state of every weekday at a few times of day, as the tick would compute it.

#include "fuzz_input.h"

#include "clock/bell_times.h"
#include "clock/day_state.h"
#include "editor/day_edit.h"
#include "files/text_file.h"
#include "schemes/scheme_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = splitLines(decodeText(fuzzBytes(data, size), QStringLiteral("windows-1251")));
    BellTimes bellTimes;
    readSchemeInto(bellTimes, lines);
    const ClockTexts texts{QStringLiteral("s"), QStringLiteral("after"), QStringLiteral("before"), 1};
    for (int d = 1; d <= 7; ++d)
        for (int now : {0, 8 * 3600 + 30 * 60, 12 * 3600 + 1, 86399})
            dayStateText(findDayState(bellTimes, d, now), bellTimes, d, texts);
    const SchemeFields scheme = readSchemeLines(lines);
    normalizedForSave(scheme);
    for (int d = 1; d <= 7; ++d)
        loadDay(TimeGrid(), scheme, d);
    return 0;
}

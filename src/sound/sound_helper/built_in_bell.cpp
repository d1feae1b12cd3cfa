#include "sound/sound_helper/built_in_bell.h"

#include <algorithm>
#include <cmath>

namespace {

// A bell's partials (relative to its strike note) and their loudness: the inharmonic mix that
// makes a tone sound struck rather than whistled.
struct Partial {
    double ratio;
    double level;
    double decayPerSecond;
};
constexpr Partial kPartials[] = {{1.0, 0.50, 2.5}, {2.0, 0.25, 3.5}, {2.76, 0.15, 4.5}, {5.4, 0.10, 7.0}};
constexpr double kStrikeHz = 880.0;
constexpr double kStrikeSeconds[] = {0.0, 0.6};
constexpr double kLengthSeconds = 1.8;

} // namespace

QByteArray builtInBellSamples(int rate)
{
    const int frames = int(rate * kLengthSeconds);
    QByteArray samples(qsizetype(frames) * 4, Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(samples.data()); // native order, as the audio sink takes it
    for (int k = 0; k < frames; ++k) {
        const double t = double(k) / rate;
        double value = 0;
        for (const double strike : kStrikeSeconds) {
            if (t < strike)
                continue;
            const double since = t - strike;
            for (const Partial &partial : kPartials)
                value += partial.level * std::exp(-partial.decayPerSecond * since)
                    * std::sin(2 * M_PI * kStrikeHz * partial.ratio * since);
        }
        const auto sample = qint16(std::lround(std::clamp(value, -1.0, 1.0) * 16000));
        out[2 * k] = sample;     // left
        out[2 * k + 1] = sample; // right
    }
    return samples;
}

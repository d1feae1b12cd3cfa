/*
 * Asks the sound server about its outputs and changes their volume and mute. Calls such as find
 * and set build a local OutputControl, which connects in its constructor, send requests through it
 * and let its destructor disconnect. The server's answers arrive in callbacks that run only while
 * turn() drives the main loop. A request therefore passes the address of a local result, and
 * waitFor() turns the loop until the callback has marked it done or the time is up.
 */
#include "sound/sound_helper/output_control.h"

#include <QElapsedTimer>

#include <pulse/pulseaudio.h>

namespace {

// The limit of a single wait in ms. Connecting and each answer have their own, so one call can
// take several times as long.
constexpr int kAnswerMs = 1000;

// The default output, as the sound server understands it in a name.
const char *serverName(const QByteArray &name)
{
    return name.isEmpty() ? "@DEFAULT_SINK@" : name.constData();
}

struct Found {
    QList<OutputState> outputs;
    bool done = false;
};

void takeSink(pa_context *, const pa_sink_info *info, int eol, void *self)
{
    auto *found = static_cast<Found *>(self);
    // A list ends with a call that carries no info, so eol is checked before info is read. An
    // error, such as an unknown name, ends it as well and leaves the list empty.
    if (eol != 0) {
        found->done = true;
        return;
    }
    OutputState state;
    state.name = QString::fromUtf8(info->name);
    state.description = QString::fromUtf8(info->description ? info->description : info->name);
    state.muted = info->mute != 0;
    // The loudest channel speaks for the output, as a share of normal volume: 32768 of 65536 gives
    // 0.5, and an amplified output exceeds 1. The raw levels are kept beside it so that restore
    // can bring back the balance between channels.
    state.volume = double(pa_cvolume_max(&info->volume)) / double(PA_VOLUME_NORM);
    for (uint8_t channel = 0; channel < info->volume.channels; ++channel)
        state.levels << info->volume.values[channel];
    found->outputs << state;
}

void answered(pa_context *, int, void *self)
{
    *static_cast<bool *>(self) = true;
}

} // namespace

OutputControl::OutputControl()
{
    loop_ = pa_mainloop_new();
    pa_context *context = loop_ ? pa_context_new(pa_mainloop_get_api(loop_), "urokomer") : nullptr;
    if (!context)
        return;
    bool ready = false;
    // The flag keeps the library from starting a sound server just to be asked.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        QElapsedTimer waited;
        waited.start();
        pa_context_state_t state = pa_context_get_state(context);
        while (PA_CONTEXT_IS_GOOD(state) && state != PA_CONTEXT_READY && waited.elapsed() < kAnswerMs && turn())
            state = pa_context_get_state(context);
        ready = state == PA_CONTEXT_READY;
    }
    if (ready) {
        // Kept only when ready; a context that did not get that far is released below, which
        // leaves just the loop to the destructor.
        context_ = context;
        return;
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
}

OutputControl::~OutputControl()
{
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    // The context works through the loop's interface, so the loop is freed after it.
    if (loop_)
        pa_mainloop_free(loop_);
}

bool OutputControl::turn()
{
    // Waits at most 20 ms (given in microseconds) for something to happen, then runs the callbacks
    // due, so callers get to check their time limit often.
    return pa_mainloop_prepare(loop_, 20 * 1000) >= 0 && pa_mainloop_poll(loop_) >= 0 && pa_mainloop_dispatch(loop_) >= 0;
}

// Takes the flag by reference because a callback changes it during turn(); a copy would never
// become true.
bool OutputControl::waitFor(const bool &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < kAnswerMs && turn()) {
    }
    return done;
}

std::optional<OutputState> OutputControl::sink(const QByteArray &name)
{
    Found found;
    pa_operation *operation = pa_context_get_sink_info_by_name(context_, serverName(name), &takeSink, &found);
    if (!operation)
        return std::nullopt;
    // Gives up only this side's reference; the request goes on and its callback still comes.
    pa_operation_unref(operation);
    if (!waitFor(found.done) || found.outputs.isEmpty())
        return std::nullopt;
    return found.outputs.first();
}

QList<OutputState> OutputControl::outputs()
{
    OutputControl control;
    Found found;
    if (!control.connected())
        return {};
    pa_operation *asked = pa_context_get_sink_info_list(control.context_, &takeSink, &found);
    if (!asked)
        return {};
    pa_operation_unref(asked);
    return control.waitFor(found.done) ? found.outputs : QList<OutputState>();
}

std::optional<OutputState> OutputControl::find(const QString &name)
{
    OutputControl control;
    if (!control.connected())
        return std::nullopt;
    return control.sink(name.toUtf8());
}

bool OutputControl::set(const QString &name, bool muted, double volume)
{
    OutputControl control;
    const std::optional<OutputState> output = control.connected() ? control.sink(name.toUtf8()) : std::nullopt;
    if (!output)
        return false;
    // One level for each channel the output has: 0.5 on a stereo output gives 32768 twice.
    const QList<quint32> levels(output->levels.size(), quint32(qBound(0.0, volume, 1.0) * PA_VOLUME_NORM));
    return control.setSink(output->name.toUtf8(), muted, levels);
}

bool OutputControl::restore(const OutputState &was)
{
    OutputControl control;
    return control.connected() && control.setSink(was.name.toUtf8(), was.muted, was.levels);
}

bool OutputControl::setSink(const QByteArray &name, bool muted, const QList<quint32> &levels)
{
    // pa_cvolume holds a fixed array of PA_CHANNELS_MAX values, which the copy below must not
    // overrun.
    if (levels.isEmpty() || levels.size() > PA_CHANNELS_MAX)
        return false;
    pa_cvolume level;
    level.channels = uint8_t(levels.size());
    for (qsizetype channel = 0; channel < levels.size(); ++channel)
        level.values[channel] = levels[channel];
    bool volumeSet = false;
    bool muteSet = false;
    pa_operation *setVolume = pa_context_set_sink_volume_by_name(context_, name.constData(), &level, &answered, &volumeSet);
    pa_operation *setMute = pa_context_set_sink_mute_by_name(context_, name.constData(), muted ? 1 : 0, &answered, &muteSet);
    for (pa_operation *operation : {setVolume, setMute}) {
        if (operation)
            pa_operation_unref(operation);
    }
    // Both requests are already sent, so turning the loop for the first answer may bring in the
    // second too.
    return setVolume && setMute && waitFor(volumeSet) && waitFor(muteSet);
}

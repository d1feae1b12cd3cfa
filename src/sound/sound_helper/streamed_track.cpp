#include "sound/sound_helper/streamed_track.h"

#include <QFile>

#include <pulse/pulseaudio.h>
#include <sndfile.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kReadMs = 500;     // asked for by the sound server and read from the file at a time
constexpr int kStreamMs = 2000;  // held by the sound server's stream
constexpr int kHeldStreamMs = 40; // a held track's stream, its sink's latency included

} // namespace

// Bytes in memory read as a file by the reader.
struct StreamedTrack::MemoryFile {
    QByteArray bytes;
    sf_count_t at = 0;

    static MemoryFile &of(void *self) { return *static_cast<MemoryFile *>(self); }
    static sf_count_t length(void *self) { return of(self).bytes.size(); }
    static sf_count_t seek(sf_count_t offset, int whence, void *self)
    {
        MemoryFile &file = of(self);
        const sf_count_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.bytes.size() : 0;
        file.at = qBound(sf_count_t(0), base + offset, sf_count_t(file.bytes.size()));
        return file.at;
    }
    static sf_count_t read(void *to, sf_count_t count, void *self)
    {
        MemoryFile &file = of(self);
        const sf_count_t taken = qMin(count, sf_count_t(file.bytes.size()) - file.at);
        memcpy(to, file.bytes.constData() + file.at, size_t(taken));
        file.at += taken;
        return taken;
    }
    static sf_count_t write(const void *, sf_count_t, void *) { return 0; }
    static sf_count_t tell(void *self) { return of(self).at; }
};

std::unique_ptr<StreamedTrack> StreamedTrack::open(const QString &path)
{
    SF_INFO info = {};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    return made(file, info);
}

std::unique_ptr<StreamedTrack> StreamedTrack::openSamples(const QByteArray &samples, int rate, int channels)
{
    auto memory = std::make_unique<MemoryFile>();
    memory->bytes = samples;
    SF_VIRTUAL_IO io{&MemoryFile::length, &MemoryFile::seek, &MemoryFile::read, &MemoryFile::write, &MemoryFile::tell};
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_CPU;
    SNDFILE *file = sf_open_virtual(&io, SFM_READ, &info, memory.get());
    return made(file, info, std::move(memory));
}

std::unique_ptr<StreamedTrack> StreamedTrack::made(SNDFILE *file, const SF_INFO &info, std::unique_ptr<MemoryFile> memory)
{
    if (!file)
        return nullptr;
    if (info.samplerate <= 0 || info.channels <= 0 || info.channels > int(PA_CHANNELS_MAX) || info.frames <= 0) {
        sf_close(file);
        return nullptr;
    }
    return std::unique_ptr<StreamedTrack>(new StreamedTrack(file, info.samplerate, info.channels, std::move(memory)));
}

StreamedTrack::StreamedTrack(SNDFILE *file, int rate, int channels, std::unique_ptr<MemoryFile> memory)
    : file_(file)
    , memory_(std::move(memory))
    , rate_(rate)
    , channels_(channels)
{
}

StreamedTrack::~StreamedTrack()
{
    // The sound server's thread ends first: no callback runs while the stream goes.
    if (loop_)
        pa_threaded_mainloop_stop(loop_);
    if (stream_) {
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (loop_)
        pa_threaded_mainloop_free(loop_);
    sf_close(file_);
}

void StreamedTrack::start(float volume)
{
    connect(volume, false);
}

void StreamedTrack::prepare(float volume)
{
    connect(volume, true);
}

void StreamedTrack::play(qint64 heardInUs)
{
    if (!loop_) {
        start(volume_);
        return;
    }
    pa_threaded_mainloop_lock(loop_);
    if (held_) {
        held_ = false;
        heardAt_ = pa_rtclock_now() + quint64(qMax<qint64>(heardInUs, 0));
        // A stream still being opened is placed once it is ready (latencyKnown).
        if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY && !askTiming(&StreamedTrack::latencyKnown))
            place(0);
    }
    pa_threaded_mainloop_unlock(loop_);
}

bool StreamedTrack::askTiming(void (*answer)(pa_stream *, int, void *))
{
    pa_operation *update = pa_stream_update_timing_info(stream_, answer, this);
    if (!update)
        return false;
    pa_operation_unref(update);
    return true;
}

// How long from the timing the sound server has just answered until the next sample written is
// heard: what it holds of the stream, and what its sink has rendered ahead.
std::optional<qint64> StreamedTrack::latencyNow() const
{
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &latency, &negative) != 0)
        return std::nullopt;
    return negative ? 0 : qint64(latency);
}

// The bell goes in after as much silence as puts its first sample on its moment; a moment too
// near or past, at once. The file's first half second follows in the same go, the rest as the
// sound server asks for it.
void StreamedTrack::place(qint64 latencyUs)
{
    placed_ = true;
    const quint64 now = pa_rtclock_now();
    const quint64 nextHeard = now + quint64(latencyUs);
    if (heardAt_ > nextHeard)
        writeSilence(pa_usec_to_bytes(heardAt_ - nextHeard, pa_stream_get_sample_spec(stream_)));
    write(pa_usec_to_bytes(pa_usec_t(kReadMs) * 1000, pa_stream_get_sample_spec(stream_)));
    // `started` when the sound has that latency left, as a sound let go at once has.
    const quint64 startedAt = qMax(heardAt_, nextHeard) - quint64(latencyUs);
    if (startedAt > now && pa_context_rttime_new(context_, startedAt, &StreamedTrack::startedOnTime, this))
        return;
    tell(&StreamedTrack::started);
}

void StreamedTrack::startedOnTime(pa_mainloop_api *loop, pa_time_event *event, const timeval *, void *self)
{
    loop->time_free(event);
    static_cast<StreamedTrack *>(self)->tell(&StreamedTrack::started);
}

void StreamedTrack::connect(float volume, bool held)
{
    volume_ = volume;
    if (loop_)
        return;
    held_ = held; // no sound server thread yet: nothing else reads it
    loop_ = pa_threaded_mainloop_new();
    context_ = loop_ ? pa_context_new(pa_threaded_mainloop_get_api(loop_), "urokomer") : nullptr;
    if (!context_) {
        report(&StreamedTrack::failed);
        return;
    }
    pa_context_set_state_callback(context_, &StreamedTrack::contextChanged, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        || pa_threaded_mainloop_start(loop_) < 0)
        report(&StreamedTrack::failed);
}

// In the sound server's thread from here on.
void StreamedTrack::contextChanged(pa_context *context, void *self)
{
    auto *track = static_cast<StreamedTrack *>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY)
        track->openStream();
    else if (!PA_CONTEXT_IS_GOOD(state))
        track->report(&StreamedTrack::failed);
}

void StreamedTrack::openStream()
{
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16NE, uint32_t(rate_), uint8_t(channels_)};
    const auto bytesFor = [&](int ms) { return uint32_t(pa_usec_to_bytes(pa_usec_t(ms) * 1000, &sampleFormat)); };
    stream_ = pa_stream_new(context_, "music", &sampleFormat, nullptr);
    if (!stream_) {
        report(&StreamedTrack::failed);
        return;
    }
    pa_stream_set_state_callback(stream_, &StreamedTrack::streamChanged, this);
    pa_stream_set_write_callback(stream_, &StreamedTrack::streamWants, this);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    openedHeld_ = held_;
    // Music is topped up half a second at a time into two seconds of stream. A held track's
    // stream is short, the sink's latency within it, so that a bell placed at `play` waits
    // behind little silence; the sound server asks for it in small parts while the bell is held.
    attr.tlength = bytesFor(held_ ? kHeldStreamMs : kStreamMs);
    attr.minreq = held_ ? uint32_t(-1) : bytesFor(kReadMs);
    const pa_stream_flags_t flags = held_ ? PA_STREAM_ADJUST_LATENCY : PA_STREAM_NOFLAGS;
    // No timing updates are asked for: the stream is only topped up when it asks.
    if (pa_stream_connect_playback(stream_, sink_.isEmpty() ? nullptr : sink_.constData(), &attr, flags, nullptr,
                                   nullptr) < 0)
        report(&StreamedTrack::failed);
}

void StreamedTrack::streamChanged(pa_stream *stream, void *self)
{
    auto *track = static_cast<StreamedTrack *>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (!PA_STREAM_IS_GOOD(state)) {
        track->report(&StreamedTrack::failed);
        return;
    }
    if (state != PA_STREAM_READY)
        return;
    if (!track->openedHeld_)
        track->tell(&StreamedTrack::started);
    else if (!track->askTiming(&StreamedTrack::latencyKnown))
        latencyKnown(stream, 0, self);
}

// The sound server has said how long a sample written takes to be heard: a held stream is
// ready; one played (at `play`, or while it was being opened) is placed now.
void StreamedTrack::latencyKnown(pa_stream *, int success, void *self)
{
    auto *track = static_cast<StreamedTrack *>(self);
    const std::optional<qint64> latency = success ? track->latencyNow() : std::nullopt;
    if (latency && *latency < kMostLatencyUs)
        track->latencyUs_ = *latency;
    if (track->held_)
        track->tell(&StreamedTrack::ready);
    else
        track->place(latency.value_or(0));
}

void StreamedTrack::streamWants(pa_stream *, size_t bytes, void *self)
{
    auto *track = static_cast<StreamedTrack *>(self);
    if (track->openedHeld_ && !track->placed_)
        track->writeSilence(bytes);
    else
        track->write(bytes);
}

void StreamedTrack::writeSilence(size_t bytes)
{
    const std::vector<char> silence(bytes, 0);
    if (bytes > 0 && pa_stream_write(stream_, silence.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        report(&StreamedTrack::failed);
}

void StreamedTrack::write(size_t bytes)
{
    if (endRead_)
        return;
    std::vector<short> samples(bytes / sizeof(short));
    const sf_count_t frames = sf_count_t(samples.size()) / channels_;
    const sf_count_t got = frames > 0 ? sf_readf_short(file_, samples.data(), frames) : 0;
    if (got > 0) {
        const size_t count = size_t(got) * size_t(channels_);
        const float volume = volume_;
        if (volume < 1.0f) {
            for (size_t i = 0; i < count; ++i)
                samples[i] = short(float(samples[i]) * volume);
        }
        if (pa_stream_write(stream_, samples.data(), count * sizeof(short), nullptr, 0, PA_SEEK_RELATIVE) < 0)
            report(&StreamedTrack::failed);
    }
    if (got < frames) { // the end of the file: done once what is written has been heard
        endRead_ = true;
        drain();
    }
}

void StreamedTrack::drain()
{
    if (draining_)
        return;
    draining_ = true;
    pa_operation *drain = pa_stream_drain(stream_, &StreamedTrack::drained, this);
    if (drain)
        pa_operation_unref(drain);
    else
        report(&StreamedTrack::failed);
}

void StreamedTrack::drained(pa_stream *, int success, void *self)
{
    auto *track = static_cast<StreamedTrack *>(self);
    track->report(success ? &StreamedTrack::finished : &StreamedTrack::failed);
}

// Once a track, to the thread the track lives in; not delivered once the track is gone.
void StreamedTrack::report(void (StreamedTrack::*signal)())
{
    if (reported_.exchange(true))
        return;
    tell(signal);
}

// To the thread the track lives in; not delivered once the track is gone.
void StreamedTrack::tell(void (StreamedTrack::*signal)())
{
    QMetaObject::invokeMethod(this, signal, Qt::QueuedConnection);
}

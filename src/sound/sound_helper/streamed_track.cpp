#include "sound/sound_helper/streamed_track.h"

#include <QFile>

#include <pulse/pulseaudio.h>
#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int kReadMs = 500;     // asked for by the sound server and read from the file at a time
constexpr int kStreamMs = 2000;  // held by the sound server's stream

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

void StreamedTrack::play(qint64 inUs)
{
    if (!loop_) {
        start(volume_);
        return;
    }
    pa_threaded_mainloop_lock(loop_);
    if (held_) {
        held_ = false;
        letGoAt_ = pa_rtclock_now() + quint64(qMax<qint64>(inUs, 0));
        // A stream still being opened is let go when it is ready (streamChanged).
        if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY)
            letGoWhenDue();
    }
    pa_threaded_mainloop_unlock(loop_);
}

// At once when its moment has come, else from the loop's timer.
void StreamedTrack::letGoWhenDue()
{
    const quint64 now = pa_rtclock_now();
    if (letGoAt_ <= now) {
        letGo();
        return;
    }
    const quint64 wake = letGoAt_ > now + kWakeEarlyUs ? letGoAt_ - kWakeEarlyUs : now;
    if (!pa_context_rttime_new(context_, wake, &StreamedTrack::letGoOnTime, this))
        letGo();
}

// The loop's timer rounds its wait up to a whole millisecond: the rest is slept here, on the
// steady clock the sound server counts by.
void StreamedTrack::letGoOnTime(pa_mainloop_api *loop, pa_time_event *event, const timeval *, void *self)
{
    loop->time_free(event);
    auto *track = static_cast<StreamedTrack *>(self);
    const timespec at{time_t(track->letGoAt_ / 1000000), long(track->letGoAt_ % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
    track->letGo();
}

// Uncorked, and started at once even when it holds less than the stream's pre-buffer (a bell
// shorter than two seconds); drained if the whole file is in already.
void StreamedTrack::letGo()
{
    timeval now{};
    letGoUs_ = qint64(pa_timeval_load(pa_gettimeofday(&now)));
    pa_operation *uncork = pa_stream_cork(stream_, 0, &StreamedTrack::uncorked, this);
    pa_operation *trigger = uncork ? pa_stream_trigger(stream_, nullptr, nullptr) : nullptr;
    if (!uncork || !trigger)
        report(&StreamedTrack::failed);
    for (pa_operation *operation : {uncork, trigger}) {
        if (operation)
            pa_operation_unref(operation);
    }
    // A track whole in the stream drains once its latency is measured: the sound server answers
    // nothing else of the stream while it drains.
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
    attr.tlength = bytesFor(kStreamMs);
    openedHeld_ = held_;
    attr.prebuf = uint32_t(-1);
    attr.minreq = bytesFor(kReadMs);
    attr.fragsize = uint32_t(-1);
    // No timing updates are asked for: the stream is only topped up when it asks.
    if (pa_stream_connect_playback(stream_, sink_.isEmpty() ? nullptr : sink_.constData(), &attr, held_ ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS,
                                   nullptr, nullptr) < 0)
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
    else if (track->held_)
        track->tell(&StreamedTrack::ready);
    else // played while its stream was being opened held: it is let go on its moment
        track->letGoWhenDue();
}

// A moment after it was let go, the sound server is asked where the stream's sound has come:
// the moment its first sample was heard, less the moment it was let go, is the latency the
// next bell can be let go that much ahead of its second by. The stream holds its sound ahead,
// so what the sink had buffered is not waited for: the sink takes the new sound in at once, and
// the latency is its own, not the buffer's (which the sound server's own figure of the sink's
// latency counts).
void StreamedTrack::measureLater(pa_mainloop_api *loop, pa_time_event *event, const timeval *, void *self)
{
    loop->time_free(event);
    auto *track = static_cast<StreamedTrack *>(self);
    pa_operation *update = pa_stream_update_timing_info(track->stream_, &StreamedTrack::timingKnown, self);
    if (update)
        pa_operation_unref(update);
    else
        track->measured();
}

// Measured, or not to be: a track whole in the stream drains now.
void StreamedTrack::measured()
{
    if (endRead_)
        drain();
}

void StreamedTrack::timingKnown(pa_stream *stream, int success, void *self)
{
    auto *track = static_cast<StreamedTrack *>(self);
    const pa_timing_info *timing = success ? pa_stream_get_timing_info(stream) : nullptr;
    pa_usec_t heard = 0; // of the stream's sound, when the timing was taken
    // A stream started by a trigger before its pre-buffer filled is not said to be playing,
    // though it is: that its sound has come on tells it.
    if (timing && pa_stream_get_time(stream, &heard) == 0 && heard > 0) {
        const qint64 firstHeard = qint64(pa_timeval_load(&timing->timestamp)) - qint64(heard);
        const qint64 latency = firstHeard - track->letGoUs_;
        if (latency >= 0 && latency < kMostLatencyUs)
            track->latencyUs_ = latency;
    }
    track->measured();
}

// The sound server has let the held stream go: it sounds from now on.
void StreamedTrack::uncorked(pa_stream *, int success, void *self)
{
    auto *track = static_cast<StreamedTrack *>(self);
    if (!success) {
        track->report(&StreamedTrack::failed);
        return;
    }
    track->tell(&StreamedTrack::started);
    if (!pa_context_rttime_new(track->context_, pa_rtclock_now() + kMeasureAfterUs, &StreamedTrack::measureLater, self))
        track->measured();
}

void StreamedTrack::streamWants(pa_stream *, size_t bytes, void *self)
{
    static_cast<StreamedTrack *>(self)->write(bytes);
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
        if (!held_)
            drain();
    }
}

// Not while held: a held stream's end would wait for a `play` that may never come.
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

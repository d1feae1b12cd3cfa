#include "platform/sound_helper/streamed_track.h"

#include <QFile>

#include <pulse/simple.h>
#include <sndfile.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kReadMs = 500;     // read from the file and written at a time
constexpr int kStreamMs = 2000; // held by the sound server's stream

} // namespace

std::unique_ptr<StreamedTrack> StreamedTrack::open(const QString &path)
{
    SF_INFO info = {};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return nullptr;
    if (info.samplerate <= 0 || info.channels <= 0 || info.channels > int(PA_CHANNELS_MAX) || info.frames <= 0) {
        sf_close(file);
        return nullptr;
    }
    return std::unique_ptr<StreamedTrack>(new StreamedTrack(file, info.samplerate, info.channels));
}

StreamedTrack::StreamedTrack(SNDFILE *file, int rate, int channels)
    : file_(file)
    , rate_(rate)
    , channels_(channels)
{
}

StreamedTrack::~StreamedTrack()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    if (thread_.joinable())
        thread_.join(); // a write under way returns within a quarter of a second
    sf_close(file_);
}

void StreamedTrack::start(float volume)
{
    volume_ = volume;
    if (!thread_.joinable())
        thread_ = std::thread(&StreamedTrack::play, this);
}

void StreamedTrack::play()
{
    const pa_sample_spec spec{PA_SAMPLE_S16NE, uint32_t(rate_), uint8_t(channels_)};
    const auto bytesFor = [&](int ms) { return uint32_t(pa_usec_to_bytes(pa_usec_t(ms) * 1000, &spec)); };
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = bytesFor(kStreamMs);
    attr.prebuf = uint32_t(-1);
    attr.minreq = bytesFor(kReadMs);
    attr.fragsize = uint32_t(-1);
    int error = 0;
    pa_simple *stream = pa_simple_new(nullptr, "urokomer", PA_STREAM_PLAYBACK, nullptr, "music", &spec, nullptr,
                                      &attr, &error);
    bool broken = !stream;
    std::vector<short> samples(size_t(rate_) * kReadMs / 1000 * size_t(channels_));
    const sf_count_t frames = sf_count_t(samples.size()) / channels_;
    while (!broken && !stopping_) {
        const sf_count_t got = sf_readf_short(file_, samples.data(), frames);
        if (got <= 0)
            break;
        const float volume = volume_;
        const size_t count = size_t(got) * size_t(channels_);
        if (volume < 1.0f) {
            for (size_t i = 0; i < count; ++i)
                samples[i] = short(float(samples[i]) * volume);
        }
        broken = pa_simple_write(stream, samples.data(), count * sizeof(short), &error) < 0;
    }
    if (!broken && !stopping_) {
        const pa_usec_t latency = pa_simple_get_latency(stream, &error);
        waitForEnd(qint64(latency));
    }
    if (stream)
        pa_simple_free(stream);
    if (stopping_)
        return;
    // To the thread the track lives in; not delivered once the track is gone.
    QMetaObject::invokeMethod(this, broken ? &StreamedTrack::failed : &StreamedTrack::finished, Qt::QueuedConnection);
}

// What is written plays out for as long as the stream's latency, unless the track is stopped.
void StreamedTrack::waitForEnd(qint64 latencyUs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    stopped_.wait_for(lock, std::chrono::microseconds(latencyUs), [this] { return stopping_.load(); });
}

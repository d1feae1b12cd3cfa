#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

struct sf_private_tag;
struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_mainloop_api;
struct pa_time_event;

// One file played straight to the sound server from its client thread, read from the file half
// a second at a time into a stream that holds two seconds: the helper wakes a few times a second
// while it plays, and a long track costs no more memory than a short one. Made by
// `open` only for a file the reader takes (wav, flac, ogg, mp3); `ready` reports a held stream
// open on the sound server, `started` the sound let go to it, `finished` the end of the file as
// heard, `failed` a sound server that cannot be reached or breaks off. Started at once (`start`,
// the break music) or held ready ahead and let go at its moment (`prepare`, then `play`: a
// bell).
class StreamedTrack final : public QObject {
    Q_OBJECT
public:
    static std::unique_ptr<StreamedTrack> open(const QString &path);
    // The same for 16-bit samples in memory, in the machine's byte order (the built-in bell).
    static std::unique_ptr<StreamedTrack> openSamples(const QByteArray &samples, int rate, int channels);
    ~StreamedTrack() override; // stops at once

    // The output of the sound server the stream goes to, by name; "" (as made) for the default.
    // Set before `start` or `prepare`.
    void setOutput(const QByteArray &sink) { sink_ = sink; }
    void start(float volume);
    // Opens the stream ahead and fills it, held still (corked) until `play`: a bell then starts
    // at once, as from a stream already open. A track shorter than the stream waits whole.
    void prepare(float volume);
    // Lets the held sound go `inUs` from now (at once for 0 or less): timed by the sound
    // server's thread, to the tens of microseconds, however busy the helper's own thread is.
    void play(qint64 inUs = 0);
    // Applies to what is read from now on: what the stream holds already (two seconds at most)
    // keeps its volume.
    void setVolume(float volume) { volume_ = volume; }
    float volume() const { return volume_; }
    // The sound server's latency from letting the held stream go to its first sample heard, in
    // µs, as measured a moment after it was let go; -1 when not known.
    qint64 outputLatencyUs() const { return latencyUs_; }

signals:
    void ready();
    void started();
    void finished();
    void failed();

private:
    struct MemoryFile;
    StreamedTrack(sf_private_tag *file, int rate, int channels, std::unique_ptr<MemoryFile> memory = nullptr);
    static std::unique_ptr<StreamedTrack> made(sf_private_tag *file, const struct SF_INFO &info,
                                               std::unique_ptr<MemoryFile> memory = nullptr);
    static void contextChanged(pa_context *context, void *self);
    static void streamChanged(pa_stream *stream, void *self);
    static void streamWants(pa_stream *stream, size_t bytes, void *self);
    static void drained(pa_stream *stream, int success, void *self);
    static void uncorked(pa_stream *stream, int success, void *self);
    static void letGoOnTime(pa_mainloop_api *loop, pa_time_event *event, const struct timeval *, void *self);
    static void measureLater(pa_mainloop_api *loop, pa_time_event *event, const struct timeval *, void *self);
    static void timingKnown(pa_stream *stream, int success, void *self);
    void connect(float volume, bool held);
    void openStream();
    void letGoWhenDue();
    void letGo();
    void measured();
    void drain();
    void write(size_t bytes);
    void report(void (StreamedTrack::*signal)());
    void tell(void (StreamedTrack::*signal)());

    sf_private_tag *file_;
    std::unique_ptr<MemoryFile> memory_; // what file_ reads, for samples in memory
    int rate_;
    int channels_;
    QByteArray sink_;
    std::atomic<float> volume_{1.0f};
    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    pa_stream *stream_ = nullptr;
    // Guarded by the sound server thread's lock.
    bool held_ = false;       // prepared and not yet played
    bool openedHeld_ = false; // the stream was opened held
    bool endRead_ = false;    // the whole file is in the stream
    bool draining_ = false;
    std::atomic<bool> reported_{false}; // finished or failed, once
    std::atomic<qint64> latencyUs_{-1};
    static constexpr qint64 kMeasureAfterUs = 10 * 1000;
    qint64 letGoUs_ = 0; // the wall time the held stream was let go, in the sound server's thread
    quint64 letGoAt_ = 0; // when `play` says it is let go, on the sound server's steady clock (µs)
    // The loop's timer wakes to the millisecond: it wakes this much early, and the last of the
    // wait is slept to the microsecond.
    static constexpr quint64 kWakeEarlyUs = 2000;
    static constexpr qint64 kMostLatencyUs = 500 * 1000;
};

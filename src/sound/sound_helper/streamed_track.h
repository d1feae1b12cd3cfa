#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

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
// the break music) or held ready ahead and placed on its moment (`prepare`, then `play`: a
// bell).
//
// A held track's stream plays silence, a few tens of milliseconds of it queued, until `play`.
// The sound server then says when the next sample written will be heard, and the bell is written
// after just as much more silence as puts its first sample on the moment asked for: it is
// placed to the sample by the server's own timing, whatever the sink renders ahead, and no
// timer of the helper's decides when it sounds.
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
    // Opens the stream ahead, playing silence until `play`; `ready` once the sound server has
    // said how long a sample written takes to be heard (`outputLatencyUs`).
    void prepare(float volume);
    // Places the held sound `heardInUs` from now (at once for 0 or less) and tells `started`
    // when it has that latency left to be heard, as a track let go at once would.
    void play(qint64 heardInUs = 0);
    // Applies to what is read from now on: what the stream holds already (two seconds at most)
    // keeps its volume.
    void setVolume(float volume) { volume_ = volume; }
    // How long a sample written to the held stream takes to be heard, in µs, as the sound server
    // said when it was ready and again when the sound was placed; -1 when not known.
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
    static void latencyKnown(pa_stream *stream, int success, void *self);
    static void startedOnTime(pa_mainloop_api *loop, pa_time_event *event, const struct timeval *, void *self);
    void connect(float volume, bool held);
    void openStream();
    bool askTiming(void (*answer)(pa_stream *, int, void *));
    std::optional<qint64> latencyNow() const;
    void place(qint64 latencyUs);
    void drain();
    void write(size_t bytes);
    void writeSilence(size_t bytes);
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
    bool openedHeld_ = false; // the stream was opened held, playing silence
    bool placed_ = false;     // the held sound is written after its silence
    bool endRead_ = false;    // the whole file is in the stream
    bool draining_ = false;
    std::atomic<bool> reported_{false}; // finished or failed, once
    std::atomic<qint64> latencyUs_{-1};
    quint64 heardAt_ = 0; // when `play` asks the sound to be heard, on the steady clock (µs)
    static constexpr qint64 kMostLatencyUs = 500 * 1000;
};

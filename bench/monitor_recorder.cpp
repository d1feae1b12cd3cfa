// Records a sink's monitor and says when what it records is heard, for bell_bench.py.
//
// A monitor hands out what its sink renders, and a sink renders ahead of what it plays (a
// null sink up to its whole latency): a sample arrives at the recorder before it is heard, so
// its arrival, or its count from the first one, does not tell when it is heard. The sound
// server knows: at a moment it names, the stream's last sample written stands that far ahead
// of the capture point (the source's latency), and the capture point of a monitor that far
// ahead of what the sink plays (the sink's latency). From those the recorder tells, for each
// timing answer, the wall time at which sample 0 of the recording is heard.
//
//     bench_monitor_recorder DEVICE RATE THRESHOLD
//
// Prints, one a line, as it goes:
//     map OFFSET_US SINK_US SOURCE_US   sample k is heard at OFFSET_US + k * 1e6 / RATE (wall µs)
//     loud K                            sample K is the first of its 10 ms at or over THRESHOLD
//     count K                           K samples recorded (once a second)
// Mono 16-bit at RATE. Ends with the sound server or on SIGTERM.

#include <pulse/pulseaudio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr pa_usec_t kTimingEveryUs = 20 * 1000;

struct Recorder
{
    pa_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    const char *device = nullptr;
    pa_sample_spec format{PA_SAMPLE_S16LE, 48000, 1};
    int threshold = 328;
    long long count = 0;      // samples received, the position of the next one
    long long lastLoudBlock = -1;
    long long reportedCount = 0;
};

void fail(Recorder *recorder, const char *what)
{
    std::fprintf(stderr, "bench_monitor_recorder: %s: %s\n", what, pa_strerror(pa_context_errno(recorder->context)));
    pa_mainloop_quit(recorder->loop, 1);
}

void askTiming(Recorder *recorder);

void timingKnown(pa_stream *stream, int success, void *self)
{
    auto *recorder = static_cast<Recorder *>(self);
    const pa_timing_info *timing = success ? pa_stream_get_timing_info(stream) : nullptr;
    if (timing && !timing->write_index_corrupt) {
        // The capture point at `timestamp` is the last sample written plus the source's latency;
        // the sample heard then is the sink's latency before it.
        const double written = double(timing->write_index) / double(pa_frame_size(&recorder->format));
        const double heardUs = written * 1e6 / double(recorder->format.rate) + double(timing->source_usec)
            - double(timing->sink_usec);
        const double offsetUs = double(pa_timeval_load(&timing->timestamp)) - heardUs;
        std::printf("map %.0f %llu %llu\n", offsetUs, static_cast<unsigned long long>(timing->sink_usec),
                    static_cast<unsigned long long>(timing->source_usec));
    }
    pa_context_rttime_new(recorder->context, pa_rtclock_now() + kTimingEveryUs,
                          [](pa_mainloop_api *api, pa_time_event *event, const timeval *, void *self) {
                              api->time_free(event);
                              askTiming(static_cast<Recorder *>(self));
                          },
                          recorder);
}

void askTiming(Recorder *recorder)
{
    if (pa_operation *operation = pa_stream_update_timing_info(recorder->stream, &timingKnown, recorder))
        pa_operation_unref(operation);
}

void take(Recorder *recorder, const short *samples, size_t count)
{
    const long long block = recorder->format.rate / 100;
    for (size_t i = 0; i < count; ++i) {
        const long long position = recorder->count + static_cast<long long>(i);
        if (std::abs(int(samples[i])) >= recorder->threshold && position / block != recorder->lastLoudBlock) {
            recorder->lastLoudBlock = position / block;
            std::printf("loud %lld\n", position);
        }
    }
}

void readable(pa_stream *stream, size_t, void *self)
{
    auto *recorder = static_cast<Recorder *>(self);
    const void *data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        const size_t samples = bytes / sizeof(short);
        if (data)
            take(recorder, static_cast<const short *>(data), samples);
        recorder->count += static_cast<long long>(samples); // a hole counts as its length of silence
        pa_stream_drop(stream);
    }
    if (recorder->count - recorder->reportedCount >= recorder->format.rate) {
        recorder->reportedCount = recorder->count;
        std::printf("count %lld\n", recorder->count);
    }
}

void streamChanged(pa_stream *stream, void *self)
{
    auto *recorder = static_cast<Recorder *>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY)
        askTiming(recorder);
    else if (!PA_STREAM_IS_GOOD(state))
        fail(recorder, "the recording ended");
}

void contextChanged(pa_context *context, void *self)
{
    auto *recorder = static_cast<Recorder *>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (!PA_CONTEXT_IS_GOOD(state)) {
        fail(recorder, "the sound server went away");
        return;
    }
    if (state != PA_CONTEXT_READY)
        return;
    recorder->stream = pa_stream_new(context, "bench monitor", &recorder->format, nullptr);
    if (!recorder->stream) {
        fail(recorder, "no stream");
        return;
    }
    pa_stream_set_state_callback(recorder->stream, &streamChanged, recorder);
    pa_stream_set_read_callback(recorder->stream, &readable, recorder);
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    attr.fragsize = uint32_t(pa_usec_to_bytes(10 * 1000, &recorder->format));
    if (pa_stream_connect_record(recorder->stream, recorder->device, &attr, PA_STREAM_ADJUST_LATENCY) < 0)
        fail(recorder, "cannot record");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_monitor_recorder DEVICE RATE THRESHOLD\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Recorder recorder;
    recorder.device = argv[1];
    recorder.format.rate = uint32_t(std::atoi(argv[2]));
    recorder.threshold = std::atoi(argv[3]);
    recorder.loop = pa_mainloop_new();
    recorder.context = pa_context_new(pa_mainloop_get_api(recorder.loop), "bench monitor");
    pa_context_set_state_callback(recorder.context, &contextChanged, &recorder);
    if (pa_context_connect(recorder.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        fail(&recorder, "cannot reach the sound server");
        return 1;
    }
    int result = 1;
    pa_mainloop_run(recorder.loop, &result);
    return result;
}

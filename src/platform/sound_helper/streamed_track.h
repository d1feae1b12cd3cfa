#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sf_private_tag;

// One file played straight to the sound server from a thread of its own, read from the file half
// a second at a time into a stream that holds two seconds: the helper wakes a few times a second
// while it plays, and a long track costs no more memory than a short one. Made by
// `open` only for a file the reader takes (wav, flac, ogg, mp3); `finished` reports the end of
// the file as heard, `failed` a sound server that cannot be reached or breaks off.
class StreamedTrack final : public QObject {
    Q_OBJECT
public:
    static std::unique_ptr<StreamedTrack> open(const QString &path);
    ~StreamedTrack() override; // stops at once

    void start(float volume);
    // Applies to what is read from now on: what the stream holds already (two seconds at most)
    // keeps its volume.
    void setVolume(float volume) { volume_ = volume; }

signals:
    void finished();
    void failed();

private:
    StreamedTrack(sf_private_tag *file, int rate, int channels);
    void play();
    void waitForEnd(qint64 latencyUs);

    sf_private_tag *file_;
    int rate_;
    int channels_;
    std::atomic<float> volume_{1.0f};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::thread thread_;
};

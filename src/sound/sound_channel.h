#pragma once

#include "sound/media_player.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The messages between the program and its sound helper, over the helper's standard input and
// output: one line each, a word and, for some, an argument (percent-encoded, so a file name
// with spaces or line breaks stays one line).
//   program to helper: "prepare" (a file, decoded ahead for a play at once), "file" (a file),
//                      "volume" (0..1), "output" (an output's name, none for the default),
//                      "raise" (0..1, the volume a muted or quiet output is raised to for a
//                      prepared file; 0 for never), "play" (at once, or with the moment it
//                      is to be heard, in ns of the steady clock), "stop", "clear", "ping",
//                      "quit"
//   helper to program: "ok" (once for every message it has handled, "quit" aside),
//                      "prepared" (a prepared file decodes and has an output to play to),
//                      "started" (the sound has begun to play; one played for a moment: it
//                      has the output latency left to be heard), "finished" (it played to its
//                      end; with the sound server's output latency in ms as last measured,
//                      -1 when not known), "latency" (the same, measured once a prepared
//                      file's stream is ready, before it is played; only when known),
//                      "failed" and why: "file" (it does not
//                      decode) or "output" (no sound server or audio device to play to),
//                      "output" and a notice word and its detail, one space between
//                      (MediaPlayer::OutputNotice)
//   `urokomer_sound --outputs` writes one "sink" line for each output of the sound server, its
//   name and description with a tab between, and ends.
struct SoundMessage final {
    QByteArray word;
    QString argument;
};

QByteArray soundMessage(const QByteArray &word, const QString &argument = QString());

// The reason words of "failed"; a word the program does not know is taken as the file's fault.
const char *soundFailureWord(MediaPlayer::Failure why);
MediaPlayer::Failure soundFailureOf(const QString &word);

// The notice words of "output"; nothing for a word the program does not know.
const char *outputNoticeWord(MediaPlayer::OutputNotice notice);
std::optional<MediaPlayer::OutputNotice> outputNoticeOf(const QString &word);

// Collects bytes as they come and hands out whole messages.
class SoundChannelReader final {
public:
    void append(const QByteArray &bytes) { buffer_ += bytes; }
    // The next whole message, if one has come; an overlong line ends the channel.
    std::optional<SoundMessage> next();
    bool broken() const { return broken_; }

private:
    QByteArray buffer_;
    bool broken_ = false;
};

// The longest line taken: a word and a file name of any length a file system allows, encoded.
constexpr qsizetype kMaxSoundLine = 64 * 1024;

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The messages between the program and its sound helper, over the helper's standard input and
// output: one line each, a word and, for some, an argument (percent-encoded, so a file name
// with spaces or line breaks stays one line).
//   program to helper: "prepare" (a file, decoded ahead for a play at once), "file" (a file),
//                      "volume" (0..1), "play", "stop", "clear", "ping", "quit"
//   helper to program: "ok" (once for every message it has handled, "quit" aside),
//                      "finished" (the sound played to its end), "failed" (it cannot be played)
struct SoundMessage final {
    QByteArray word;
    QString argument;
};

QByteArray soundMessage(const QByteArray &word, const QString &argument = QString());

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

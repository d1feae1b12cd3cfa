#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads a growing log file line by line: at each call the whole lines written since the last
// one. A log that began anew (moved aside when full, or removed and made again) is read from
// its start; a line still being written waits for its end.
class LogTail final {
public:
    explicit LogTail(const QString &file) : file_(file) {}

    // The lines added since the last call (every line of the file at the first); `restarted`,
    // when given, says whether the file began anew since.
    QStringList readNewLines(bool *restarted = nullptr);

private:
    static constexpr int kHeadBytes = 64; // how much of the file's start tells it from a new one

    QString file_;
    qint64 offset_ = 0;  // bytes read so far
    QByteArray head_;    // the file's first bytes, as read so far
    QByteArray partial_; // the start of a line not yet ended
};

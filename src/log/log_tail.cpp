/*
 * Compares the file's size and first bytes with those of the last call to choose between reading
 * on from the kept offset and starting again at zero.
 */
#include "log/log_tail.h"

#include <QFile>

QStringList LogTail::readNewLines(bool *restarted)
{
    if (restarted)
        *restarted = false;
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(kHeadBytes);
    if (file.size() < offset_ || !head.startsWith(head_)) {
        offset_ = 0;
        partial_.clear();
        if (restarted)
            *restarted = true;
    }
    head_ = head;
    if (!file.seek(offset_))
        return {};
    const QByteArray added = file.readAll();
    offset_ += added.size();
    partial_ += added;
    // Only whole lines are decoded, so a UTF-8 character cut by the read waits in partial_ for its
    // remaining bytes.
    const int end = int(partial_.lastIndexOf('\n'));
    if (end < 0)
        return {};
    const QString text = QString::fromUtf8(partial_.constData(), end);
    partial_.remove(0, end + 1);
    return text.split(QLatin1Char('\n'));
}

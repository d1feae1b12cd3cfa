#include "server/change_watch.h"

#include <QRandomGenerator>
#include <QSignalBlocker>

#include <utility>

namespace {

constexpr qint64 kReadBufferBytes = 4 * 1024;
constexpr qsizetype kLongestLine = 256;
const QByteArray kWatchLine = QByteArrayLiteral("watchZvon\r\n");
const QByteArray kWatching = QByteArrayLiteral("watching");
const QByteArray kChanged = QByteArrayLiteral("changed ");

} // namespace

ChangeWatch::ChangeWatch(QObject *parent)
    : QObject(parent), delayMs_([](int most) { return int(QRandomGenerator::global()->bounded(most + 1)); })
{
    socket_.setReadBufferSize(kReadBufferBytes);
    for (QTimer *timer : {&acknowledge_, &reconnect_, &noticeDelay_})
        timer->setSingleShot(true);
    connect(&socket_, &QTcpSocket::connected, this, &ChangeWatch::connected);
    connect(&socket_, &QTcpSocket::readyRead, this, &ChangeWatch::readLines);
    connect(&socket_, &QTcpSocket::disconnected, this, &ChangeWatch::lost);
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this] {
        if (socket_.state() != QAbstractSocket::ConnectedState)
            lost();
    });
    connect(&acknowledge_, &QTimer::timeout, this, [this] {
        // No "watching": the server does not tell changes; the refreshes go on without it.
        wanted_ = false;
        socket_.abort();
        emit watchingChanged(false);
    });
    connect(&reconnect_, &QTimer::timeout, this, &ChangeWatch::connectNow);
    connect(&noticeDelay_, &QTimer::timeout, this, &ChangeWatch::passOnNotice);
}

// The socket goes last and tells its close as it goes: nothing of this object may hear it.
ChangeWatch::~ChangeWatch()
{
    QObject::disconnect(&socket_, nullptr, this, nullptr);
    stop();
}

void ChangeWatch::start(const QString &host, quint16 port)
{
    const bool same = wanted_ && host == host_ && port == port_;
    wanted_ = true;
    if (same && socket_.state() == QAbstractSocket::ConnectedState) {
        socket_.write(kWatchLine);
        return;
    }
    if (same && (socket_.state() != QAbstractSocket::UnconnectedState || reconnect_.isActive()))
        return; // under way
    host_ = host;
    port_ = port;
    failures_ = 0;
    wasLost_ = false;
    connectNow();
}

void ChangeWatch::stop()
{
    wanted_ = false;
    acknowledge_.stop();
    reconnect_.stop();
    noticeDelay_.stop();
    folders_.clear();
    everything_ = false;
    socket_.abort();
}

void ChangeWatch::connectNow()
{
    acknowledged_ = false;
    reconnect_.stop();
    {
        const QSignalBlocker quiet(socket_); // the connection given up is not a lost one
        socket_.abort();
    }
    socket_.connectToHost(host_, port_);
}

void ChangeWatch::connected()
{
    socket_.write(kWatchLine);
    acknowledge_.start(times_.acknowledgeMs);
}

void ChangeWatch::readLines()
{
    while (socket_.canReadLine()) {
        const QByteArray line = socket_.readLine().trimmed();
        if (line == kWatching) {
            acknowledge_.stop();
            if (!acknowledged_ && wasLost_)
                noticeCame(QByteArray());
            const bool first = !acknowledged_;
            acknowledged_ = true;
            wasLost_ = false;
            if (first)
                held_.start();
            if (first)
                emit watchingChanged(true);
        } else if (acknowledged_ && line.startsWith(kChanged)) {
            noticeCame(line.mid(kChanged.size()));
        }
    }
    if (socket_.bytesAvailable() > kLongestLine)
        socket_.abort(); // no line of the server's is that long
}

void ChangeWatch::lost()
{
    acknowledge_.stop();
    const bool wasWatching = std::exchange(acknowledged_, false);
    if (!wanted_ || reconnect_.isActive())
        return;
    // A watch that held a while was lost by a restart: back at once. One lost soon after the
    // server took it (a server that takes the watch and then misbehaves) waits longer each time.
    if (wasWatching && held_.elapsed() >= times_.longestReconnectMs)
        failures_ = 0;
    if (wasWatching)
        emit watchingChanged(false);
    wasLost_ = true;
    qint64 wait = times_.firstReconnectMs;
    for (int i = 0; i < failures_ && wait < times_.longestReconnectMs; ++i)
        wait *= 2;
    ++failures_;
    reconnect_.start(int(qMin<qint64>(wait, times_.longestReconnectMs)));
}

void ChangeWatch::noticeCame(const QByteArray &folder)
{
    if (folder.isEmpty())
        everything_ = true;
    else
        folders_.insert(folder);
    if (!noticeDelay_.isActive())
        noticeDelay_.start(delayMs_(times_.mostNoticeDelayMs));
}

void ChangeWatch::passOnNotice()
{
    const QSet<QByteArray> folders = everything_ ? QSet<QByteArray>() : folders_;
    folders_.clear();
    everything_ = false;
    emit changed(folders);
}

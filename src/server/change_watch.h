#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// Times of the watch, in milliseconds.
struct ChangeWatchTimes final {
    int acknowledgeMs = 5 * 1000;     // the server's "watching" must come within this
    int firstReconnectMs = 1000;      // after a lost connection; doubled after each failure
    int longestReconnectMs = 60 * 1000;
    int mostNoticeDelayMs = 2000;     // a notice is passed on after a random delay up to this
};

// One idle connection to the school server's greeting port that waits to be told of changes
// on the server: it sends "watchZvon", the server answers "watching" and then sends
// "changed <folder>" whenever one of its folders changes. A notice is passed on after a
// random delay of up to two seconds, so that the classroom PCs, all told at the same instant,
// do not all ask the server in the same few milliseconds. A connection lost (the server
// restarted) is made again, one second later, then twice as long after each failure (a watch
// lost within a minute of being taken counts as one), and a
// connection made again passes on a notice of its own: what changed while it was down was
// not told. A server that does not answer "watching" (one that does not tell changes) is left
// alone until start() is called again. At rest the watch holds a socket and no timer.
class ChangeWatch final : public QObject {
    Q_OBJECT
public:
    explicit ChangeWatch(QObject *parent = nullptr);
    ~ChangeWatch() override;

    // Watches `host`:`port`; on a watch already held there, renews it (the server closes a
    // watch that has said nothing for thirty minutes).
    void start(const QString &host, quint16 port);
    void stop();

    bool isWatching() const { return acknowledged_ && socket_.state() == QAbstractSocket::ConnectedState; }

    void setTimes(const ChangeWatchTimes &times) { times_ = times; }
    // Where the delay before a notice is passed on comes from: a number of milliseconds from 0
    // to the bound it is given; random unless a test says otherwise.
    void setDelaySource(std::function<int(int most)> delayMs) { delayMs_ = std::move(delayMs); }

signals:
    // The server's `folders` changed ("zvonok", "raspisanie", "menu"); empty when the
    // connection was made again and anything may have changed.
    void changed(const QSet<QByteArray> &folders);
    // The server took the watch (true), or the watch was lost or turned down (false).
    void watchingChanged(bool watching);

private:
    void connectNow();
    void connected();
    void readLines();
    void lost();
    void noticeCame(const QByteArray &folder);
    void passOnNotice();

    QTcpSocket socket_;
    QTimer acknowledge_;
    QTimer reconnect_;
    QTimer noticeDelay_;
    ChangeWatchTimes times_;
    std::function<int(int)> delayMs_;
    QString host_;
    quint16 port_ = 0;
    bool wanted_ = false;       // start() was called and the server has not turned the watch down
    bool acknowledged_ = false; // the server said "watching" on this connection
    bool wasLost_ = false;      // the connection being made replaces one that was lost
    int failures_ = 0;          // connections in a row that failed or were lost soon
    QElapsedTimer held_;        // since the server took the watch
    bool everything_ = false;   // the notice waiting covers every folder
    QSet<QByteArray> folders_;  // the folders of the notice waiting
};

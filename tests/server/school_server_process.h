#pragma once

// Runs the reference school server (urokomer-server) on free loopback ports for a test and
// stops it at the end.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QtTest>

#include <functional>

class SchoolServerProcess final {
public:
    ~SchoolServerProcess()
    {
        // What the server logs as it ends reaches no watch: a watch's test locals may be gone.
        QObject::disconnect(&process_, &QProcess::readyReadStandardError, nullptr, nullptr);
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Starts the server on `folder` with the credentials; false when it did not report its ports.
    bool start(const QString &folder, const QString &user, const QString &password,
               const QStringList &more = {})
    {
        QStringList arguments{QStringLiteral("--folder"), folder, QStringLiteral("--listen"),
                              QStringLiteral("127.0.0.1"), QStringLiteral("--tcp-port"), QStringLiteral("0"),
                              QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--user"), user,
                              QStringLiteral("--password"), password};
        arguments += more;
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        if (launcher_.isEmpty())
            process_.start(QStringLiteral(UROKOMER_SERVER), arguments);
        else
            process_.start(launcher_.constFirst(), launcher_.mid(1) + QStringList{QStringLiteral(UROKOMER_SERVER)} + arguments);
        if (!process_.waitForStarted(5000))
            return false;
        while (tcpPort_ == 0 || httpPort_ == 0) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(5000))
                return false;
            while (process_.canReadLine()) {
                const QList<QByteArray> words = process_.readLine().trimmed().split(' ');
                if (words.size() == 2 && words.at(0) == "tcp-port")
                    tcpPort_ = words.at(1).toUShort();
                if (words.size() == 2 && words.at(0) == "http-port")
                    httpPort_ = words.at(1).toUShort();
            }
        }
        return true;
    }

    // The server is started by this command line followed by its own (e.g. prlimit and its limits).
    void setLauncher(const QStringList &launcher) { launcher_ = launcher; }

    quint16 tcpPort() const { return tcpPort_; }
    qint64 pid() const { return process_.processId(); }
    // The server's resident memory in kilobytes (VmRSS), 0 when it cannot be read.
    qint64 residentKb() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }
    quint16 httpPort() const { return httpPort_; }
    QString httpPortText() const { return QString::number(httpPort_); }
    // Everything the server has logged on standard error so far (each request, each greeting).
    QByteArray errorOutput()
    {
        log_ += process_.readAllStandardError();
        return log_;
    }
    // The paths of the files asked for so far (the HTTP requests logged, percent-decoded, in
    // order), without the PCs' reports to the status page, which ask for no file.
    QStringList requestedPaths()
    {
        QStringList paths;
        for (const QByteArray &line : errorOutput().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 5 && words.at(1) == "GET" && words.at(2) != "/report")
                paths << QString::fromUtf8(QByteArray::fromPercentEncoding(words.at(2)));
        }
        return paths;
    }
    // Calls `watch` with what the server has logged since this call, each time it logs
    // something while the test's event loop (or any local one) runs.
    void watchLog(std::function<void(const QByteArray &logged)> watch)
    {
        const qsizetype from = errorOutput().size();
        QObject::connect(&process_, &QProcess::readyReadStandardError, &process_,
                         [this, watch, from] { watch(errorOutput().mid(from)); });
    }
    // Ends the server at once, as a crash or a power cut would (safe inside `watch`).
    void kill() { process_.kill(); }
    bool waitUntilEnded() { return process_.state() == QProcess::NotRunning || process_.waitForFinished(5000); }

private:
    QProcess process_;
    QStringList launcher_;
    QByteArray log_;
    quint16 tcpPort_ = 0;
    quint16 httpPort_ = 0;
};

// One HTTP exchange written by hand, for requests no ordinary client sends (paths with "..",
// backslashes); the whole answer, headers included.
inline QByteArray rawHttpGet(quint16 port, const QByteArray &target, const QByteArray &authorization,
                             const QByteArray &moreHeaders = QByteArray())
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return QByteArray();
    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!authorization.isEmpty())
        request += "Authorization: " + authorization + "\r\n";
    request += moreHeaders;
    socket.write(request + "\r\n");
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(3000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

// The status code of a raw answer ("HTTP/1.1 404 Not Found" gives 404), 0 when there is none.
inline int statusOf(const QByteArray &answer)
{
    const QList<QByteArray> words = answer.left(answer.indexOf("\r\n")).split(' ');
    return words.size() >= 2 ? words.at(1).toInt() : 0;
}

// The body of a raw answer, after its headers.
inline QByteArray bodyOf(const QByteArray &answer)
{
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : answer.mid(end + 4);
}

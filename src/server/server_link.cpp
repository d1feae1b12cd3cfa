#include "server/server_link.h"

std::optional<quint16> portOfText(const QString &portText)
{
    if (portText.isEmpty() || portText.size() > 5)
        return std::nullopt;
    int value = 0;
    for (const QChar c : portText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (value > 65535)
        return std::nullopt;
    return quint16(value);
}

ServerLink::ServerLink(int answerDeadlineMs, QObject *parent)
    : QObject(parent), answer_(answerDeadlineMs)
{
    socket_.setReadBufferSize(kLinkReadBufferBytes);
    connectTimeout_.setSingleShot(true);
    connect(&connectTimeout_, &QTimer::timeout, this, [this] {
        endConnect(Connect::Unreachable, QStringLiteral("Нет соединения с сервером за отведённое время"));
    });
    connect(&socket_, &QTcpSocket::connected, this, [this] { endConnect(Connect::Connected, QString()); });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this] {
        if (connecting_)
            endConnect(Connect::Unreachable, socket_.errorString());
    });
}

ServerLink::Connect ServerLink::connectTo(const QString &host, const QString &portText, int timeoutMs,
                                          QString *error)
{
    if (isConnected())
        return Connect::Connected;
    if (connecting_)
        return Connect::Connecting;
    const std::optional<quint16> port = portOfText(portText);
    if (!port) {
        *error = QStringLiteral("Неверный порт сервера: ") + portText;
        return Connect::BadPort;
    }
    disconnectFromServer();
    connecting_ = true;
    connectTimeout_.start(timeoutMs);
    socket_.connectToHost(host, *port);
    return Connect::Connecting;
}

void ServerLink::endConnect(Connect outcome, const QString &error)
{
    if (!connecting_)
        return;
    connecting_ = false;
    connectTimeout_.stop();
    if (outcome == Connect::Connected) {
        if (!clock_.isValid())
            clock_.start();
    } else {
        socket_.abort();
    }
    emit connectEnded(outcome, error);
}

bool ServerLink::isConnected() const
{
    return socket_.state() == QAbstractSocket::ConnectedState;
}

bool ServerLink::writeLine(const QByteArray &text)
{
    const QByteArray line = text + QByteArrayLiteral("\r\n");
    if (!isConnected() || socket_.write(line) != line.size()) {
        disconnectFromServer();
        return false;
    }
    socket_.flush();
    return true;
}

std::optional<ServerAnswer> ServerLink::takeAnswer()
{
    if (!clock_.isValid())
        clock_.start();
    answer_.append(socket_.readAll(), clock_.elapsed());
    return answer_.take(clock_.elapsed());
}

void ServerLink::disconnectFromServer()
{
    connecting_ = false;
    connectTimeout_.stop();
    socket_.abort();
    answer_.clear();
}

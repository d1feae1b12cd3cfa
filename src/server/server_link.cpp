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

ServerLink::ServerLink(int answerDeadlineMs)
    : answer_(answerDeadlineMs)
{
    socket_.setReadBufferSize(kLinkReadBufferBytes);
}

ServerLink::Connect ServerLink::connectTo(const QString &host, const QString &portText, int timeoutMs,
                                          QString *error)
{
    if (isConnected())
        return Connect::Connected;
    const std::optional<quint16> port = portOfText(portText);
    if (!port) {
        *error = QStringLiteral("Неверный порт сервера: ") + portText;
        return Connect::BadPort;
    }
    disconnectFromServer();
    socket_.connectToHost(host, *port);
    if (!socket_.waitForConnected(timeoutMs)) {
        *error = socket_.errorString();
        socket_.abort();
        return Connect::Unreachable;
    }
    if (!clock_.isValid())
        clock_.start();
    return Connect::Connected;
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
    socket_.abort();
    answer_.clear();
}

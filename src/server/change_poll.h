#pragma once

#include "server/http_downloader.h"
#include "server/server_client.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

// For a web server that does not tell its changes: every minute the files of `start` are
// asked for with the ETag and Last-Modified of their last answer, one after the other. An
// answer "304 Not Modified" changes nothing, and neither does a 200 that brings the same text
// (a server that ignores the conditions); a file with another text, one that came or went
// (200 against 404), is a change, told once a round is over. The first answer of a file is
// compared with what the last download brought of it (`Baseline`). A failed request (no
// answer, a 5xx) tells nothing: the file keeps what was known of it.
class ChangePoll final : public QObject {
    Q_OBJECT
public:
    using Check = std::function<void(const QString &url, const HttpValidators &since, QObject *context,
                                     ServerClient::CheckAnswer done)>;
    using Baseline = std::function<std::optional<ServerClient::Fetched>(const QString &url)>;

    ChangePoll(Check check, Baseline baseline, QObject *parent = nullptr);

    // Looks at `urls` every `intervalMs`, starting over from what the last download brought.
    void start(const QStringList &urls, int intervalMs);
    void stop();
    bool isPolling() const { return timer_.isActive(); }

signals:
    // A file of the list changed on the server.
    void changed();

private:
    struct Known final {
        ServerClient::Fetched file;
        HttpValidators validators;
    };

    void startRound();
    void checkNext();
    void answered(const HttpAnswer &answer);
    std::optional<ServerClient::Fetched> knownOf(const QString &url) const;

    Check check_;
    Baseline baseline_;
    QTimer timer_;
    QStringList urls_;
    QHash<QString, Known> known_;
    int next_ = -1;        // the file asked for in the round under way; -1: no round
    bool changedInRound_ = false;
};

#pragma once

#include "school_server/connection_gate.h"
#include "school_server/host_log.h"

#include <httplib.h>

#include <chrono>

// The HTTP library's server with what one host may take bounded: every connection passes the
// gate (connections per host and in all) before it is read, and the whole head of each
// request must come within `headDeadline`, however slowly its bytes trickle in. Refusals
// are logged per host through the log's summary.
class GuardedHttpServer final : public httplib::Server {
public:
    struct Limits final {
        std::size_t perHost;
        std::size_t total;
        std::chrono::milliseconds headDeadline;
        std::chrono::milliseconds answerDeadline;
    };

    GuardedHttpServer(const Limits &limits, HostLog &log);

private:
    bool process_and_close_socket(socket_t sock) override;
    void serveConnection(socket_t sock);

    const Limits limits_;
    HostLog &log_;
    ConnectionGate gate_;
};

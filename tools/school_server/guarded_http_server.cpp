#include "school_server/guarded_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

// The client's address as text, an IPv4 client seen through an IPv6 socket in its IPv4 form.
std::string peerAddress(socket_t sock)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return std::string();
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&address)->sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        const in6_addr &v6 = reinterpret_cast<sockaddr_in6 *>(&address)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            ::inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
        else
            ::inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
    return text;
}

int portOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return 0;
}

// Waits for `events` on `sock` until `until`, at most `most`; true when they came.
bool waitFor(socket_t sock, short events, Clock::time_point until, std::chrono::milliseconds most)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        const auto wait = std::min(left, most);
        if (wait.count() <= 0)
            return false;
        pollfd one{sock, events, 0};
        const int ready = ::poll(&one, 1, int(wait.count()));
        if (ready > 0)
            return true;
        if (ready == 0 && wait == most)
            return false; // nothing moved within the time a byte may take
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// One connection as the library reads and writes it: reading the head of a request ends at
// its deadline, writing the answer at its own, and each wait for a byte at the library's
// read or write time-out.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout)
        : sock_(sock), readTimeout_(readTimeout), writeTimeout_(writeTimeout)
    {
    }

    // Starts the next request: its head must be in by `headUntil`, its answer out by `answerUntil`.
    void startRequest(Clock::time_point headUntil, Clock::time_point answerUntil)
    {
        readUntil_ = headUntil;
        writeUntil_ = answerUntil;
    }

    bool is_readable() const override
    {
        if (waitFor(sock_, POLLIN, readUntil_, readTimeout_))
            return true;
        timedOut_ = true;
        return false;
    }
    // True once a read waited in vain: the library answers 400, and the connection ends.
    bool timedOut() const { return timedOut_; }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, writeUntil_, writeTimeout_); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (!is_readable())
            return -1;
        ssize_t got;
        do
            got = ::recv(sock_, ptr, size, 0);
        while (got < 0 && errno == EINTR);
        return got;
    }
    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t sent;
        do
            sent = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        return sent;
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override { addressOf(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { addressOf(::getsockname, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    template <typename Name>
    void addressOf(Name name, std::string &ip, int &port) const
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        port = name(sock_, reinterpret_cast<sockaddr *>(&address), &length) == 0 ? portOf(address) : 0;
        ip = peerAddress(sock_);
    }

    const socket_t sock_;
    const std::chrono::milliseconds readTimeout_;
    const std::chrono::milliseconds writeTimeout_;
    Clock::time_point readUntil_;
    Clock::time_point writeUntil_;
    mutable bool timedOut_ = false;
};

std::chrono::milliseconds millisecondsOf(time_t seconds, time_t microseconds)
{
    return std::chrono::milliseconds(seconds * 1000 + microseconds / 1000);
}

} // namespace

GuardedHttpServer::GuardedHttpServer(const Limits &limits, HostLog &log)
    : limits_(limits), log_(log), gate_(limits.perHost, limits.total)
{
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    const std::string host = peerAddress(sock);
    const ConnectionGate::Admission admission = gate_.enter(host, std::uintptr_t(sock), [](std::uintptr_t other) {
        ::shutdown(socket_t(other), SHUT_RDWR); // its worker sees the end and closes it
    });
    if (admission.evicted != 0)
        log_.write(host, host + " connected: the newest connection of the busiest host cut off to make room");
    if (admission.admitted) {
        serveConnection(sock);
        gate_.leave(host, admission.ticket);
    } else {
        log_.write(host, host + " connection refused: too many open connections");
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return admission.admitted;
}

// The library's keep-alive loop, with the head deadline: between two requests the client
// may be silent for the keep-alive time, and once a request begins its whole head must come
// within the deadline.
void GuardedHttpServer::serveConnection(socket_t sock)
{
    DeadlineStream stream(sock, millisecondsOf(read_timeout_sec_, read_timeout_usec_),
                          millisecondsOf(write_timeout_sec_, write_timeout_usec_));
    const auto keepAlive = std::chrono::milliseconds(keep_alive_timeout_sec_ * 1000);
    for (std::size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        if (!waitFor(sock, POLLIN, Clock::now() + keepAlive, keepAlive))
            return;
        const auto start = Clock::now();
        stream.startRequest(start + limits_.headDeadline, start + limits_.answerDeadline);
        bool closed = false;
        if (!process_request(stream, left == 1, closed, nullptr) || closed || stream.timedOut())
            return;
    }
}

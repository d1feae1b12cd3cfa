#include "platform/helper_input.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

void makeStandardInputNonBlocking()
{
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
}

std::optional<QByteArray> readStandardInput()
{
    QByteArray input;
    char bytes[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got > 0) {
            input.append(bytes, qsizetype(got));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return input;
        return std::nullopt;
    }
}

#pragma once

#include <QString>

// What the server gives on the TCP link for this run only: the HTTP port and credentials of
// its requests. The server link writes them, the HTTP requests read them; they move to the
// HTTP client's owner once the requests are asynchronous.
struct AppState final {
    QString httpPort, httpLogin, httpPassword;
};

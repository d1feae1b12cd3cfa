#pragma once

#include <QString>

#include <optional>

// What the log says of the program's downloads: each answer as it came, except that a server
// without the optional calendar (it answers 404) is told once as having none, not as a failed
// download at every refresh. Told again only after the server had a calendar meanwhile.
class DownloadLog final {
public:
    // An answer as httpGet gives it ("*error*", "" or the body) with its HTTP status.
    void answered(const QString &url, const QString &result, int status);
    // A download that must come whole: its text, or nothing, with its HTTP status.
    void fetched(const QString &url, const std::optional<QString> &whole, int status);

private:
    // True when the answer is the server's "no calendar", which is then logged only once.
    bool isKnownCalendarAbsence(const QString &url, int status);

    bool calendarAbsenceLogged_ = false;
};

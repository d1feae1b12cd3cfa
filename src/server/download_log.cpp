#include "server/download_log.h"

#include "log/event_log.h"
#include "server/pc_report.h"
#include "server/server_paths.h"

bool DownloadLog::isKnownCalendarAbsence(const QString &url, int status)
{
    if (!isCalendarUrl(url))
        return false;
    if (status != 404) {
        // Only a calendar that came makes the next "none" news again; a failed request does not.
        if (status == 200)
            calendarAbsenceLogged_ = false;
        return false;
    }
    if (!calendarAbsenceLogged_)
        logNoCalendarOnServer(url);
    calendarAbsenceLogged_ = true;
    return true;
}

void DownloadLog::answered(const QString &url, const QString &result, int status)
{
    // A report is sent at every bell; whether it reached the server shows on the server's page.
    if (isPcReportAddress(url))
        return;
    if (!isKnownCalendarAbsence(url, status))
        logDownload(url, result, status);
}

void DownloadLog::fetched(const QString &url, const std::optional<QString> &whole, int status)
{
    if (!isKnownCalendarAbsence(url, status))
        logDownload(url, whole, status);
}

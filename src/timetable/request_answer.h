#pragma once

#include "server/http_downloader.h"

#include <QString>

// What the timetable window's server requests have in common: the marker the HTTP request
// returns when it got no answer at all, and the message the timetable and the menu show then.

inline bool requestFailed(const QString &answer)
{
    return answer == kHttpError;
}

inline QString serverUnavailableMessage()
{
    return QStringLiteral("Сервер временно недоступен");
}

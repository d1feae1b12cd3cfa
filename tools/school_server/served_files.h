#pragma once

#include <QByteArray>
#include <QString>

// Which file of the served folder a request path names. Only the three folders zvonok/,
// raspisanie/ and menu/ are served, and a path is refused when any of its parts is empty,
// "." or "..", starts with "." or holds "\", ":" or a NUL character; the file found must
// also lie inside one of the three folders once links are followed.
struct ServedFile final {
    int status = 404;     // 200, 403 (refused path) or 404 (no such file)
    QString path;         // the file, for 200
    QByteArray mimeType;  // "text/html" for menu pages, "text/plain" otherwise
};

// `root` is the canonical path of the served folder; `requestPath` the URL path, already
// percent-decoded, as UTF-8 bytes.
ServedFile findServedFile(const QString &root, const QByteArray &requestPath);

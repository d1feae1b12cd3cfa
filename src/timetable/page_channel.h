#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The messages between the program and its menu-page helper, over the helper's standard
// input and output: a line with a word and the payload's length in bytes, then the payload.
//   program to helper: "load" (the document, UTF-8), "size" ("width height"), "report", "quit"
//   helper to program: "window" (its window id, when it has embedded itself), "loaded" ("1" or
//                      "0"), "report" (JSON: title, text, blocked)
// The helper serves each document under an address of this scheme and host, which it
// answers for no other request: relative links of a document resolve against it and go
// nowhere.
QByteArray pageScheme();
QUrl pageBaseUrl();
// The address of the `serial`th document the helper was given.
QUrl pageDocumentUrl(int serial);

struct PageMessage final {
    QByteArray word;
    QByteArray payload;
};

QByteArray pageMessage(const QByteArray &word, const QByteArray &payload = QByteArray());

// Collects bytes as they come and hands out whole messages.
class PageChannelReader final {
public:
    void append(const QByteArray &bytes) { buffer_ += bytes; }
    // The next whole message, if one has come; a malformed header ends the channel.
    std::optional<PageMessage> next();
    bool broken() const { return broken_; }

private:
    QByteArray buffer_;
    bool broken_ = false;
};

// The largest payload taken: a menu page far larger than any school writes.
constexpr qsizetype kMaxPagePayload = 256 * 1024 * 1024;

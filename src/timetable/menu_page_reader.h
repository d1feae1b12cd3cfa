#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Reads a canteen menu page from the school server into the HTML that the menu view lays out:
// only what draws stays. Scripts, forms, frames, plug-ins and a refresh are dropped, every
// reference out of the page (pictures, style sheets, `@import`, `url()`) except a `data:` one
// goes, and the page is bounded so that its layout stays short and its memory small.

// Bounds of a page that is laid out; what lies beyond them is not shown.
constexpr int kMaxPageNesting = 200;         // elements open inside one another
constexpr int kMaxPageTags = 12000;          // start tags in all
constexpr qsizetype kMaxPageChars = 6 * 1024 * 1024; // characters of the page read
// A long page is laid out in parts of about this many characters, one under another, so that
// its top shows at once; a part begins only where the body begins a block of its own.
constexpr qsizetype kPagePartChars = 32 * 1024;

struct MenuPageReading final {
    bool readable = true;      // false: not a page of text at all (binary data)
    QString html;              // what is laid out
    int refusedReferences = 0; // references out of the page that were taken out
    bool cut = false;          // the page went past a bound and its rest is not shown
    std::vector<qsizetype> partStarts; // where in `html` a part begins after the first
    QString styles;                    // the page's style sheets, which every part takes
    QString bodyTag;                   // the page's body tag, which every part takes

    // The page's parts, each a page of its own with the page's style: the first is the page's
    // beginning up to the second.
    QStringList parts() const;
    // How many parts the page has, and one of them, made when it is asked for.
    qsizetype partCount() const { return qsizetype(partStarts.size()) + 1; }
    QString part(qsizetype index) const;
};

MenuPageReading readMenuPage(const QString &page);

// The bytes of a `data:` address (base64 or percent-encoded), or nothing for any other
// address and for a malformed one.
std::optional<QByteArray> dataUriBytes(const QString &uri);

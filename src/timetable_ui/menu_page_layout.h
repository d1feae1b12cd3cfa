#pragma once

#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class PagePainter;
struct PageSteps;

// A laid-out page as the steps that paint it (text at its places in its fonts, boxes, borders,
// pictures), without the document they came from: what a page costs to keep on the screen.
class MenuPagePicture final {
public:
    explicit MenuPagePicture(std::unique_ptr<PageSteps> steps);
    ~MenuPagePicture();
    MenuPagePicture(const MenuPagePicture &) = delete;
    MenuPagePicture &operator=(const MenuPagePicture &) = delete;

    int width() const;
    int height() const;
    // Paints the part of the page in `clip` (page coordinates) at the painter's origin.
    void paint(QPainter &painter, const QRect &clip) const;
    // A copy in memory of the calling thread's own, its fonts and pictures too: nothing of it
    // stays among what the thread that laid it out allocated.
    std::shared_ptr<const MenuPagePicture> copy() const;

private:
    std::unique_ptr<PageSteps> steps_;
};

// What the pictures of one page may take once decoded, shared by all its parts: a page laid
// out in many parts gets no more than a page of one. A picture past it is not decoded and
// leaves its box, as a picture from anywhere but the page does.
struct MenuPagePictureAllowance {
    int pictures = 64;                   // different pictures
    qint64 pixels = 32LL * 1024 * 1024;  // 128 MB as 32-bit pixels, at most 4096 x 4096 each
};

// A menu page laid out at one width, ready to paint: the page's boxes, fonts and pictures. It
// is made once, in any thread, and then only read and painted, by one thread at a time.
class MenuPageLayout final {
public:
    // Lays out `html` (as the page reader left it) `width` pixels wide. Throws std::bad_alloc
    // when memory runs out.
    MenuPageLayout(const QString &html, int width);
    // The same, its pictures taken from `allowance`, which the page's other parts share.
    MenuPageLayout(const QString &html, int width, MenuPagePictureAllowance &allowance);
    ~MenuPageLayout();
    MenuPageLayout(const MenuPageLayout &) = delete;
    MenuPageLayout &operator=(const MenuPageLayout &) = delete;

    int width() const;
    int height() const;
    QString title() const;
    // The page's text as laid out: a line for each block, words separated by one space.
    QString text() const;

    // A table cell of the page: its place on the page, borders included, and its text.
    struct Cell {
        QRect box;
        QString text;
    };
    // The cells of the page's tables in the order of the document.
    std::vector<Cell> cells() const;

    // Paints the part of the page in `clip` (page coordinates) at the painter's origin.
    void paint(QPainter &painter, const QRect &clip) const;
    // The whole page as it is painted, to keep once the layout goes.
    std::unique_ptr<const MenuPagePicture> picture() const;

private:
    std::unique_ptr<PageSteps> record(const QRect &clip) const;

    MenuPagePictureAllowance ownAllowance_;
    std::unique_ptr<PagePainter> painter_;
    struct Document;
    std::unique_ptr<Document> document_;
};

#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class MenuPageLayout;

// What the view says of the page it shows, for the record and for tests.
struct PageReport final {
    QString title;
    QString text; // the page's text as laid out
    int blockedRequests = 0;
};

// The view of a canteen menu page: the page as the page reader leaves it, laid out and painted
// by the program itself. Nothing of the page runs and nothing is fetched. Every page is laid out
// in a thread of the view's own, so that a page of any size never holds up the window or the
// clock; until its first part is ready the last page stays, and a long page's parts show as
// they come. The page scrolls, and zooms with Ctrl and the wheel.
class MenuPageView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit MenuPageView(QWidget *parent = nullptr);
    ~MenuPageView() override;

    // Shows `html` as the page. The previous page stays until this one replaces it.
    void loadHtml(const QString &html);
    // Forgets the page and the memory its layout took.
    void release();

    // The document last given to loadHtml since the last release.
    QString html() const { return html_; }
    // Whether a page is held (given and not released).
    bool hasView() const { return held_; }
    // What the shown page holds; empty while none is shown.
    PageReport report() const;
    // The size of the shown page, at a zoom of 1.
    QSize pageSize() const;
    double zoom() const { return zoom_; }

signals:
    // The page given last was laid out whole and is shown (true), or could not be (false).
    void loadFinished(bool ok);
    // The first part of the page given last is shown.
    void firstPartShown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Part;
    void layOut();
    void partsLaidOut(int serial, const std::vector<std::shared_ptr<const Part>> &parts);
    int layoutWidth() const;
    void updateScrollBars();

    QString html_;
    bool held_ = false;
    bool loading_ = false; // loadFinished is owed for the page given last
    double zoom_ = 1.0;
    int laidOutWidth_ = 0; // the width of the layout asked for last
    int blockedRequests_ = 0;
    std::vector<std::shared_ptr<const Part>> parts_; // of the shown page, top down
    bool partsComing_ = false; // the first part of a new layout has not come yet
    // The layout asked for last; a layout asked for earlier is dropped when it comes.
    std::shared_ptr<std::atomic_int> serial_ = std::make_shared<std::atomic_int>(0);
};

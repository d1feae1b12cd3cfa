#include "timetable_ui/menu_page_view.h"

#include "timetable/menu_page_reader.h"
#include "timetable_ui/menu_page_layout.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QElapsedTimer>
#include <QThread>
#include <QWheelEvent>

#include <cmath>
#include <malloc.h>
#include <new>

namespace {

constexpr double kMinZoom = 0.5;
constexpr double kMaxZoom = 4.0;
constexpr double kZoomStep = 1.1; // per notch of the wheel
constexpr int kMinLayoutWidth = 64;
// The layout library descends once per nested element: its thread gets room for the deepest
// page the reader lets through.
constexpr uint kLayoutStackBytes = 64 * 1024 * 1024;
// While a long page is laid out, its parts come to the window at most this often, together:
// the window wakes a few times a second for them, not once for each part.
constexpr qint64 kPartsEveryMs = 500;

} // namespace

// One part of a page as it comes from the layout thread.
struct MenuPageView::Part {
    // The part in memory of the calling thread's own: what the layout thread allocated for
    // it lies among the layout's freed memory, which can then go back to the system whole.
    std::shared_ptr<const Part> copiedHere() const
    {
        auto copy = std::make_shared<Part>(*this);
        if (picture)
            copy->picture = picture->copy();
        copy->title = QString(title.constData(), title.size());
        copy->text = QString(text.constData(), text.size());
        return copy;
    }

    bool readable = false;
    bool last = false;
    int refusedReferences = 0;
    // How the part is painted; null when the page could not be laid out. The layout it
    // came from is gone: the part keeps only what it paints and its text.
    std::shared_ptr<const MenuPagePicture> picture;
    QString title;
    QString text;
    int top = 0; // where the part begins on the page
};

MenuPageView::MenuPageView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The page keeps its width whether it is longer than the window or not.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

MenuPageView::~MenuPageView()
{
    serial_->fetch_add(1); // a layout on its way is not wanted any more
    for (QThread *thread : findChildren<QThread *>(Qt::FindDirectChildrenOnly))
        thread->wait();
}

void MenuPageView::loadHtml(const QString &html)
{
    html_ = html;
    held_ = true;
    loading_ = true;
    layOut();
}

void MenuPageView::release()
{
    serial_->fetch_add(1);
    html_.clear();
    held_ = false;
    loading_ = false;
    parts_.clear();
    blockedRequests_ = 0;
    updateScrollBars();
    viewport()->update();
    malloc_trim(0); // what the page's layout freed goes back to the system
}

PageReport MenuPageView::report() const
{
    if (parts_.empty())
        return {};
    QStringList text;
    for (const auto &part : parts_)
        text << part->text;
    return {parts_.front()->title, text.join(QLatin1Char('\n')), blockedRequests_};
}

QSize MenuPageView::pageSize() const
{
    QSize size;
    for (const auto &part : parts_)
        size = QSize(std::max(size.width(), part->picture->width()), part->top + part->picture->height());
    return size;
}

int MenuPageView::layoutWidth() const
{
    // From the view's own size, which a hidden view knows before its viewport does.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return std::max(kMinLayoutWidth, int((contentsRect().width() - bar) / zoom_));
}

namespace {

// Lays out `page` part by part, handing each to `deliver`, while `serial` is the one asked for.
template<typename Part, typename Deliver>
void layOutPage(const QString &page, int width, int serial, const std::atomic_int &latest, Deliver deliver)
{
    if (latest.load() != serial)
        return; // another page or width came since
    const MenuPageReading reading = readMenuPage(page);
    // Each part is made when its turn comes: the page is not held a second time in parts.
    const qsizetype parts = reading.readable ? reading.partCount() : 0;
    int top = 0;
    MenuPagePictureAllowance pictures;
    for (qsizetype i = 0; i < std::max<qsizetype>(1, parts); ++i) {
        auto part = std::make_shared<Part>();
        part->readable = reading.readable;
        part->refusedReferences = reading.refusedReferences;
        part->top = top;
        bool failed = parts == 0;
        if (!failed) {
            try {
                const MenuPageLayout layout(reading.part(i), width, pictures);
                top += layout.height();
                part->picture = layout.picture();
                part->title = layout.title();
                part->text = layout.text();
            } catch (const std::bad_alloc &) {
                failed = true;
            }
        }
        part->last = failed || i + 1 >= parts;
        const bool last = part->last;
        deliver(std::shared_ptr<const Part>(std::move(part)));
        if (last || latest.load() != serial)
            return;
    }
}

} // namespace

void MenuPageView::layOut()
{
    const int serial = serial_->fetch_add(1) + 1;
    laidOutWidth_ = layoutWidth();
    partsComing_ = true;
    // Every page, however short, is laid out in a thread for this page alone, which ends with
    // its layout and takes its stack along: the window's thread only takes the parts, and the
    // clock's tick is never held up by a layout. The view outlives the thread: its destructor
    // waits for it.
    const std::shared_ptr<std::atomic_int> latest = serial_;
    QThread *thread = QThread::create([this, latest, serial, page = html_, width = laidOutWidth_] {
        std::vector<std::shared_ptr<const Part>> batch;
        QElapsedTimer sinceSent;
        const auto send = [&] {
            QMetaObject::invokeMethod(this, [this, serial, parts = std::move(batch)] { partsLaidOut(serial, parts); },
                                      Qt::QueuedConnection);
            batch.clear();
            sinceSent.start();
        };
        layOutPage<Part>(page, width, serial, *latest, [&](const std::shared_ptr<const Part> &part) {
            batch.push_back(part);
            if (part->last || !sinceSent.isValid() || sinceSent.elapsed() >= kPartsEveryMs)
                send();
        });
        if (!batch.empty())
            send();
    });
    thread->setParent(this);
    thread->setObjectName(QStringLiteral("menu page layout"));
    thread->setStackSize(kLayoutStackBytes);
    // Once the thread has ended, its parts have been copied here, and what the layout freed goes
    // back to the system. Its font cache goes only after "finished", in the thread's own last
    // steps: the trim waits for them, or the layout's font engines would stay in memory freed.
    connect(thread, &QThread::finished, this, [thread] {
        thread->wait();
        delete thread;
        malloc_trim(0);
    });
    thread->start(QThread::LowPriority);
}

void MenuPageView::partsLaidOut(int serial, const std::vector<std::shared_ptr<const Part>> &parts)
{
    if (serial != serial_->load())
        return;
    const int shownBottom = int((verticalScrollBar()->value() + viewport()->height()) / zoom_);
    bool shown = false;
    bool finished = false;
    bool ok = true;
    for (const auto &part : parts) {
        const bool first = partsComing_;
        partsComing_ = false;
        if (part->picture) {
            if (first)
                parts_.clear(); // the page laid out before goes when its successor's top is there
            parts_.push_back(part->copiedHere());
            blockedRequests_ = part->refusedReferences;
            shown = shown || first || part->top <= shownBottom;
            if (first)
                emit firstPartShown();
        }
        if (part->last || !part->picture) {
            finished = true;
            ok = part->picture != nullptr;
        }
    }
    // The scroll bars follow the page when a part comes into view and when it is whole: moved
    // for every part, they would be painted again twice a second while a long page comes.
    if (shown || finished)
        updateScrollBars();
    if (shown)
        viewport()->update();
    if (!finished)
        return;
    if (loading_) {
        loading_ = false;
        emit loadFinished(ok);
    }
}

void MenuPageView::updateScrollBars()
{
    const QSize page(int(std::ceil(pageSize().width() * zoom_)), int(std::ceil(pageSize().height() * zoom_)));
    const QSize shown = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, page.width() - shown.width()));
    horizontalScrollBar()->setPageStep(shown.width());
    verticalScrollBar()->setRange(0, std::max(0, page.height() - shown.height()));
    verticalScrollBar()->setPageStep(shown.height());
    verticalScrollBar()->setSingleStep(std::max(20, int(20 * zoom_)));
}

void MenuPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    painter.scale(zoom_, zoom_);
    const QRect clip = painter.transform().inverted().mapRect(QRectF(event->rect())).toAlignedRect();
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const auto &part : parts_) {
        const MenuPagePicture &picture = *part->picture;
        const QRect area(0, part->top, std::max(picture.width(), clip.right() + 1), picture.height());
        if (!area.intersects(clip))
            continue;
        painter.save();
        painter.translate(0, part->top);
        painter.setClipRect(QRect(clip.x(), 0, clip.width(), picture.height()), Qt::IntersectClip);
        picture.paint(painter, clip.translated(0, -part->top));
        painter.restore();
    }
}

void MenuPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    if (held_ && layoutWidth() != laidOutWidth_)
        layOut();
}

void MenuPageView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const double notches = event->angleDelta().y() / 120.0;
    const double zoom = std::clamp(zoom_ * std::pow(kZoomStep, notches), kMinZoom, kMaxZoom);
    event->accept();
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    updateScrollBars();
    viewport()->update();
    if (held_)
        layOut();
}

void MenuPageView::scrollContentsBy(int, int)
{
    viewport()->update();
}

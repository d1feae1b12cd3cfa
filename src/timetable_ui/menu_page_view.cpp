#include "timetable_ui/menu_page_view.h"

#include "timetable/menu_page_reader.h"
#include "timetable_ui/menu_page_layout.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>

#include <cmath>
#include <new>

namespace {

constexpr double kMinZoom = 0.5;
constexpr double kMaxZoom = 4.0;
constexpr double kZoomStep = 1.1; // per notch of the wheel
constexpr int kMinLayoutWidth = 64;
// The layout library descends once per nested element: its thread gets room for the deepest
// page the reader lets through.
constexpr uint kLayoutStackBytes = 64 * 1024 * 1024;

} // namespace

struct MenuPageView::Result {
    bool readable = false;
    int refusedReferences = 0;
    std::shared_ptr<const MenuPageLayout> layout; // null when the page could not be laid out
};

MenuPageView::MenuPageView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

MenuPageView::~MenuPageView()
{
    if (thread_) {
        serial_->fetch_add(1); // a layout on its way is not wanted any more
        thread_->quit();
        thread_->wait();
    }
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
    layout_.reset();
    blockedRequests_ = 0;
    updateScrollBars();
    viewport()->update();
}

PageReport MenuPageView::report() const
{
    if (!layout_)
        return {};
    return {layout_->title(), layout_->text(), blockedRequests_};
}

int MenuPageView::layoutWidth() const
{
    return std::max(kMinLayoutWidth, int(viewport()->width() / zoom_));
}

void MenuPageView::layOut()
{
    if (!thread_) {
        thread_ = new QThread(this);
        thread_->setObjectName(QStringLiteral("menu page layout"));
        thread_->setStackSize(kLayoutStackBytes);
        worker_ = new QObject;
        worker_->moveToThread(thread_);
        connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
        thread_->start(QThread::LowPriority);
    }
    const int serial = serial_->fetch_add(1) + 1;
    laidOutWidth_ = layoutWidth();
    const std::shared_ptr<std::atomic_int> latest = serial_;
    QMetaObject::invokeMethod(worker_, [this, latest, serial, page = html_, width = laidOutWidth_] {
        if (latest->load() != serial)
            return; // another page or width came since
        auto result = std::make_shared<Result>();
        const MenuPageReading reading = readMenuPage(page);
        result->readable = reading.readable;
        result->refusedReferences = reading.refusedReferences;
        if (reading.readable) {
            try {
                result->layout = std::make_shared<const MenuPageLayout>(reading.html, width);
            } catch (const std::bad_alloc &) {
                result->layout.reset();
            }
        }
        // The view outlives its thread's work: its destructor waits for it.
        QMetaObject::invokeMethod(this, [this, serial, result] { laidOut(serial, result); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void MenuPageView::laidOut(int serial, const std::shared_ptr<Result> &result)
{
    if (serial != serial_->load())
        return;
    const bool ok = result->layout != nullptr;
    if (ok) {
        layout_ = result->layout;
        blockedRequests_ = result->refusedReferences;
        updateScrollBars();
        viewport()->update();
    }
    if (loading_) {
        loading_ = false;
        emit loadFinished(ok);
    }
}

void MenuPageView::updateScrollBars()
{
    const QSize page = layout_ ? QSize(int(std::ceil(layout_->width() * zoom_)), int(std::ceil(layout_->height() * zoom_)))
                               : QSize();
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
    if (!layout_)
        return;
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    painter.scale(zoom_, zoom_);
    const QRect clip = painter.transform().inverted().mapRect(QRectF(event->rect())).toAlignedRect();
    painter.setRenderHint(QPainter::TextAntialiasing);
    layout_->paint(painter, clip);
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

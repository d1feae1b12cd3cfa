#include "timetable_ui/cell_grid.h"

#include "timetable_ui/timetable_grid.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QStaticText>
#include <QToolTip>

#include <algorithm>

namespace {

// Tooltips take text that looks like markup as rich text; a hint from the server stays text.
QString plainTooltip(const QString &text)
{
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

template <typename T>
void resizeTable(std::vector<std::vector<T>> &table, int rows, int columns)
{
    table.resize(size_t(rows));
    for (auto &row : table)
        row.resize(size_t(columns));
}

} // namespace

QRect labelRect(LabelKind kind, const QRect &cell)
{
    const int subjectHeight = kRowHeight / 2;
    switch (kind) {
    case LabelKind::Subject:
        return QRect(cell.x(), cell.y(), cell.width(), subjectHeight);
    case LabelKind::Room:
        return QRect(cell.x(), cell.y() + subjectHeight, cell.width(), std::max(0, cell.height() - subjectHeight));
    case LabelKind::Header:
    case LabelKind::LessonNumber:
        break;
    }
    return cell;
}

FittedSubject fitSubject(const QString &text, const QFont &font, int width)
{
    const int room = std::max(0, width - 2);
    QFont sized = font;
    for (int size = kSubjectPixelSize; size >= kSmallestSubjectPixelSize; --size) {
        sized.setPixelSize(size);
        if (QFontMetrics(sized).horizontalAdvance(text) <= room)
            return {text, size, false};
    }
    const QFontMetrics metrics(sized);
    QString elided = metrics.elidedText(text, Qt::ElideRight, room);
    if (metrics.horizontalAdvance(elided) > room) // not even the ellipsis fits
        elided.clear();
    return {elided, kSmallestSubjectPixelSize, true};
}

void TimetableCells::setShape(int rows, int columns)
{
    resizeTable(rects, rows, columns);
    resizeTable(labels, rows, columns);
    resizeTable(roomLabels, rows, columns);
    resizeTable(teacherKeys, rows, columns);
}

CellGrid::CellGrid(const TimetableCells &cells, QWidget *parent)
    : QWidget(parent)
    , cells_(cells)
    , headerFont_(font())
    , subjectFont_(font())
    , roomFont_(font())
{
    // The header row has the cells' fixed height: its font is sized in pixels like theirs, so a
    // larger system font does not cut the class names.
    headerFont_.setBold(true);
    headerFont_.setPixelSize(kHeaderPixelSize);
    subjectFont_.setPixelSize(kSubjectPixelSize);
    roomFont_.setPixelSize(11);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CellAt CellGrid::cellAt(const QPoint &pos) const
{
    // Under the lesson numbers or class names kept in view there is no lesson to hit.
    const QPoint scroll = scrolled();
    const QSize strip = frozenStrip();
    if ((scroll.x() > 0 && pos.x() < scroll.x() + strip.width())
        || (scroll.y() > 0 && pos.y() < scroll.y() + strip.height()))
        return {};
    for (int i = cells_.rows() - 1; i >= 0; --i) {
        const auto &row = cells_.rects[size_t(i)];
        for (int j = int(row.size()) - 1; j >= 0; --j) {
            const CellRect &r = row[size_t(j)];
            // A cell that ignores the mouse lets it through to whatever lies below.
            if (r.exists && r.visible && r.hitTest && r.geometry.contains(pos))
                return {i, j};
        }
    }
    return {};
}

QString CellGrid::hintAt(const QPoint &pos) const
{
    const CellAt at = cellAt(pos);
    if (!at.valid())
        return QString();
    const CellRect &cell = cells_.rects[size_t(at.i)][size_t(at.j)];
    const CellLabel &subject = cells_.labels[size_t(at.i)][size_t(at.j)];
    if (subject.kind == LabelKind::Subject && !subject.text.isEmpty()
        && laidOut(subject, labelRect(subject.kind, cell.geometry).width()).elided)
        return cell.hint.isEmpty() ? subject.text : subject.text + QLatin1Char('\n') + cell.hint;
    return cell.hint;
}

void CellGrid::cellsChanged()
{
    // The texts may have changed; their layouts are made again as they are painted.
    for (auto &texts : laidOut_)
        texts.clear();
    QRect shown;
    for (const auto &row : cells_.rects)
        for (const CellRect &r : row)
            if (r.exists && r.visible)
                shown |= r.geometry;
    shownSize_ = QSize(std::max(0, shown.right() + 1), std::max(0, shown.bottom() + 1));
    updateGeometry();
    adjustSize();
    update();
}

QSize CellGrid::sizeHint() const
{
    return shownSize_;
}

bool CellGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString hint = hintAt(help->pos());
        if (hint.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            const CellAt at = cellAt(help->pos());
            QToolTip::showText(help->globalPos(), plainTooltip(hint), this,
                               cells_.rects[size_t(at.i)][size_t(at.j)].geometry);
        }
        return true;
    }
    return QWidget::event(event);
}

const QFont &CellGrid::fontOf(LabelKind kind) const
{
    switch (kind) {
    case LabelKind::Subject:
        return subjectFont_;
    case LabelKind::Room:
        return roomFont_;
    case LabelKind::Header:
    case LabelKind::LessonNumber:
        break;
    }
    return headerFont_;
}

const CellGrid::LaidOut &CellGrid::laidOut(const CellLabel &label, int width) const
{
    auto &texts = laidOut_[size_t(label.kind)];
    // Every subject label of the grid has the same width, so the text alone is the key; the
    // cache is emptied whenever the columns change.
    auto found = texts.find(label.text);
    if (found == texts.end()) {
        LaidOut entry;
        entry.font = fontOf(label.kind);
        QString shown = label.text;
        if (label.kind == LabelKind::Subject) {
            const FittedSubject fitted = fitSubject(label.text, entry.font, width);
            entry.font.setPixelSize(fitted.pixelSize);
            entry.elided = fitted.elided;
            shown = fitted.text;
        }
        entry.text = QStaticText(shown);
        entry.text.setTextFormat(Qt::PlainText);
        entry.text.setPerformanceHint(QStaticText::AggressiveCaching);
        entry.text.prepare(QTransform(), entry.font);
        found = texts.insert(label.text, entry);
    }
    return *found;
}

void CellGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, Qt::white);
    const auto drawLabel = [&](const CellLabel &label, const QRect &cell) {
        if (label.text.isEmpty())
            return;
        // On one line, centred both ways; a subject is fitted to its width, the other labels
        // are cut off at their edges.
        const QRect box = labelRect(label.kind, cell);
        const LaidOut &laid = laidOut(label, box.width());
        const QStaticText &text = laid.text;
        const QSizeF size = text.size();
        const QPointF at(box.x() + (box.width() - size.width()) / 2.0, box.y() + (box.height() - size.height()) / 2.0);
        const bool fits = size.width() <= box.width() && size.height() <= box.height();
        painter.setFont(laid.font);
        painter.setPen(QColor::fromRgba(label.colour));
        if (!fits) {
            painter.save();
            painter.setClipRect(box, Qt::IntersectClip);
        }
        painter.drawStaticText(at, text);
        if (!fits)
            painter.restore();
    };
    const auto drawCell = [&](int i, int j, QPoint offset) {
        const CellRect &r = cells_.rects[size_t(i)][size_t(j)];
        const QRect at = r.geometry.translated(offset);
        if (!r.exists || !r.visible || !at.intersects(exposed))
            return;
        painter.fillRect(at, QColor::fromRgba(r.fill));
        painter.setPen(QColor::fromRgba(r.stroke));
        painter.drawRect(at.adjusted(0, 0, -1, -1));
        drawLabel(cells_.labels[size_t(i)][size_t(j)], at);
        if (const auto &room = cells_.roomLabels[size_t(i)][size_t(j)])
            drawLabel(*room, at);
    };
    // The lessons first, then the lesson numbers and the class names over them, kept at the
    // left and top edges of the shown part while the grid is scrolled.
    const QPoint scroll = scrolled();
    const QSize strip = frozenStrip();
    if (scroll.isNull()) {
        // Row by row, so that a lesson's border lies over the shared edge of its neighbours.
        for (int i = 0; i < cells_.rows(); ++i)
            for (int j = 0; j < cells_.columns(); ++j)
                drawCell(i, j, {});
        return;
    }
    for (int i = 1; i < cells_.rows(); ++i)
        for (int j = 1; j < cells_.columns(); ++j)
            drawCell(i, j, {});
    if (scroll.x() > 0)
        painter.fillRect(QRect(scroll.x(), 0, strip.width(), height()), Qt::white);
    for (int i = 1; i < cells_.rows(); ++i)
        drawCell(i, 0, {scroll.x(), 0});
    if (scroll.y() > 0)
        painter.fillRect(QRect(0, scroll.y(), width(), strip.height()), Qt::white);
    for (int j = 1; j < cells_.columns(); ++j)
        drawCell(0, j, {0, scroll.y()});
    if (cells_.rows() > 0 && cells_.columns() > 0) {
        if (scroll.x() > 0 || scroll.y() > 0)
            painter.fillRect(QRect(scroll, strip), Qt::white);
        drawCell(0, 0, scroll);
    }
}

QPoint CellGrid::scrolled() const
{
    // A scroll area moves the grid up and to the left within its viewport.
    return parentWidget() ? QPoint(std::max(0, -x()), std::max(0, -y())) : QPoint();
}

QSize CellGrid::frozenStrip() const
{
    if (cells_.rows() == 0 || cells_.columns() == 0 || !cells_.rects[0][0].exists)
        return {};
    const QRect corner = cells_.rects[0][0].geometry;
    return QSize(corner.right() + 1, corner.bottom() + 1);
}

void CellGrid::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Scrolled: the kept lesson numbers and class names are painted anew at the edges.
    update();
}

void CellGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const CellAt at = cellAt(event->position().toPoint());
    if (at.valid())
        emit cellClicked(at.i, at.j);
}

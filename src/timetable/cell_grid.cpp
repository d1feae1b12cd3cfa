#include "timetable/cell_grid.h"

#include "timetable/timetable_grid.h"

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

void TRasp::setShape(int rows, int columns)
{
    resizeTable(rct, rows, columns);
    resizeTable(ur, rows, columns);
    resizeTable(kab, rows, columns);
    resizeTable(uch, rows, columns);
}

CellGrid::CellGrid(const TRasp &rasp, QWidget *parent)
    : QWidget(parent)
    , rasp_(rasp)
    , headerFont_(font())
    , subjectFont_(font())
    , roomFont_(font())
{
    setObjectName(QStringLiteral("CellGrid"));
    headerFont_.setBold(true);
    subjectFont_.setPixelSize(13);
    roomFont_.setPixelSize(11);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CellAt CellGrid::cellAt(const QPoint &pos) const
{
    for (int i = rasp_.rows() - 1; i >= 0; --i) {
        const auto &row = rasp_.rct[size_t(i)];
        for (int j = int(row.size()) - 1; j >= 0; --j) {
            const RaspRect &r = row[size_t(j)];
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
    return at.valid() ? rasp_.rct[size_t(at.i)][size_t(at.j)].hint : QString();
}

void CellGrid::cellsChanged()
{
    // The texts may have changed; their layouts are made again as they are painted.
    for (auto &texts : laidOut_)
        texts.clear();
    QRect shown;
    for (const auto &row : rasp_.rct)
        for (const RaspRect &r : row)
            if (r.exists && r.visible)
                shown |= r.geometry;
    resize(std::max(0, shown.right() + 1), std::max(0, shown.bottom() + 1));
    update();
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
                               rasp_.rct[size_t(at.i)][size_t(at.j)].geometry);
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

const QStaticText &CellGrid::laidOut(const RaspLabel &label) const
{
    auto &texts = laidOut_[size_t(label.kind)];
    auto found = texts.find(label.text);
    if (found == texts.end()) {
        QStaticText text(label.text);
        text.setTextFormat(Qt::PlainText);
        text.setPerformanceHint(QStaticText::AggressiveCaching);
        text.prepare(QTransform(), fontOf(label.kind));
        found = texts.insert(label.text, text);
    }
    return *found;
}

void CellGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, Qt::white);
    const auto drawLabel = [&](const RaspLabel &label, const QRect &cell) {
        if (label.text.isEmpty())
            return;
        // On one line, centred both ways, cut off at the label's edges.
        const QRect box = labelRect(label.kind, cell);
        const QStaticText &text = laidOut(label);
        const QSizeF size = text.size();
        const QPointF at(box.x() + (box.width() - size.width()) / 2.0, box.y() + (box.height() - size.height()) / 2.0);
        const bool fits = size.width() <= box.width() && size.height() <= box.height();
        painter.setFont(fontOf(label.kind));
        painter.setPen(QColor::fromRgba(label.colour));
        if (!fits) {
            painter.save();
            painter.setClipRect(box, Qt::IntersectClip);
        }
        painter.drawStaticText(at, text);
        if (!fits)
            painter.restore();
    };
    for (int i = 0; i < rasp_.rows(); ++i) {
        const auto &row = rasp_.rct[size_t(i)];
        for (int j = 0; j < int(row.size()); ++j) {
            const RaspRect &r = row[size_t(j)];
            if (!r.exists || !r.visible || !r.geometry.intersects(exposed))
                continue;
            painter.fillRect(r.geometry, QColor::fromRgba(r.fill));
            painter.setPen(QColor::fromRgba(r.stroke));
            painter.drawRect(r.geometry.adjusted(0, 0, -1, -1));
            drawLabel(rasp_.ur[size_t(i)][size_t(j)], r.geometry);
            if (const auto &room = rasp_.kab[size_t(i)][size_t(j)])
                drawLabel(*room, r.geometry);
        }
    }
}

void CellGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const CellAt at = cellAt(event->position().toPoint());
    if (at.valid())
        emit cellClicked(at.i, at.j);
}

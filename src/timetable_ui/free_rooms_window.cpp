/*
 * Shows a two-column table of lesson numbers and rooms in a window of its own and sizes that
 * window to its contents. Filling replaces the rows, widens the rooms column if its text needs it
 * and stores the resulting size in `wanted_`. The fitting step reads that size both after a fill
 * and at every show, so a fill may come before or after the window appears. The close button goes
 * through the close event to the path that emits `closed`, while the joint closing hides the
 * window silently.
 */
#include "timetable_ui/free_rooms_window.h"

#include "timetable_ui/timetable_grid.h"
#include "widgets_ui/window_fit.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Holds only until the first fill(), which sets the column's width from its table.
constexpr int kDesignRoomsColumnWidth = 781;

// Header sections in the school's blue with white text and white lines to the right and below.
class FreeRoomsHeader final : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    // Paints the section without the base class, so nothing of the style's own header look
    // appears. Both lines lie inside the section: one 65 pixels wide from x = 0 has its right line
    // at x = 64.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        painter->save();
        painter->fillRect(rect, QColor(0x00, 0x61, 0xB0));
        painter->setPen(Qt::white);
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        QFont font = painter->font();
        font.setPixelSize(12);
        painter->setFont(font);
        const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        painter->drawText(rect.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
    }
};

// The lesson number: bold serif, black, centred, cut short when it does not fit.
class LessonNumberDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class draws the cell's background, selection and its own text first; the fill
        // below then covers that text, leaving the selection visible only as a rim. A cell of 65 x
        // 30 keeps an inner box of 60 x 27.
        QStyledItemDelegate::paint(painter, option, index);
        const QRect text = option.rect.adjusted(3, 1, -2, -2);
        painter->save();
        painter->fillRect(text, option.palette.base());
        QFont font(QStringLiteral("Times New Roman"));
        font.setBold(true);
        font.setPixelSize(12);
        painter->setFont(font);
        painter->setPen(Qt::black);
        const QString value = index.data().toString();
        painter->drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(value, Qt::ElideRight, text.width()));
        painter->restore();
    }
};

// The caller owns the item until setItem() hands it to the table.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

FreeRoomsWindow::FreeRoomsWindow()
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("freeRoomsWindow"));
    setWindowTitle(QStringLiteral("Свободные кабинеты"));
    resize(846, 245);

    roomsTable_ = new QTableWidget(0, 2, this);
    roomsTable_->setObjectName(QStringLiteral("roomsTable"));
    roomsTable_->setAccessibleName(QStringLiteral("Свободные кабинеты"));
    // The header is replaced before it is set up, because stretching, eliding and column widths
    // belong to the header object and would go with the old one.
    roomsTable_->setHorizontalHeader(new FreeRoomsHeader(Qt::Horizontal, roomsTable_));
    roomsTable_->setHorizontalHeaderLabels({QStringLiteral("Урок"), QStringLiteral("Кабинеты")});
    roomsTable_->horizontalHeader()->setStretchLastSection(false);
    roomsTable_->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    roomsTable_->verticalHeader()->hide();
    roomsTable_->setShowGrid(true);
    roomsTable_->setWordWrap(false);
    roomsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table does not take ownership of a delegate; its parent deletes it.
    roomsTable_->setItemDelegateForColumn(0, new LessonNumberDelegate(roomsTable_));
    roomsTable_->setColumnWidth(0, kFreeRoomsLessonColumnWidth);
    roomsTable_->setColumnWidth(1, kDesignRoomsColumnWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Keeps the layout from imposing a minimum size, so the window can shrink to a small screen.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(roomsTable_);
}

void FreeRoomsWindow::fill(const FreeRoomsTable &table)
{
    const int lessons = int(table.freeRooms.size());
    // Removes the items but keeps the header labels, which clear() would drop too.
    roomsTable_->clearContents();
    roomsTable_->setRowCount(lessons);
    for (int i = 1; i <= lessons; ++i) {
        QTableWidgetItem *number = readOnlyItem(QString::number(i));
        number->setTextAlignment(Qt::AlignCenter);
        roomsTable_->setItem(i - 1, 0, number);
        roomsTable_->setItem(i - 1, 1, readOnlyItem(table.freeRooms[i - 1]));
    }
    // The table's width allows 5 pixels a character; a wider font gets the room it needs, so
    // that no room name is cut off.
    const QFontMetrics metrics(roomsTable_->font());
    int roomsWidth = table.roomsColumnWidth;
    for (const QString &rooms : table.freeRooms)
        roomsWidth = std::max(roomsWidth, metrics.horizontalAdvance(rooms) + 10);
    roomsTable_->setColumnWidth(1, roomsWidth);
    // Every lesson in view, as far as the screen allows; the table scrolls beyond that.
    int rowsHeight = 0;
    for (int row = 0; row < lessons; ++row)
        rowsHeight += roomsTable_->rowHeight(row);
    // The header's size hint is used because its actual height is not settled until the table is
    // laid out.
    const int tableHeight = roomsTable_->horizontalHeader()->sizeHint().height() + rowsHeight
        + 2 * roomsTable_->frameWidth();
    // The window grows by as much as the column did: widths of 846 and 781 with a column widened
    // to 800 give 865.
    wanted_ = QSize(table.windowWidth + roomsWidth - table.roomsColumnWidth, tableHeight);
    fitOnScreen();
}

void FreeRoomsWindow::fitOnScreen()
{
    // Size before position, since centring depends on the final size.
    resizeWithinScreen(*this, wanted_);
    placeWithinScreen(*this, true);
}

void FreeRoomsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once shown, the window's frame is known: it too has to fit.
    fitOnScreen();
}

// Directly connected slots run before this window hides, so the other one can appear first.
void FreeRoomsWindow::backToTimetable()
{
    emit closed();
    hide();
}

// hide() sends no close event, so `closed` is not emitted here.
void FreeRoomsWindow::closeWithTimetable()
{
    hide();
}

void FreeRoomsWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    backToTimetable();
}

#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

// The cells of the timetable grid and the one widget that shows them. A cell is a light item
// (a rectangle with one or two text labels) rather than a widget of its own, so that a large
// school's grid is built and painted quickly; the widget paints the shown cells, gives a data
// cell's hint as its tooltip and reports clicks on data cells.

// The rectangle of a cell, in the coordinates of the grid widget.
struct CellRect final {
    bool exists = false;     // made by the window as it builds or grows the grid
    QRect geometry;
    bool visible = true;
    QRgb fill = 0xFFFFFFFF;
    QRgb stroke = 0xFF0061B0; // 1-pixel border
    bool hitTest = true;      // reacts to clicks and shows its hint
    QString hint;
};

// What a label of a cell is; its place in the cell and its font follow from it.
enum class LabelKind {
    Header,       // row 0: fills the cell, bold, default size
    LessonNumber, // column 0: fills the cell, bold, default size
    Subject,      // data cell: the top half, size 13
    Room,         // data cell: the rest below the subject, size 11
};

struct CellLabel final {
    LabelKind kind = LabelKind::Subject;
    QString text;
    QRgb colour = 0xFF000000;
};

// The label's rectangle inside a cell at `cell`.
QRect labelRect(LabelKind kind, const QRect &cell);

// The class names of the header row, as the default 9 pt font draws them on a 96 dpi screen.
constexpr int kHeaderPixelSize = 12;

// A subject as it fits its label: the font shrinks a pixel at a time from kSubjectPixelSize
// down to kSmallestSubjectPixelSize until the text fits `width` less a pixel of air at each
// side; what still does not fit keeps its start and ends in "…". The whole text is never cut
// at the front.
constexpr int kSubjectPixelSize = 13;
constexpr int kSmallestSubjectPixelSize = 9;
struct FittedSubject final {
    QString text;
    int pixelSize = kSubjectPixelSize;
    bool elided = false;
};
FittedSubject fitSubject(const QString &text, const QFont &font, int width);

// The timetable grid as four tables indexed [lesson row][class column]: the rectangles, the
// main labels (the subject, or the class name and lesson number in the header row and
// column), the room labels (data cells only) and the teacher keys.
struct TimetableCells final {
    std::vector<std::vector<CellRect>> rects;
    std::vector<std::vector<CellLabel>> labels;
    std::vector<std::vector<std::optional<CellLabel>>> roomLabels;
    std::vector<std::vector<QString>> teacherKeys;

    // Gives all four tables `rows` x `columns` entries, keeping every entry that exists.
    void setShape(int rows, int columns);
    int rows() const { return int(rects.size()); }
    int columns() const { return rects.empty() ? 0 : int(rects.front().size()); }
};

// A cell's index in the grid.
struct CellAt final {
    int i = -1;
    int j = -1;
    bool valid() const { return i >= 0 && j >= 0; }
};

class CellGrid final : public QWidget {
    Q_OBJECT
public:
    explicit CellGrid(const TimetableCells &cells, QWidget *parent = nullptr);

    // The cells the grid shows.
    const TimetableCells &cells() const { return cells_; }

    // The shown cell that takes clicks and hints at `pos`, if any (cells that ignore the mouse
    // are passed over, and so is the part under the lesson numbers and class names while they
    // are kept in view); where cells overlap by their border, the one painted last.
    CellAt cellAt(const QPoint &pos) const;
    // The hint shown at `pos`: the hint of the data cell there, empty elsewhere; when the
    // cell's subject is shown shortened, the whole subject comes first on a line of its own.
    QString hintAt(const QPoint &pos) const;

    // Sizes the widget to the shown cells (its scroll area scrolls when they do not fit) and
    // repaints it; call after cells were shown, hidden, moved or resized.
    void cellsChanged();
    // Just the shown cells.
    QSize sizeHint() const override;

signals:
    void cellClicked(int i, int j);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    // A laid-out label: its text in the font it is painted in.
    struct LaidOut final {
        QStaticText text;
        QFont font;
        bool elided = false;
    };
    const QFont &fontOf(LabelKind kind) const;
    // How far the scroll area has moved the grid, and the size of the top-left cell's strip
    // (margin and cell) that the lesson numbers and class names take while it is scrolled.
    QPoint scrolled() const;
    QSize frozenStrip() const;
    // The label's text laid out in its font for a box `width` wide, kept from one paint to
    // the next.
    const LaidOut &laidOut(const CellLabel &label, int width) const;

    const TimetableCells &cells_;
    QSize shownSize_; // what the shown cells cover, from the top-left corner
    QFont headerFont_;
    QFont subjectFont_;
    QFont roomFont_;
    mutable std::array<QHash<QString, LaidOut>, 4> laidOut_; // by LabelKind, then text
};

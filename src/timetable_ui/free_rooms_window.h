#pragma once

#include "timetable/free_rooms.h"

#include <QTableWidget>
#include <QWidget>

// The free-rooms window: for every lesson of the shown timetable, the rooms no class uses. It
// takes the timetable window's place while it is open; closing it brings that one back (the
// timetable window follows `closed`).
class FreeRoomsWindow final : public QWidget {
    Q_OBJECT
public:
    FreeRoomsWindow();

    // One row per lesson with its number and free rooms; the rooms column and the window take
    // the table's widths.
    void fill(const FreeRoomsTable &table);

    // Closing: the timetable window is shown again (`closed`) and this one hidden.
    void backToTimetable();
    // Closing together with the timetable window: both stay hidden.
    void closeWithTimetable();

signals:
    // The window closes by its button or for a new date: the timetable window is wanted back.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Sizes the window to `wanted_`, never larger than the screen's free area, and centres it.
    void fitOnScreen();

    QTableWidget *roomsTable_ = nullptr; // lesson numbers and their free rooms
    QSize wanted_{846, 245};             // the size that shows the whole table
};

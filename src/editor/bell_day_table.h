#pragma once

#include "editor/time_grid.h"

#include <QString>

// The bell table of the shown weekday as the editor's export puts it on the clipboard.

// The table the clipboard export puts: a header row and one row per grid row 1..10 with its
// lesson number as the editor labels it (0..9 when the day has a lesson 0), start, end, length
// and break as the grid shows them; a blank cell is "<td> </td>".
QString bellDayTable(const TimeGrid &grid, bool lessonZero);

// The same table as text: tab-separated cells, one line per row ("\n" between lines), a
// blank time as an empty cell; for programs that paste plain text only.
QString bellDayText(const TimeGrid &grid, bool lessonZero);

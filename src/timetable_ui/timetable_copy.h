#pragma once

#include "timetable/timetable_file.h"

#include <QString>

// The timetable as an HTML table for the clipboard: exactly the cells of the loaded timetable,
// lessonCount + 1 rows of classCount + 1 cells. Header and lesson-number cells hold their text in bold,
// a data cell its subject and room, each followed by or separated with "<br>". The texts from
// the server are escaped, so a subject such as "<b>" or "R&D" stays text in the table.

QString timetableHtml(const Timetable &t);

// The same cells as text for programs that paste plain text only: one line per row, the
// cells separated by tabs, a data cell's subject and room joined by a space.
QString timetableText(const Timetable &t);

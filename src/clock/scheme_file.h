#pragma once

#include "clock/bell_schedule.h"

#include <QStringList>

// Reads the lines of a scheme file into the clock's table: for each of the 10 lessons, seven
// groups of six fields (start hour, start minute, end hour, end minute, length, break), each
// field ended by a colon. Only the entries a line supplies are written; a missing line leaves
// its lesson as it was. Fields beyond the 42nd of a line are ignored.
void readSchemeInto(Zvon &zvon, const QStringList &lines);

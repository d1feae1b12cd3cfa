#pragma once

#include <QFrame>

// A plain rectangle of a window that carries an integer mark (its "Tag"), as the bell-status
// flag of the timetable window does.
class Panel final : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
    int Tag = 0;
};

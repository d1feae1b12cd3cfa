#pragma once

#include <QFrame>

// A plain rectangle of a window: a background and a frame for the controls laid on it.
class Panel final : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
};

#pragma once

#include <QPixmap>
#include <QRgb>
#include <QSize>

#include <vector>

// The timetable window's pictures, drawn by the program: the frames of the empty-state
// animation, the decoration around them and the two buttons of the top bar.

// The empty-state animation: kAnimationFrames frames of 50 x 115, the empty-calendar picture
// bobbing and tilting a little from frame to frame.
constexpr QSize kAnimationFrameSize(50, 115);
std::vector<QPixmap> emptyStateFrames();

// The green arc over the animation: stroke colour, thickness and angles (degrees, clockwise
// from three o'clock, the sweep from the start) turned by `rotation`, inside `size`.
struct ArcShape final {
    QSize size;
    QRgb colour;
    int thickness;
    double startAngle;
    double sweepAngle;
    double rotation;
};
QPixmap arcPicture(const ArcShape &arc);

// The small plate shown on the arc, 90 x 31.
QPixmap emptyStateBadge();

// The top bar's buttons: free rooms (33 x 33) and copy to the clipboard (22 x 33).
QPixmap freeRoomsPicture();
QPixmap copyPicture();

/*
 * Paints the window's pictures into transparent pixmaps, so what lies behind shows around the
 * shapes. Only the animation uses an image from the program's resources; the rest is drawn from
 * fixed coordinates. As these are QPixmaps, the functions need a running QGuiApplication and are
 * called on the GUI thread. The frames are made all at once, in the order in which
 * nextAnimationStep numbers them.
 */
#include "timetable_ui/timetable_pictures.h"

#include "timetable_ui/timetable_grid.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QPixmap transparentPixmap(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// 0 at the first frame, 1 at the last, easing in and out so that the turns look soft.
double easedPhase(int frame)
{
    // Dividing by the last index makes t reach exactly 1 at frame 74; frame 37 gives 0.5, and the
    // curve leaves that at 0.5.
    const double t = double(frame) / double(kAnimationFrames - 1);
    return t * t * (3.0 - 2.0 * t);
}

} // namespace

std::vector<QPixmap> emptyStateFrames()
{
    const QImage source(QStringLiteral(":/images/empty_state.png"));
    // The picture is made 44 pixels wide, 3 less at each side than the frame, which leaves some
    // room for the tilt. If the resource does not load, the frames hold the shadow alone.
    const QImage picture = source.isNull()
        ? QImage()
        : source.scaledToWidth(kAnimationFrameSize.width() - 6, Qt::SmoothTransformation);
    std::vector<QPixmap> frames;
    frames.reserve(size_t(kAnimationFrames));
    for (int k = 0; k < kAnimationFrames; ++k) {
        QPixmap frame = transparentPixmap(kAnimationFrameSize);
        const double phase = easedPhase(k) - 0.5; // -0.5 .. 0.5
        QPainter painter(&frame);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The picture's middle moves from y 47.5 at phase -0.5 down to 83.5 at phase 0.5, as y
        // grows downwards.
        const QPointF centre(kAnimationFrameSize.width() / 2.0, kAnimationFrameSize.height() / 2.0 + 8.0 + 36.0 * phase);
        // A soft shadow on the ground that shrinks as the picture rises.
        const double shadowWidth = 30.0 + 10.0 * phase;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawEllipse(QPointF(centre.x(), kAnimationFrameSize.height() - 6.0), shadowWidth / 2.0, 3.0);
        // Moved and turned only after the shadow is drawn, so the shadow stays level on the
        // ground. The tilt runs from -6 to 6 degrees about the picture's own middle.
        painter.translate(centre);
        painter.rotate(12.0 * phase);
        if (!picture.isNull())
            painter.drawImage(QPointF(-picture.width() / 2.0, -picture.height() / 2.0), picture);
        frames.push_back(frame);
    }
    return frames;
}

QPixmap arcPicture(const ArcShape &arc)
{
    QPixmap pixmap = transparentPixmap(arc.size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(arc.size.width() / 2.0, arc.size.height() / 2.0);
    // Moving the origin to the centre and back makes the rotation turn about the picture's middle,
    // not its top-left corner.
    painter.translate(centre);
    painter.rotate(arc.rotation);
    painter.translate(-centre);
    QPen pen(QColor::fromRgba(arc.colour), arc.thickness);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // A stroke lies half on each side of its path, so the ellipse is drawn in by half the
    // thickness: at 116 x 120 and thickness 20 it measures 96 x 100, and the stroke just reaches
    // the edges.
    const double inset = arc.thickness / 2.0;
    // QPainter takes angles in sixteenths of a degree: a start of -5 becomes 80, a sweep of 100
    // becomes -1600.
    const QRectF ellipse = QRectF(QPointF(0, 0), QSizeF(arc.size)).adjusted(inset, inset, -inset, -inset);
    // The angles run clockwise on screen; the painter's run the other way.
    painter.drawArc(ellipse, int(std::lround(-arc.startAngle * 16)), int(std::lround(-arc.sweepAngle * 16)));
    return pixmap;
}

QPixmap emptyStateBadge()
{
    QPixmap pixmap = transparentPixmap(QSize(90, 31));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x0D, 0xB0, 0x00), 2));
    painter.setBrush(Qt::white);
    // The radius is half the height of 27, so the ends are half circles. The 2-pixel pen reaches 1
    // pixel beyond the rectangle and still fits the pixmap.
    painter.drawRoundedRect(QRectF(2, 2, 86, 27), 13.5, 13.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x9E, 0x9E, 0x9E));
    for (int dot = -1; dot <= 1; ++dot)
        painter.drawEllipse(QPointF(45 + dot * 16, 15.5), 4, 4);
    return pixmap;
}

QPixmap freeRoomsPicture()
{
    // A door standing open, with a key hole.
    QPixmap pixmap = transparentPixmap(QSize(33, 33));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x00, 0x61, 0xB0);
    painter.setPen(QPen(blue, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(8, 5, 17, 23));
    QPainterPath leaf;
    // The left edge is the hinge, on the frame's own left side; the free edge sits 3 pixels lower,
    // which makes the door look swung open.
    leaf.moveTo(8, 5);
    leaf.lineTo(19, 8);
    leaf.lineTo(19, 31);
    leaf.lineTo(8, 28);
    leaf.closeSubpath();
    painter.setBrush(blue);
    painter.drawPath(leaf);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(16.5, 18.5), 1.5, 1.5);
    return pixmap;
}

QPixmap copyPicture()
{
    // Two sheets, one over the other.
    QPixmap pixmap = transparentPixmap(QSize(22, 33));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x00, 0x61, 0xB0);
    painter.setPen(QPen(blue, 1.5));
    // The white fill lets the second sheet hide the corner of the first that it covers.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(2, 8, 12, 15), 1.5, 1.5);
    painter.drawRoundedRect(QRectF(7, 12, 12, 15), 1.5, 1.5);
    for (int line = 0; line < 3; ++line)
        painter.drawLine(QPointF(9.5, 16.5 + 3 * line), QPointF(16.5, 16.5 + 3 * line));
    return pixmap;
}

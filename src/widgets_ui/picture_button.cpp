#include "widgets_ui/picture_button.h"

#include <QAccessibleWidget>
#include <QMouseEvent>

namespace {

// How a screen reader sees a picture button: a button that presses, named by its accessible
// name or else by its tooltip, since the picture itself says nothing.
class PictureButtonAccessible final : public QAccessibleWidget {
public:
    explicit PictureButtonAccessible(PictureButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked()"));
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->toolTip();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return widget()->isEnabled() ? QStringList{pressAction()} : QStringList();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && widget()->isEnabled())
            emit static_cast<PictureButton *>(widget())->clicked();
    }
};

QAccessibleInterface *pictureButtonAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("PictureButton"))
        if (auto *button = qobject_cast<PictureButton *>(object))
            return new PictureButtonAccessible(button);
    return nullptr;
}

} // namespace

PictureButton::PictureButton(QWidget *parent)
    : QLabel(parent)
{
    // Registered once for the whole application, with the first picture button.
    static const bool accessibleRegistered = [] {
        QAccessible::installFactory(pictureButtonAccessible);
        return true;
    }();
    Q_UNUSED(accessibleRegistered)
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isEnabled() || !rect().contains(event->position().toPoint()))
        return;
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void PictureButton::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved();
    QLabel::mouseMoveEvent(event);
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    emit mouseMoved();
    QLabel::enterEvent(event);
}

/*
 * Installs on a button an event filter, owned by that button, that turns Return or Enter presses
 * into click() and consumes them.
 */
#include "widgets_ui/enter_clicks.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace {

class EnterClicks final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        auto *button = static_cast<QAbstractButton *>(watched);
        // On a disabled button the key is not consumed and goes on as usual.
        if (!button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void clickOnEnter(QAbstractButton *button)
{
    button->installEventFilter(new EnterClicks(button));
}

#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringList>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

// What a user sees wrong in a shown window, found from its widgets rather than from pixels:
//  - a control smaller than it needs to show its text (its size below its minimum size hint,
//    a word-wrapped label shorter than its text needs at its width);
//  - two visible controls of one parent that overlap;
//  - a control that sticks out of its parent, so part of it is cut away;
//  - a control that lies outside the window on the screen and cannot be scrolled to;
//  - a window larger than the screen's available area.
// Controls are the widgets a user reads or works (labels, buttons, boxes, lists, sliders); the
// insides of a control (a combo box's line edit, a list's scroll bars) are the control's own
// business and are not looked at. A widget that stands over the others on purpose (an overlay
// shown while a question waits) carries the property "layoutOverlay" and is not counted as
// overlapping. Each problem is one line naming the widgets by object name (or class).
namespace layout_check {

inline QString nameOf(const QWidget *w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    return text.isEmpty() ? name : name + QStringLiteral(" \"") + text.left(40) + QLatin1Char('"');
}

// A control: what the check looks at as a whole, without its insides.
inline bool isControl(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractSlider *>(w)
        || qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QProgressBar *>(w)
        || qobject_cast<const QCalendarWidget *>(w) || qobject_cast<const QTabBar *>(w);
}

inline bool isOverlay(const QWidget *w) { return w->property("layoutOverlay").toBool(); }

// The children a user sees inside `w`: a scroll area shows its content widget, a stack its
// current page; other widgets their visible child widgets.
inline QList<QWidget *> shownChildren(const QWidget *w)
{
    QList<QWidget *> shown;
    if (auto *scroll = qobject_cast<const QScrollArea *>(w)) {
        if (scroll->widget() && scroll->widget()->isVisible())
            shown.append(scroll->widget());
        return shown;
    }
    if (qobject_cast<const QAbstractScrollArea *>(w))
        return shown;
    if (auto *stack = qobject_cast<const QStackedWidget *>(w)) {
        if (stack->currentWidget())
            shown.append(stack->currentWidget());
        return shown;
    }
    for (QObject *child : w->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow() && widget->isVisible())
            shown.append(widget);
    }
    return shown;
}

// The size a control needs to show itself whole: its minimum size hint, or its size hint where
// it gives no minimum; a word-wrapped label needs the height of its text at its width.
inline QSize neededSize(const QWidget *w)
{
    QSize needed = w->minimumSizeHint();
    if (!needed.isValid())
        needed = w->sizeHint();
    if (auto *label = qobject_cast<const QLabel *>(w); label && label->wordWrap() && label->hasHeightForWidth())
        needed = QSize(0, label->heightForWidth(label->width()));
    return needed.expandedTo(QSize(0, 0));
}

inline bool insideScrollArea(const QWidget *w, const QWidget *window)
{
    for (const QWidget *up = w->parentWidget(); up && up != window; up = up->parentWidget())
        if (qobject_cast<const QScrollArea *>(up))
            return true;
    return false;
}

inline void checkControl(const QWidget *control, const QWidget *window, QStringList &problems)
{
    // One pixel of slack for rounding at fractional scales.
    const QSize needed = neededSize(control);
    if (control->width() + 1 < needed.width() || control->height() + 1 < needed.height())
        problems << QStringLiteral("%1 is %2x%3 but needs %4x%5 (text cut)")
                        .arg(nameOf(control)).arg(control->width()).arg(control->height())
                        .arg(needed.width()).arg(needed.height());
    const QRect inWindow(control->mapTo(window, QPoint(0, 0)), control->size());
    if (!window->rect().contains(inWindow) && !insideScrollArea(control, window))
        problems << QStringLiteral("%1 lies outside the window and cannot be scrolled to").arg(nameOf(control));
}

inline void checkChildren(const QWidget *parent, const QWidget *window, QStringList &problems)
{
    const QList<QWidget *> children = shownChildren(parent);
    const bool scrolled = qobject_cast<const QScrollArea *>(parent) != nullptr;
    for (int i = 0; i < children.size(); ++i) {
        const QWidget *a = children.at(i);
        if (!scrolled && !parent->rect().contains(a->geometry()) && !isOverlay(a))
            problems << QStringLiteral("%1 sticks out of %2").arg(nameOf(a), nameOf(parent));
        for (int j = i + 1; j < children.size(); ++j) {
            const QWidget *b = children.at(j);
            if (!isOverlay(a) && !isOverlay(b) && a->geometry().intersects(b->geometry()))
                problems << QStringLiteral("%1 overlaps %2").arg(nameOf(a), nameOf(b));
        }
        if (isControl(a))
            checkControl(a, window, problems);
        else
            checkChildren(a, window, problems);
    }
}

// Every problem of the shown `window`, at the screen it is on.
inline QStringList problemsOf(const QWidget &window)
{
    QStringList problems;
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen && (window.frameGeometry().width() > screen->availableGeometry().width()
                   || window.frameGeometry().height() > screen->availableGeometry().height()))
        problems << QStringLiteral("%1 is %2x%3, larger than the screen's %4x%5")
                        .arg(nameOf(&window)).arg(window.frameGeometry().width()).arg(window.frameGeometry().height())
                        .arg(screen->availableGeometry().width()).arg(screen->availableGeometry().height());
    checkChildren(&window, &window, problems);
    return problems;
}

// Saves a picture of the window as `name`.png into the folder named by UROKOMER_SCREENSHOTS,
// when that is set (for a person to look at; the check above is what a test asserts).
inline void saveScreenshot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("UROKOMER_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace layout_check

// Every window as a screen reader meets it: each control a user can work has a name to say.

#include "program_folder.h"
#include "shell_controls.h"

#include "settings_ui/calendar_page.h"
#include "settings_ui/settings_window.h"
#include "shell_ui/clock_widget.h"
#include "shell_ui/message_window.h"
#include "shell_ui/program.h"
#include "shell_ui/side_panel.h"
#include "timetable_ui/free_rooms_window.h"
#include "timetable_ui/timetable_window.h"
#include "widgets_ui/picture_button.h"

#include <QAccessible>
#include <QPushButton>
#include <QtTest>

namespace {

// The roles of the things a user presses, chooses, types into or moves.
bool isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
        return true;
    default:
        return false;
    }
}

// What a screen reader says a control is called. A combo box's name on this desktop is its
// shown item, so only the name given to the box itself counts there.
QString spokenName(QAccessibleInterface *node)
{
    if (node->role() == QAccessible::ComboBox) {
        auto *widget = qobject_cast<QWidget *>(node->object());
        return widget ? widget->accessibleName() : QString();
    }
    return node->text(QAccessible::Name);
}

QString describe(QAccessibleInterface *node)
{
    const QObject *object = node->object();
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?"),
             object ? object->objectName() : QString())
        .arg(int(node->role()));
}

// The shown interactive controls under `node` that have no name, depth first; returns how
// many interactive controls it met.
int collectUnnamed(QAccessibleInterface *node, QStringList &unnamed)
{
    int met = 0;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || child->state().invisible)
            continue;
        if (isInteractive(child->role())) {
            ++met;
            if (spokenName(child).trimmed().isEmpty())
                unnamed << describe(child);
        }
        met += collectUnnamed(child, unnamed);
    }
    return met;
}

// A picture button that a screen reader does not take for a button is not read as one at all.
void collectPicturesNotButtons(const QWidget &window, QStringList &faults)
{
    for (PictureButton *button : window.findChildren<PictureButton *>()) {
        if (!button->isVisibleTo(&window))
            continue;
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button);
        if (!node || node->role() != QAccessible::Button)
            faults << QStringLiteral("picture button \"%1\" is no button").arg(button->objectName());
        else if (button->isEnabled()
                 && (!node->actionInterface()
                     || !node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction())))
            faults << QStringLiteral("picture button \"%1\" cannot be pressed").arg(button->objectName());
    }
}

} // namespace

int runAccessibilityTests(int argc, char **argv);

class TestAccessibility final : public QObject {
    Q_OBJECT

private slots:
    void everyControlHasAName_data();
    void everyControlHasAName();
    void pictureButtonIsPressedLikeAButton();
};

void TestAccessibility::everyControlHasAName_data()
{
    QTest::addColumn<QString>("window");
    for (const char *window : {"clock widget", "side panel", "message window", "settings window",
                               "bell schedules", "calendar page", "timetable window", "free rooms"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

void TestAccessibility::everyControlHasAName()
{
    QFETCH(QString, window);
    TestProgramFolder folder;
    Program program(folder.path());
    program.onEnd = [] {};
    program.trayAvailable = [] { return true; };
    program.start();

    QWidget *shown = nullptr;
    if (window == QLatin1String("clock widget")) {
        program.clockStatus.setArrowsShown(true); // the widget with its arrows to press
        shown = program.clockWidget.get();
    } else if (window == QLatin1String("side panel")) {
        shown = program.sidePanel.get();
    } else if (window == QLatin1String("message window")) {
        program.showMessage(QStringLiteral("Данные сохранены"));
        shown = &program.messageWindow();
    } else if (window == QLatin1String("settings window") || window == QLatin1String("bell schedules")) {
        openSettingsWindow(program, window == QLatin1String("settings window"));
        shown = &program.settingsWindow();
    } else if (window == QLatin1String("calendar page")) {
        openSettingsWindow(program, true);
        control<QPushButton>(program.settingsWindow(), "calendarButton")->click();
        shown = part<CalendarPage>(program.settingsWindow());
    } else if (window == QLatin1String("timetable window")) {
        shown = &program.timetable();
    } else {
        shown = program.freeRoomsWindow.get();
    }
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(root);
    QStringList faults;
    QVERIFY(collectUnnamed(root, faults) > 0);
    collectPicturesNotButtons(*shown, faults);
    for (const QString &fault : faults)
        qWarning("%s", qPrintable(fault));   // the whole list: a failure message is cut short
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 controls without a name, the first: %2")
                                              .arg(faults.size()).arg(faults.value(0))));
}

void TestAccessibility::pictureButtonIsPressedLikeAButton()
{
    // A screen reader's "press" does what a click does.
    QWidget window;
    auto *button = new PictureButton(&window);
    button->setToolTip(QStringLiteral("Копировать в буфер обмена"));
    window.show();
    QSignalSpy clicks(button, &PictureButton::clicked);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button);
    QVERIFY(node);
    QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Копировать в буфер обмена"));
    QVERIFY(node->actionInterface());
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicks.count(), 1);
    button->setEnabled(false);
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicks.count(), 1);
}

int runAccessibilityTests(int argc, char **argv)
{
    TestAccessibility tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_accessibility.moc"

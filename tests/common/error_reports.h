#pragma once

// The error boxes the program's general error report shows, as a test sees them.

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

// The text of the error box on screen, "" when none is shown.
inline QString shownError()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ErrorReport") && w->isVisible())
            return qobject_cast<QMessageBox *>(w)->text();
    return QString();
}

// The texts of every error box shown.
inline QStringList shownErrors()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ErrorReport") && w->isVisible())
            texts << qobject_cast<QMessageBox *>(w)->text();
    return texts;
}

// Closes the error boxes and the box about an unreadable settings file.
inline void closeErrors()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ErrorReport") || w->objectName() == QLatin1String("SettingsProblem"))
            w->close();
}

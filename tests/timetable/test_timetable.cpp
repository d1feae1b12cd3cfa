// Runs the timetable viewer's test classes. The menu page's web view needs the GUI's OpenGL
// contexts shared before the application exists, and its sandbox off when run as root, as the
// program's own entry does.

#include "program_folder.h"
#include "timetable_tests.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    isolateUserFolders();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int failed = 0;
    failed += runTimetableLogicTests(argc, argv);
    failed += runTimetableWindowTests(argc, argv);
    failed += runMenuPageTests(argc, argv);
    return failed;
}

// Runs the timetable viewer's test classes. The menu page's web view needs the GUI's OpenGL
// contexts shared before the application exists, and its sandbox off when run as root, as the
// program's own entry does.

#include "program_folder.h"
#include "timetable_tests.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    isolateUserFolders();
    // Offscreen, the windows are placed on a laptop's screen of 1366 x 768.
    QTemporaryDir screens;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile config(screens.filePath(QStringLiteral("screens.json")));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
        }
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int failed = 0;
    failed += runTimetableLogicTests(argc, argv);
    failed += runTimetableWindowTests(argc, argv);
    failed += runMenuPageTests(argc, argv);
    return failed;
}

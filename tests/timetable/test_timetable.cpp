// Runs the timetable viewer's test classes on a laptop-sized offscreen screen.

#include "program_folder.h"
#include "timetable_tests.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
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

// The entry of every test program built from one test class: the application its windows
// need, user folders of the program's own, then the class's run function, named by the build
// (UROKOMER_RUN_TESTS). The menu page's browser runs in its helper program, not here.

#include "program_folder.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>

int UROKOMER_RUN_TESTS(int argc, char **argv);

int main(int argc, char **argv)
{
    isolateUserFolders();
#if defined(UROKOMER_TEST_LAPTOP_SCREEN) || defined(UROKOMER_TEST_DESKTOP_SCREEN)
    // Offscreen, the windows are placed on a laptop's screen of 1366 x 768, or on a desktop's
    // of 1920 x 1080 where a test needs the windows at their design sizes.
#ifdef UROKOMER_TEST_LAPTOP_SCREEN
    const QByteArray size = R"("width": 1366, "height": 768)";
#else
    const QByteArray size = R"("width": 1920, "height": 1080)";
#endif
    QTemporaryDir screens;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile config(screens.filePath(QStringLiteral("screens.json")));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, )" + size + R"(,
                            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
        }
    }
#endif
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // A larger system font, as a user with poor sight sets it.
    if (const int points = qEnvironmentVariableIntValue("UROKOMER_TEST_FONT_POINTS"); points > 0) {
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    return UROKOMER_RUN_TESTS(argc, argv);
}

// The entry of every test program built from one test class: the application its windows and
// the web view need, user folders of the program's own, then the class's run function, named
// by the build (UROKOMER_RUN_TESTS). The web view needs the GUI's OpenGL contexts shared before
// the application exists, and its sandbox off when run as root, as the program's own entry does.

#include "program_folder.h"

#include <QApplication>

#include <unistd.h>

int UROKOMER_RUN_TESTS(int argc, char **argv);

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    isolateUserFolders();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return UROKOMER_RUN_TESTS(argc, argv);
}

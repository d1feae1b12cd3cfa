// Program entry: the application, its six windows, then the event loop.

#include "platform/platform_choice.h"
#include "shell/program.h"

#include <QApplication>
#include <QDir>

#include <unistd.h>

int main(int argc, char **argv)
{
    // The web view of the menu page shares the GUI's OpenGL contexts. Its sandbox cannot run
    // as root (test machines); for any other user it stays on.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // In a Wayland session the windows run on XWayland where there is one: only there can
    // they stand where they belong.
    const QByteArray platform = chosenPlatform(QProcessEnvironment::systemEnvironment(), xServerAnswers);
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("urokomer"));
    // Windows only hide when closed; the program ends through its exit item.
    QApplication::setQuitOnLastWindowClosed(false);

    // The program folder is the current directory at start, not the executable's folder.
    Program program(QDir::currentPath());
    program.start();
    return QApplication::exec();
}

// Program entry: the application, its six windows, then the event loop.

#include "shell/program.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("urokomer"));
    // Windows only hide when closed; the program ends through its exit item.
    QApplication::setQuitOnLastWindowClosed(false);

    // The program folder is the current directory at start, not the executable's folder.
    Program program(QDir::currentPath());
    program.start();
    return QApplication::exec();
}

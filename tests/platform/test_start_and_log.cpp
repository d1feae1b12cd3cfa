// The folder the program works in and the log of what it did.

#include "fakes.h"
#include "program_folder.h"

#include <QApplication>

int runStartFolderTests(int argc, char **argv);
int runEventLogTests(int argc, char **argv);

int main(int argc, char **argv)
{
    isolateUserFolders();
    QApplication app(argc, argv);
    int failed = 0;
    failed += runStartFolderTests(argc, argv);
    failed += runEventLogTests(argc, argv);
    return failed;
}

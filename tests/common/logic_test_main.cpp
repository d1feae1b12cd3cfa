// The entry of a test program of the logic library: the same as test_main.cpp without windows,
// so that the program links Qt Core and Network only.

#include "program_folder.h"

#include <QCoreApplication>

int UROKOMER_RUN_TESTS(int argc, char **argv);

int main(int argc, char **argv)
{
    isolateUserFolders();
    QCoreApplication app(argc, argv);
    return UROKOMER_RUN_TESTS(argc, argv);
}

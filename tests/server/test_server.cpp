// Runs the test classes of the server link one after the other.

#include <QApplication>

int runLinkLogicTests(int argc, char **argv);
int runHttpRequestTests(int argc, char **argv);
int runSchoolServerTests(int argc, char **argv);
int runServerConnectionTests(int argc, char **argv);
int runCalendarDownloadTests(int argc, char **argv);

int main(int argc, char **argv)
{
    // The link inside the running program needs the windows.
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int failures = 0;
    failures += runLinkLogicTests(argc, argv);
    failures += runHttpRequestTests(argc, argv);
    failures += runSchoolServerTests(argc, argv);
    failures += runServerConnectionTests(argc, argv);
    failures += runCalendarDownloadTests(argc, argv);
    return failures == 0 ? 0 : 1;
}

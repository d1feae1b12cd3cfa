// Runs the test classes of the server link one after the other.

#include <QCoreApplication>

int runLinkLogicTests(int argc, char **argv);
int runHttpRequestTests(int argc, char **argv);
int runSchoolServerTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    failures += runLinkLogicTests(argc, argv);
    failures += runHttpRequestTests(argc, argv);
    failures += runSchoolServerTests(argc, argv);
    return failures == 0 ? 0 : 1;
}

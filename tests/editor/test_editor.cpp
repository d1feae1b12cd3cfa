// The bell schedule editor's logic: the scheme list and its file, the scheme file, the time
// grid with its recalculation and save rules, and the HTML clipboard export.

#include "editor_tests.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    failed += runSchemeListTests(argc, argv);
    failed += runTimeGridTests(argc, argv);
    failed += runHtmlClipboardTests(argc, argv);
    return failed;
}

// The bell schedule editor: its logic (the scheme list and its file, the scheme file, the time
// grid with its recalculation and save rules, the HTML clipboard export) and its window part.

#include "editor_tests.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    failed += runSchemeListTests(argc, argv);
    failed += runTimeGridTests(argc, argv);
    failed += runHtmlClipboardTests(argc, argv);
    failed += runBellEditorTests(argc, argv);
    return failed;
}

// Leaks 256 bytes inside a QtTest function. Under the leak checker this program must fail with
// the leak named: it proves that the suppressions of the libraries' own allocations do not hide
// a leak made by a test (or by the code a test calls).

#include <QtTest>

#include <cstring>

namespace {

char *volatile lost = nullptr;

} // namespace

class LeakFromTestFunction final : public QObject {
    Q_OBJECT

private slots:
    void leakInTestFunction()
    {
        lost = new char[256];
        std::memset(lost, 1, 256);
        lost = nullptr;
        QVERIFY(!lost);
    }
};

QTEST_GUILESS_MAIN(LeakFromTestFunction)

#include "leak_from_test_function.moc"

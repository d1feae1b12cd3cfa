// A PC's report as the school server takes it from the wire, its state file as it reads it
// at start, and the status page made of what came: nothing a PC sent may open a tag.

#include "fuzz_input.h"

#include "school_server/pc_reports.h"

#include <cstdlib>

namespace {

// The '<' of the page's own markup: the page without rows, and each row's own 18 (its
// <tr>, </tr> and eight cells).
qsizetype ownTags(qsizetype rows, const QDateTime &now)
{
    static const qsizetype empty = statusPage({}, now, 30).count('<');
    return empty + 18 * rows;
}

void checkPage(const PcReports &reports, const QDateTime &now)
{
    const QList<PcReport> all = reports.all();
    if (statusPage(all, now, 30).count('<') != ownTags(all.size(), now))
        std::abort(); // markup from a report got through
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const QDateTime now(QDate(2026, 12, 25), QTime(10, 10));
    QString error;
    PcReports fromWire;
    fromWire.take(QStringLiteral("127.0.0.1"), bytes, now, &error);
    checkPage(fromWire, now);
    PcReports fromFile;
    if (fromFile.restore(bytes, &error))
        checkPage(fromFile, now);
    // What it writes it reads back.
    PcReports again;
    if (!again.restore(fromWire.saved(), &error) || again.all().size() != fromWire.all().size())
        std::abort();
    return 0;
}

// A canteen menu page from the server, as the window reads it: whatever comes in, what the
// reader leaves has no element that runs, asks or embeds (a tag name ends where HTML ends it:
// at a space, "/" or ">"), and no style sheet that imports another.

#include "fuzz_input.h"

#include "timetable/menu_page_reader.h"

#include <QRegularExpression>
#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QRegularExpression forbidden(
        QStringLiteral("<\\s*/?\\s*(script|iframe|object|embed|applet|form|input|meta|link|base|frame)(?=[\\s/>])"),
        QRegularExpression::CaseInsensitiveOption);
    const QByteArray bytes = fuzzBytes(data, size);
    for (const char *charset : {"windows-1251", "utf-8"}) {
        const MenuPageReading reading = readMenuPage(QStringDecoder(charset)(bytes));
        if (!reading.readable)
            continue;
        if (reading.html.contains(forbidden))
            __builtin_trap();
        // No style sheet imports another.
        for (qsizetype at = reading.html.indexOf(QLatin1String("<style"), 0, Qt::CaseInsensitive); at >= 0;
             at = reading.html.indexOf(QLatin1String("<style"), at + 1, Qt::CaseInsensitive)) {
            const qsizetype end = reading.html.indexOf(QLatin1String("</style"), at, Qt::CaseInsensitive);
            if (reading.html.mid(at, end < 0 ? -1 : end - at).contains(QLatin1String("@import"), Qt::CaseInsensitive))
                __builtin_trap();
        }
    }
    dataUriBytes(QString::fromUtf8(bytes));
    return 0;
}

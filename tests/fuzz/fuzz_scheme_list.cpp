// A scheme list file from anywhere: read, written back, and the scheme to select.

#include "fuzz_input.h"

#include "files/text_file.h"
#include "schemes/scheme_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = splitLines(decodeText(fuzzBytes(data, size), QStringLiteral("windows-1251")));
    const SchemeList list = readSchemeList(lines);
    if (list.names.size() > kMaxSchemes)
        __builtin_trap();
    for (const QString &name : list.names)
        if (!isPlainSchemeName(name))
            __builtin_trap();
    schemeListLines(list);
    schemeToSelect(list.names, lines.value(0));
    return 0;
}

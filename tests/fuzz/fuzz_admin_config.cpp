// The admin's file of settings for every account, from anywhere: every value it gives is one its
// setting can take, each line that sets nothing is either a comment or named, and the values
// take the users' place in the settings.

#include "fuzz_input.h"

#include "model/admin_config.h"
#include "server/ip_address.h"
#include "settings/settings.h"

namespace {

bool fitsItsSetting(Setting setting, const QString &text)
{
    const SettingDefinition &definition = definitionOf(setting);
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (setting == Setting::serverAddress)
        return isIpv4Address(text);
    if (setting == Setting::serverPort)
        return isNumber && number >= 1 && number <= 65535 && text == QString::number(number);
    if (definition.type == SettingType::Flag)
        return text == QLatin1String("0") || text == QLatin1String("1");
    if (definition.type == SettingType::Number)
        return isNumber && number >= definition.lowest && number <= definition.highest;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const AdminConfig config = AdminConfig::parseBytes(bytes);
    if (!config.fileProblem.isEmpty() && (!config.values.empty() || !config.brokenLines.isEmpty()))
        __builtin_trap();
    const qsizetype lines = bytes.count('\n') + bytes.count('\r') + 1;
    if (qsizetype(config.values.size()) + config.brokenLines.size() > lines)
        __builtin_trap();
    Settings settings;
    config.applyTo(settings);
    for (const auto &[setting, text] : config.values) {
        if (!fitsItsSetting(setting, text) || !settings.isSetByAdmin(setting))
            __builtin_trap();
    }
    return 0;
}

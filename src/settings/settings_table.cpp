#include "settings/settings_table.h"

#include <QStringList>

#include <algorithm>

StoredNumber readNumber(const SettingDefinition &definition, const QString &stored)
{
    bool ok = false;
    const int value = stored.toInt(&ok);
    if (!ok)
        return {definition.designValue, true};
    if (value >= definition.lowest && value <= definition.highest)
        return {value, false};
    if (definition.outOfBounds == OutOfBounds::Damaged)
        return {definition.designValue, true};
    return {std::clamp(value, definition.lowest, definition.highest), false};
}

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString settingsColumnList()
{
    QStringList columns;
    for (const SettingDefinition &definition : kSettingsTable) {
        const QString column = QString::fromLatin1(definition.column);
        if (!columns.contains(column))
            columns << column;
    }
    return columns.join(QStringLiteral(", "));
}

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

QString captionOf(Setting setting)
{
    switch (setting) {
    case Setting::serverAddress: return QStringLiteral("Адрес (IP)");
    case Setting::serverPort: return QStringLiteral("Порт");
    case Setting::announcementsOn: return QStringLiteral("Оповещение");
    case Setting::voiceAnnouncements: return QStringLiteral("Голос / Звонок");
    case Setting::localSource: return QStringLiteral("Загружать расписание");
    case Setting::whiteText: return QStringLiteral("Цвет текста на панели задач");
    case Setting::sidePanelShown: return QStringLiteral("Отображать боковую панель");
    case Setting::announcementVolume: return QStringLiteral("Громкость: Оповещение");
    case Setting::musicVolume: return QStringLiteral("Громкость: Музыка");
    case Setting::randomBeginSound:
    case Setting::beginSoundIndex: return QStringLiteral("Начало урока");
    case Setting::randomBreakSound:
    case Setting::breakSoundIndex: return QStringLiteral("Перемена");
    case Setting::randomEndSound:
    case Setting::endSoundIndex: return QStringLiteral("Окончание уроков");
    case Setting::clockShown: return QStringLiteral("Информация на панели задач");
    case Setting::musicInBreaks: return QStringLiteral("Музыка во время перемены");
    case Setting::lessonZero: return QStringLiteral("Есть нулевой урок");
    case Setting::endAsBreak: return QStringLiteral("Перемена вместо окончания уроков");
    case Setting::autostart: return QStringLiteral("Автозапуск");
    case Setting::schemesInTurn: return QStringLiteral("Проигрывать схемы по порядку");
    case Setting::columnWidth: return QStringLiteral("Ширина колонок в расписании");
    case Setting::localTimeOnServer: return QStringLiteral("Время по часам сервера");
    case Setting::gridClasses:
    case Setting::gridLessons:
    case Setting::gridResetDate: break;
    }
    return QString::fromUtf8(definitionOf(setting).what);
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

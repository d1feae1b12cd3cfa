/*
 * Serves settings from a copy in memory, filled from the database by load. Reads take the admin's
 * value first, then the copy, without touching the database. Writes of a setting meet in setText,
 * which goes to the store first and updates the copy and signals only after success. Between
 * holdWrites and finishHeldWrites that success is provisional, so the settings written are
 * remembered and read back if the transaction is lost.
 */
#include "settings/settings.h"

#include "log/event_log.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

const QString &tableName()
{
    static const QString name = QString::fromLatin1(kSettingsTableName);
    return name;
}

QString columnOf(Setting setting)
{
    return QString::fromLatin1(definitionOf(setting).column);
}

QString idOf(Setting setting)
{
    return QString::number(definitionOf(setting).id);
}

} // namespace

QString settingNotStoredText(const QString &name, const QString &why)
{
    return QStringLiteral("Настройка «%1» не сохранена: %2.").arg(name, why);
}

// `whileBusy` has to run the work before it returns: callers pass lambdas that fill local
// variables and read them right after.
void Settings::runBusy(const std::function<void()> &work)
{
    if (whileBusy)
        whileBusy(work);
    else
        work();
}

void Settings::load()
{
    runBusy([this] {
        for (const SettingDefinition &definition : kSettingsTable)
            stored_[std::size_t(definition.setting)] = readFromStore(definition.setting);
    });
    // Until this is set, setText does not compare with stored_, whose cells start empty: an early
    // write of "" would otherwise pass for already stored.
    loaded_ = true;
    emit loaded();
}

void Settings::reread(Setting setting)
{
    runBusy([this, setting] { stored_[std::size_t(setting)] = readFromStore(setting); });
}

// A cell the store cannot read comes back as "", the same as an empty one.
QString Settings::readFromStore(Setting setting)
{
    return store_.read(columnOf(setting), tableName(), idOf(setting));
}

bool Settings::flag(Setting setting) const
{
    return text(setting) == QLatin1String("1");
}

StoredNumber Settings::number(Setting setting) const
{
    return readNumber(definitionOf(setting), text(setting));
}

QString Settings::text(Setting setting) const
{
    // An admin's value of "" still counts as set and hides the stored one.
    return byAdmin_[std::size_t(setting)].value_or(stored_[std::size_t(setting)]);
}

void Settings::setByAdmin(Setting setting, const QString &text)
{
    byAdmin_[std::size_t(setting)] = text;
}

bool Settings::isSetByAdmin(Setting setting) const
{
    return byAdmin_[std::size_t(setting)].has_value();
}

bool Settings::setFlag(Setting setting, bool on)
{
    return setText(setting, flagText(on));
}

bool Settings::setNumber(Setting setting, int value)
{
    return setText(setting, QString::number(value));
}

bool Settings::setText(Setting setting, const QString &text)
{
    if (isSetByAdmin(setting))
        return text == *byAdmin_[std::size_t(setting)];
    // A value the store already holds is not written again: a start that changes nothing
    // writes nothing.
    if (loaded_ && text == stored_[std::size_t(setting)])
        return true;
    if (!storeText(captionOf(setting), tableName(), columnOf(setting), idOf(setting), text))
        return false;
    stored_[std::size_t(setting)] = text;
    // Listed once however often it is written, so the failure message names it once.
    if (holding_ && std::find(heldWrites_.begin(), heldWrites_.end(), setting) == heldWrites_.end())
        heldWrites_.push_back(setting);
    emit changed(setting);
    return true;
}

void Settings::holdWrites()
{
    holding_ = true;
    heldWrites_.clear();
    store_.holdWrites();
}

void Settings::finishHeldWrites()
{
    holding_ = false;
    QString why;
    bool reached = false;
    runBusy([&] { reached = store_.finishTransaction(&why); });
    const std::vector<Setting> written = std::exchange(heldWrites_, {});
    if (reached || written.empty())
        return;
    QStringList names;
    for (const Setting setting : written) {
        names << captionOf(setting);
        // Read only after finishTransaction: before the rollback the store would still return the
        // lost value.
        const QString kept = readFromStore(setting);
        // With "2" in the file and "3" written while holding, memory goes back from "3" to "2"
        // before the signal, so listeners read "2". A setting whose value did not move sends
        // nothing.
        if (std::exchange(stored_[std::size_t(setting)], kept) != kept)
            emit changed(setting);
    }
    // The message text supplies the outer quotes, so two names come out as «A», «B».
    const QString name = names.join(QStringLiteral("», «"));
    logSettingsWriteFailed(name, why);
    emit writeFailed(settingNotStoredText(name, why));
}

bool Settings::writeCell(const QString &table, const QString &column, const QString &text, const QString &id)
{
    bool isRow = false;
    const int row = id.toInt(&isRow);
    if (table == tableName() && isRow) {
        for (const SettingDefinition &definition : kSettingsTable)
            if (column == QLatin1String(definition.column) && row == definition.id)
                return setText(definition.setting, text);
    }
    // A cell outside the settings table has no caption, so its address stands in, as in "Other.x
    // (7)"; no copy in memory changes and `changed` is not sent.
    return storeText(QStringLiteral("%1.%2 (%3)").arg(table, column, id), table, column, id, text);
}

bool Settings::storeText(const QString &name, const QString &table, const QString &column, const QString &id,
                         const QString &text)
{
    QString why;
    bool stored = false;
    runBusy([&] { stored = store_.write(table, column, text, id, &why); });
    if (!stored) {
        logSettingsWriteFailed(name, why);
        emit writeFailed(settingNotStoredText(name, why));
    }
    return stored;
}

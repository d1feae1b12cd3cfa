#pragma once

#include "settings/settings_store.h"
#include "settings/settings_table.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// The message about setting `name` that was not stored, and why.
QString settingNotStoredText(const QString &name, const QString &why);

// The settings in memory: every cell of the settings table, read from the store once and
// written back through one path, which keeps the copy in memory equal to the store's and
// tells who listens what changed. A write the store refuses changes nothing and is reported.
class Settings final : public QObject {
    Q_OBJECT
public:
    Settings() = default;

    // The database behind the settings.
    SettingsStore &store() { return store_; }
    const SettingsStore &store() const { return store_; }

    // Runs a piece of work on the store; a window sets it to show the busy pointer meanwhile.
    std::function<void(const std::function<void()> &work)> whileBusy;

    // Reads every cell of the table from the store, then tells `loaded`.
    void load();
    // Reads one cell again, for a setting the database may have had changed under the
    // program (a sound's index, reread when the user goes back to the chosen sound).
    void reread(Setting setting);

    bool flag(Setting setting) const;
    // The number, or its design value marked damaged when the stored text is no number of
    // its bounds (see readNumber).
    StoredNumber number(Setting setting) const;
    QString text(Setting setting) const;

    // A value the school's admin set for every account of the computer: it takes the place of
    // the stored one in memory from now on and is never written into the store, which keeps
    // the user's own value. A write of a setting the admin set changes nothing and is false
    // unless it writes the admin's value.
    void setByAdmin(Setting setting, const QString &text);
    bool isSetByAdmin(Setting setting) const;

    // The one way a setting is written. False when the store refused; `writeFailed` says why.
    bool setFlag(Setting setting, bool on);
    bool setNumber(Setting setting, int value);
    bool setText(Setting setting, const QString &text);

    // The writes between these two reach the store in one transaction (the start's repairs and
    // alignments): one durable write for all, none when no value changed. When they do not
    // reach the file, the settings written meanwhile are read back from the store, so the
    // memory keeps the file's values, and `writeFailed` says so.
    void holdWrites();
    void finishHeldWrites();

    // A cell named by table, column and row id, as the settings window's store operation
    // takes it: a cell of the table is written as its setting, any other straight to the store.
    bool writeCell(const QString &table, const QString &column, const QString &text, const QString &id);

signals:
    void changed(Setting setting);
    // Every setting was read anew: who follows settings takes them all.
    void loaded();
    // The message for the user: the setting by its caption, the file and what to do.
    void writeFailed(const QString &message);

private:
    // Stores one cell; `name` is what the user knows it by, for the message when it fails.
    bool storeText(const QString &name, const QString &table, const QString &column, const QString &id,
                   const QString &text);
    QString readFromStore(Setting setting);
    void runBusy(const std::function<void()> &work);

    SettingsStore store_;
    std::array<QString, kSettingCount> stored_;
    std::array<std::optional<QString>, kSettingCount> byAdmin_;
    bool loaded_ = false; // stored_ holds what the store holds
    bool holding_ = false;
    std::vector<Setting> heldWrites_; // written while holding, in their order
};

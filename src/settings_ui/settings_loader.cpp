// loadSettings: every stored setting into the controls and globals, in a fixed order. Setting
// a check box, track bar or chooser to a new value runs its handler, as a user's change would.
// The other windows take what concerns them from the settings as they are loaded.

#include "settings_ui/settings_window.h"

#include "model/program_context.h"
#include "server/ip_address.h"
#include "settings_ui/menu_access.h"
#include "timetable_ui/timetable_grid.h"
#include "widgets_ui/error_report.h"
#include "widgets_ui/picture_button.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>

void SettingsWindow::loadSettings()
{
    badNumbers_.clear();
    repairs_.clear();
    program_.settings.load();
    loadAnnouncements();
    loadServerAddress();
    loadTextColour();
    loadVisibility();
    loadVolumes();
    loadSoundChoices();
    loadSchemeOptions();
    loadGridSizes();
    for (const char *folder : {"local", "music", "server"})
        QDir().mkdir(program_.path(QString::fromLatin1(folder)));
    applyBellSource();
    renumberLessons();
    showSettingsSetByAdmin();
    emit settingsLoaded();
    if (!badNumbers_.isEmpty())
        ErrorReport::show(QStringLiteral("Неверные сохранённые настройки, взяты значения по умолчанию: ")
                          + badNumbers_.join(QStringLiteral(", ")));
    // Told once: the values taken are stored, so the next start neither repeats the message
    // nor falls back again.
    for (const Setting setting : repairs_)
        program_.settings.setNumber(setting, definitionOf(setting).designValue);
}

// A stored integer, or its design value when the cell is damaged; the setting is then named
// in one message at the end of the load.
int SettingsWindow::storedNumber(Setting setting)
{
    const StoredNumber number = program_.settings.number(setting);
    if (number.damaged) {
        badNumbers_ << QString::fromUtf8(definitionOf(setting).what);
        repairs_.push_back(setting);
    }
    return number.value;
}

void SettingsWindow::loadAnnouncements()
{
    soundGroup_->hide();
    const bool on = program_.settings.flag(Setting::announcementsOn);
    announcementsBox_->setChecked(on);
    if (on) {
        announcementKind_->show();
        soundGroup_->show();
    } else {
        announcementKind_->hide();
    }
    const bool voice = program_.settings.flag(Setting::voiceAnnouncements);
    (voice ? voiceButton_ : bellButton_)->setChecked(true);
}

void SettingsWindow::loadServerAddress()
{
    const QString address = program_.settings.text(Setting::serverAddress);
    serverAddressEdit_->setText(isIpv4Address(address) ? address : QString());

    const QString port = program_.settings.text(Setting::serverPort);
    bool ok = false;
    const int number = port.toInt(&ok);
    serverPortEdit_->setText(ok && number != -1 ? port : QString());
    program_.source.setServer(serverAddressEdit_->text(), serverPortEdit_->text());
}

void SettingsWindow::loadTextColour()
{
    const bool white = program_.settings.flag(Setting::whiteText);
    (white ? whiteTextButton_ : blackTextButton_)->setChecked(true);
}

void SettingsWindow::loadVisibility()
{
    const Settings &settings = program_.settings;
    sidePanelBox_->setChecked(settings.flag(Setting::sidePanelShown));
    clockShownBox_->setChecked(settings.flag(Setting::clockShown));
    // Both hidden on a desktop without a tray (stored so before this program refused it): the
    // widget comes back, or the menu could never be reached again.
    if (hidesLastWayToMenu(program_.trayAvailable(), clockShownBox_->isChecked(), sidePanelBox_->isChecked()))
        clockShownBox_->setChecked(true);
    musicBox_->setChecked(settings.flag(Setting::musicInBreaks));
}

void SettingsWindow::loadVolumes()
{
    announcementVolume_->setValue(storedNumber(Setting::announcementVolume));
    musicVolume_->setValue(storedNumber(Setting::musicVolume));
    columnWidth_->setValue(columnWidthOnStep(storedNumber(Setting::columnWidth)));
    const bool zero = program_.settings.flag(Setting::lessonZero);
    lessonZeroBox_->setChecked(zero);
    program_.bellClock->setLessonZero(zero);
}

void SettingsWindow::loadSoundChoices()
{
    for (int which = 1; which <= 3; ++which) {
        const SoundBox box = soundBox(which);
        if (program_.settings.flag(box.randomSetting)) {
            box.random->setChecked(true);
            box.chooser->setEnabled(false);
            box.preview->setEnabled(false);
            continue;
        }
        const int index = storedNumber(box.indexSetting);
        if (index >= 0 && index < box.chooser->count())
            box.chooser->setCurrentIndex(index);
        box.chosen->setChecked(true);
        enableChooser(box);
    }
}

void SettingsWindow::loadSchemeOptions()
{
    const Settings &settings = program_.settings;
    // At load the entry is only brought in line: made and copied when on, and when off only
    // the autostart copy goes (the program-folder entry stays).
    const QSignalBlocker quiet(autostartBox_);
    autostartBox_->setChecked(settings.flag(Setting::autostart));
    if (autostartBox_->isChecked())
        makeAutostartEntries();
    else
        autostartEntry().removeAutostart();
    inTurnBox_->setChecked(settings.flag(Setting::schemesInTurn));
    endAsBreakBox_->setChecked(settings.flag(Setting::endAsBreak));
    program_.source.setLocal(settings.flag(Setting::localSource));
    showSourceOnSwitch();
    storeAndApplyBellSource();
}

void SettingsWindow::loadGridSizes()
{
    Settings &settings = program_.settings;
    const QString format = program_.config.dateFormat;
    const QDate today = program_.clock->now().date();
    const QString last = settings.text(Setting::gridResetDate);
    if (last.isEmpty()) {
        settings.setText(Setting::gridResetDate, today.toString(format));
    } else {
        const QDate lastReset = QDate::fromString(last, format);
        if (!lastReset.isValid())
            badNumbers_ << QString::fromUtf8(definitionOf(Setting::gridResetDate).what);
        if (!lastReset.isValid() || lastReset.daysTo(today) > 60) {
            settings.setNumber(Setting::gridClasses, definitionOf(Setting::gridClasses).designValue);
            settings.setNumber(Setting::gridLessons, definitionOf(Setting::gridLessons).designValue);
            settings.setText(Setting::gridResetDate, today.toString(format));
        }
    }
    // The timetable builds its grid this large at every start; an empty size is its design
    // value, stored, and a damaged one is named and repaired.
    for (const Setting size : {Setting::gridClasses, Setting::gridLessons}) {
        if (settings.text(size).isEmpty())
            settings.setNumber(size, definitionOf(size).designValue);
        storedNumber(size);
    }
}

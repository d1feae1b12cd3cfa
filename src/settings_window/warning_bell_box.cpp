/*
 * Edits the warning bell's three settings: on or off, minutes before the lesson, and sound file.
 * Data runs both ways between the controls and the shared program configuration: showStored fills
 * the controls from it, and a change to one of them runs store, which writes all three values
 * back.
 */
#include "settings_window/warning_bell_box.h"

#include "clock/warning_bell.h"
#include "platform/error_report.h"
#include "model/program_context.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

WarningBellBox::WarningBellBox(ProgramContext &program, QWidget *parent)
    : QGroupBox(QStringLiteral("Предупреждающий звонок"), parent), program_(program)
{
    setObjectName(QStringLiteral("WarningBellBox"));
    warningOn = new QCheckBox(QStringLiteral("за"), this);
    warningMinutes = new QSpinBox(this);
    warningMinutes->setRange(WarningBell::kMinMinutes, WarningBell::kMaxMinutes);
    warningMinutes->setSuffix(QStringLiteral(" мин. до урока"));
    warningSound = new QComboBox(this);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->addWidget(warningOn, 0, 0);
    grid->addWidget(warningMinutes, 0, 1);
    grid->addWidget(warningSound, 1, 0, 1, 2);
    // Filled before the signals are connected, and after the range is set, since the spin box
    // clamps the value it is given.
    showStored();
    connect(warningOn, &QCheckBox::toggled, this, &WarningBellBox::store);
    connect(warningMinutes, &QSpinBox::valueChanged, this, &WarningBellBox::store);
    connect(warningSound, &QComboBox::currentIndexChanged, this, &WarningBellBox::store);
}

void WarningBellBox::showStored()
{
    const ProgramConfig &config = program_.config;
    // On a later call the signals are connected: without the blockers, clearing the chooser would
    // run store halfway through and overwrite the configured file name.
    const QSignalBlocker blockOn(warningOn), blockMinutes(warningMinutes), blockSound(warningSound);
    warningOn->setChecked(config.warningOn);
    warningMinutes->setValue(config.warningMinutes);
    warningSound->clear();
    warningSound->addItems(QDir(program_.path(QStringLiteral("sound/3"))).entryList(QDir::Files, QDir::Name));
    // A stored file that is gone selects nothing (the warning is silent) rather than another.
    warningSound->setCurrentIndex(config.warningFile.isEmpty() ? 0 : warningSound->findText(config.warningFile));
}

// The configuration in memory changes first, so the new values stay in effect for this run even
// when writing them fails and the error is shown.
void WarningBellBox::store()
{
    ProgramConfig &config = program_.config;
    config.warningOn = warningOn->isChecked();
    config.warningMinutes = warningMinutes->value();
    config.warningFile = warningSound->currentText();
    QString error;
    if (!config.storeWarning(program_.state.programFolder, &error))
        ErrorReport::show(error);
}

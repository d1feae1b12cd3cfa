/*
 * Edits the warning bell's three settings in the program's config. The constructor builds the
 * controls, fills them through showStored and only then connects them to store. A change in one
 * control makes store copy all three into the config and have it written out, so the controls must
 * be completely filled before store may run.
 */
#include "settings_ui/warning_bell_box.h"

#include "clock/warning_bell.h"
#include "model/program_context.h"
#include "widgets_ui/error_report.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

WarningBellBox::WarningBellBox(ProgramContext &program, QWidget *parent)
    : QGroupBox(QStringLiteral("Предупреждающий звонок"), parent), program_(program)
{
    setObjectName(QStringLiteral("warningBell"));
    warningOn_ = new QCheckBox(QStringLiteral("за"), this);
    warningOn_->setObjectName(QStringLiteral("warningOn"));
    warningMinutes_ = new QSpinBox(this);
    warningMinutes_->setObjectName(QStringLiteral("warningMinutes"));
    // The range also limits what showStored can display: a stored number outside it appears as the
    // nearest bound, while the config keeps its own number until the next store.
    warningMinutes_->setRange(WarningBell::kMinMinutes, WarningBell::kMaxMinutes);
    warningMinutes_->setSuffix(QStringLiteral(" мин. до урока"));
    warningSound_ = new QComboBox(this);
    warningSound_->setObjectName(QStringLiteral("warningSound"));
    warningSound_->setAccessibleName(QStringLiteral("Звук предупреждающего звонка"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->addWidget(warningOn_, 0, 0);
    grid->addWidget(warningMinutes_, 0, 1);
    grid->addWidget(warningSound_, 1, 0, 1, 2);
    showStored();
    connect(warningOn_, &QCheckBox::toggled, this, &WarningBellBox::store);
    connect(warningMinutes_, &QSpinBox::valueChanged, this, &WarningBellBox::store);
    connect(warningSound_, &QComboBox::currentIndexChanged, this, &WarningBellBox::store);
}

void WarningBellBox::showStored()
{
    const ProgramConfig &config = program_.config;
    // All three stay blocked until the end, because store reads every control and would save a
    // half-filled group.
    const QSignalBlocker blockOn(warningOn_), blockMinutes(warningMinutes_), blockSound(warningSound_);
    warningOn_->setChecked(config.warningOn);
    warningMinutes_->setValue(config.warningMinutes);
    warningSound_->clear();
    // Sorted by name, so index 0 below, used when no file is stored, is the first name in that
    // order.
    warningSound_->addItems(QDir(program_.path(QStringLiteral("sound/3"))).entryList(QDir::Files, QDir::Name));
    // A stored file that is gone selects nothing (the warning is silent) rather than another.
    warningSound_->setCurrentIndex(config.warningFile.isEmpty() ? 0 : warningSound_->findText(config.warningFile));
}

void WarningBellBox::store()
{
    ProgramConfig &config = program_.config;
    config.warningOn = warningOn_->isChecked();
    config.warningMinutes = warningMinutes_->value();
    config.warningFile = warningSound_->currentText();
    QString error;
    // The config was changed before the write, so after a failure the new values still hold in
    // memory.
    if (!config.storeWarning(program_.programFolder, &error))
        ErrorReport::show(error);
}

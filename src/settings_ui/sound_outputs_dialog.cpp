/*
 * Lets the user pick a sound output for each of three kinds of sound and keeps the picks in the
 * program's config. The constructor builds the choosers before any outputs are known, and
 * showOutputs refills them from the list it is given. A change in a control runs store, which
 * copies all the controls into the config and has it written out. The choosers, their captions and
 * the fields from choicesOf share one index, so their orders must match.
 */
#include "settings_ui/sound_outputs_dialog.h"

#include "model/program_context.h"
#include "widgets_ui/error_report.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSignalBlocker>

namespace {

// The stored choices of the config, in the order of the choosers.
std::array<QString *, 3> choicesOf(ProgramConfig &config)
{
    // Pointers rather than copies, so that store can write the config's own fields through them.
    return {&config.bellOutput, &config.warningOutput, &config.musicOutput};
}

} // namespace

SoundOutputsDialog::SoundOutputsDialog(ProgramContext &program, QWidget *parent)
    : QDialog(parent), program_(program)
{
    setObjectName(QStringLiteral("soundOutputsDialog"));
    setWindowTitle(QStringLiteral("Устройства вывода звука"));
    auto *form = new QFormLayout(this);
    const char *captions[] = {"Оповещения и звонки", "Предупреждающий звонок", "Музыка на переменах"};
    const char *names[] = {"bellOutput", "warningOutput", "musicOutput"};
    for (size_t i = 0; i < choosers_.size(); ++i) {
        choosers_[i] = new QComboBox(this);
        choosers_[i]->setObjectName(QString::fromLatin1(names[i]));
        choosers_[i]->setAccessibleName(QString::fromUtf8(captions[i]));
        form->addRow(QString::fromUtf8(captions[i]) + QLatin1Char(':'), choosers_[i]);
        connect(choosers_[i], &QComboBox::currentIndexChanged, this, &SoundOutputsDialog::store);
    }
    raiseBox_ = new QCheckBox(QStringLiteral("Включать звук для звонков"), this);
    raiseBox_->setObjectName(QStringLiteral("raiseOutputBox"));
    raiseBox_->setChecked(program_.config.raiseOutputForBells);
    raiseBox_->setToolTip(QStringLiteral("Выключенный или очень тихий звук включается на время звонка "
                                         "с громкостью оповещения и возвращается потом как был"));
    form->addRow(raiseBox_);
    // Connected after setChecked, so that showing the stored state does not run store.
    connect(raiseBox_, &QCheckBox::toggled, this, &SoundOutputsDialog::store);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showOutputs({});
}

void SoundOutputsDialog::showOutputs(const QList<SoundOutput> &outputs)
{
    const std::array<QString *, 3> stored = choicesOf(program_.config);
    for (size_t i = 0; i < choosers_.size(); ++i) {
        QComboBox *chooser = choosers_[i];
        // On a refill, clear() would otherwise run store, and the emptied chooser's blank data
        // would replace the stored name before it is read below.
        const QSignalBlocker blocker(chooser);
        chooser->clear();
        chooser->addItem(QStringLiteral("Системное по умолчанию"), QString());
        for (const SoundOutput &output : outputs)
            chooser->addItem(output.description, output.name);
        const QString &chosen = *stored[i];
        // With "usb" stored and only "hdmi" given, the list becomes default, "hdmi", "usb" marked
        // as not connected, and findData below selects index 2.
        if (!chosen.isEmpty() && chooser->findData(chosen) < 0)
            chooser->addItem(chosen + QStringLiteral(" (не подключено)"), chosen);
        chooser->setCurrentIndex(chooser->findData(chosen));
    }
}

void SoundOutputsDialog::store()
{
    ProgramConfig &config = program_.config;
    const std::array<QString *, 3> stored = choicesOf(config);
    for (size_t i = 0; i < choosers_.size(); ++i)
        *stored[i] = choosers_[i]->currentData().toString();
    config.raiseOutputForBells = raiseBox_->isChecked();
    QString error;
    // The config in memory already has the new choices, so a failed write only brings up the
    // message.
    if (!config.storeOutputs(program_.programFolder, &error))
        ErrorReport::show(error);
}

#pragma once

#include "sound/sound_outputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>

#include <array>

class ProgramContext;

// The window of the sound's outputs: where the announcements and bells, the warning bell and
// the break music go, each chosen among the sound server's outputs by description with
// "Системное по умолчанию" first, and "Включать звук для звонков". A choice takes effect with
// the next sound and is stored in "urokomer.ini" by the output's stable name; a stored output
// that is not there now stays chosen, marked as not connected.
class SoundOutputsDialog final : public QDialog {
    Q_OBJECT
public:
    SoundOutputsDialog(ProgramContext &program, QWidget *parent);

    // Fills the choosers with `outputs`, the stored choices selected.
    void showOutputs(const QList<SoundOutput> &outputs);

private:
    void store();

    std::array<QComboBox *, 3> choosers_{}; // bells, warning bell, music
    QCheckBox *raiseBox_ = nullptr;
    ProgramContext &program_;
};

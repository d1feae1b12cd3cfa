#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>

class ProgramContext;

// The warning bell's group of the settings window: on or off, how many minutes before each
// lesson start, and its sound from "sound/3". Each change takes effect at once and is stored
// in "urokomer.ini".
class WarningBellBox final : public QGroupBox {
    Q_OBJECT
public:
    WarningBellBox(ProgramContext &program, QWidget *parent);

private:
    void showStored();
    void store();

    QCheckBox *warningOn_ = nullptr;      // "за"
    QSpinBox *warningMinutes_ = nullptr;  // 1..5 minutes before the lesson
    QComboBox *warningSound_ = nullptr;   // a file of "sound/3"
    ProgramContext &program_;
};

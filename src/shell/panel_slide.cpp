#include "shell/panel_slide.h"

bool PanelSlide::step()
{
    return direction == 1 ? stepOut() : stepBack();
}

bool PanelSlide::stepOut()
{
    if (stage == moving) {
        if (x1 <= kOut) {
            x1 += kStep;
            width += kStep;
        }
        if (x1 > kOut - 17 && x2 < kOut)
            x2 += kStep;
        if (x2 > kOut - 17 && x3 < kOut)
            x3 += kStep;
        if (x1 > kOut && x2 > kOut && x3 > kOut)
            stage = lastStage;
    }
    if (stage == lastStage) {
        if (x1 > kOut + kStep) {
            width -= kStep;
            x1 -= kStep;
            x2 -= kStep;
            x3 -= kStep;
        }
        if (x1 <= kOut + kStep) {
            width = kPicture + kOut;
            x1 = x2 = x3 = kOut;
            stage = fullyOut;
            return true;
        }
    }
    return false;
}

bool PanelSlide::stepBack()
{
    if (stage == moving) {
        if (x1 > 0)
            x1 -= kStep;
        if (x1 < kOut - 80 && x2 > 0)
            x2 -= kStep;
        if (x2 < kOut - 80 && x3 > 0) {
            x3 -= kStep;
            width -= kStep;
        }
        if (x1 <= 0 && x2 <= 0 && x3 <= 0)
            stage = lastStage;
    }
    if (stage == lastStage && x1 <= 0) {
        x1 = x2 = x3 = 0;
        width = kPicture;
        stage = atRest;
        return true;
    }
    return false;
}

/*
 * Moves three pictures in a staggered slide, one step per call, with the direction choosing the
 * way. Steps of 20 do not divide the distance of 97, so both ways overshoot and then snap to exact
 * end positions.
 */
#include "shell/panel_slide.h"

bool PanelSlide::step()
{
    return direction == 1 ? stepOut() : stepBack();
}

bool PanelSlide::stepOut()
{
    if (stage == moving) {
        if (topX <= kOut) {
            topX += kStep;
            width += kStep;
        }
        if (topX > kOut - 17 && middleX < kOut)
            middleX += kStep;
        if (middleX > kOut - 17 && bottomX < kOut)
            bottomX += kStep;
        if (topX > kOut && middleX > kOut && bottomX > kOut)
            stage = lastStage;
    }
    if (stage == lastStage) {
        if (topX > kOut + kStep) {
            width -= kStep;
            topX -= kStep;
            middleX -= kStep;
            bottomX -= kStep;
        }
        if (topX <= kOut + kStep) {
            // The last event leaves the pictures at 100 and the width at 205; they are set to 97
            // and 202 here.
            width = kPictureWidth + kOut;
            topX = middleX = bottomX = kOut;
            stage = fullyOut;
            return true;
        }
    }
    return false;
}

bool PanelSlide::stepBack()
{
    if (stage == moving) {
        if (topX > 0)
            topX -= kStep;
        if (topX < kOut - 80 && middleX > 0)
            middleX -= kStep;
        if (middleX < kOut - 80 && bottomX > 0) {
            bottomX -= kStep;
            // The window narrows only along with the bottom picture, the last to leave: five steps
            // take 202 to 102, then the end sets 105.
            width -= kStep;
        }
        if (topX <= 0 && middleX <= 0 && bottomX <= 0)
            stage = lastStage;
    }
    if (stage == lastStage && topX <= 0) {
        topX = middleX = bottomX = 0;
        width = kPictureWidth;
        stage = atRest;
        return true;
    }
    return false;
}

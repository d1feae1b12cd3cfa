#pragma once

class QAbstractButton;

// Makes Enter (and Return) on a focused button click it, as Space does. Outside a dialog Qt
// leaves Enter to the window, and this program's questions and messages are plain windows.
void clickOnEnter(QAbstractButton *button);

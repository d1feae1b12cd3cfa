#pragma once

#include <QByteArray>

// The short bell the helper plays when no file of the program folder will: two strikes of a
// bell, made in memory as 16-bit stereo samples at `rate` (native byte order), so that it needs no file at all.
QByteArray builtInBellSamples(int rate);

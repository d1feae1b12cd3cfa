#pragma once

#include <QString>

// Opens a file in the program the desktop uses for its type (for a log, the text viewer).
// False when the file is not there or the desktop could not be asked.
bool openInDesktopViewer(const QString &file);

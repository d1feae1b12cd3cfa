#pragma once

#include <QString>

#include <functional>

class QObject;

// Told why a file could not be shown in the desktop's viewer.
using ViewerFailure = std::function<void(const QString &why)>;

// Opens a file in the program the desktop uses for its type (for a log, the text viewer).
// When that cannot be done, `failed` is told why: at once (no file, nothing on this computer
// that opens files), or when the desktop's opener ends without having found a viewer. Nothing
// is told once `context` is gone.
void openInDesktopViewer(const QString &file, QObject *context, const ViewerFailure &failed);

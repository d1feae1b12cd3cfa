#pragma once

#include <QString>

// The folder whose entries the desktop starts at log-on: the XDG autostart folder
// ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart) on Linux, the user's Startup
// folder on Windows. Empty when it cannot be found.
QString autostartFolder();

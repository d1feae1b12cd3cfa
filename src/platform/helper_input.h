#pragma once

#include <QByteArray>

#include <optional>

// The standard input of a helper program (the sound and page helpers), read from its event loop
// without ever holding it up.

// Called once at start, before the input is watched.
void makeStandardInputNonBlocking();

// What has come on standard input since the last call, to the end of what the pipe holds (maybe
// nothing); none once the input is closed: the program that started the helper has gone.
std::optional<QByteArray> readStandardInput();

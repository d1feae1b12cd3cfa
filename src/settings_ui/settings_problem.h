#pragma once

class ProgramContext;

// Opens the program's settings database at start (the program may have begun opening it
// already, ahead of the windows). One that cannot be read leaves the run on the template's
// settings: the user is told once and offered a fresh start from the template.
void openSettingsDatabase(ProgramContext &program);

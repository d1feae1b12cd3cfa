#pragma once

class ProgramContext;
class ServerConnection;

// The sound files the clock chooses from: the voices of the three announcements and the music
// for breaks, listed once at start.
void listSoundFiles(ProgramContext &program);

// The stored settings taken in at start, before any window that shows them is made: read once,
// applied to the clock, the server link and the autostart entry, the bell source entered. A
// damaged number is named in one message and given its design value in the store, so the next
// start neither repeats the message nor falls back again; a cell is written only where its
// value changes.
void takeStoredSettings(ProgramContext &program, ServerConnection &serverConnection);

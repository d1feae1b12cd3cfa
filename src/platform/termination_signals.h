#pragma once

// Makes SIGTERM, SIGINT and SIGHUP (a log-out or shutdown, Ctrl+C in a terminal) end the event
// loop the way the exit item does, so the program's end is recorded. Call once, after the
// application object exists. Does nothing where the platform has no such signals.
void quitOnTerminationSignals();

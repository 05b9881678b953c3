#pragma once

#include <functional>

namespace qm {

// The ends of a session that no user answers. SIGTERM, SIGINT and SIGHUP (a
// logout, a system shut-down, a closed terminal) end the run the way closing
// the window does, and nothing waits for an answer then. The X server going
// away (Qt then ends the process at once) still lets the program save first.
namespace quitsignals {

// Installs the handlers; the program calls it first thing, so that a signal at
// any moment ends it with status 0. The handler only notes the signal and
// writes a byte into a pipe; the event loop reads it.
bool install();

// A signal has come (from the first one on, whether or not watched yet).
bool received();

// From now on the first signal, from the event loop: ends every event loop
// (a modal window's too; a loop started later returns at once), sends message
// boxes to standard error, makes sure the process ends with status 0 within
// a few seconds whatever still runs, then runs onSignal once. Later signals
// do nothing.
void watch(std::function<void()> onSignal);

// A signal's end has begun: the program must not start its event loop.
bool ended();

// While armed, a broken connection to the X server (after which Qt exits the
// process) runs save first, before Qt's exit begins, with message boxes sent
// to standard error; the process then ends with status 0. Arm once the
// program's windows exist and disarm before they go.
void armDisplayLoss(std::function<void()> save);
void disarmDisplayLoss();

} // namespace quitsignals

} // namespace qm

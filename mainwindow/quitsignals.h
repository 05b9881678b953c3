#pragma once

#include <functional>

namespace qm {

// SIGTERM, SIGINT and SIGHUP (a logout, a system shut-down, a closed terminal)
// end the run the way closing the window does. The handler only writes a byte
// into a pipe; the event loop reads it.
namespace quitsignals {

// Installs the handlers. Signals that come before watch() wait in the pipe.
bool install();

// From now on the first signal runs onSignal once, from the event loop; later
// signals do nothing.
void watch(std::function<void()> onSignal);

} // namespace quitsignals

} // namespace qm

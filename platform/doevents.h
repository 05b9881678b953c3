#pragma once

namespace qm {

// Lets pending window messages run: timers, browser events queued for the
// program, clicks. The only place where a waiting handler may be re-entered.
void DoEvents();

// True while some handler is waiting inside a browser call; events that the
// browser layer raises meanwhile are queued until the next DoEvents().
bool InsideBrowserCall();

} // namespace qm

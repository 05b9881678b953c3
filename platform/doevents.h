#pragma once

#include <functional>

class QObject;

namespace qm {

// Lets pending window messages run: timers, browser events queued for the
// program, clicks. The only place where a waiting handler may be re-entered.
// Does nothing inside a BeforeNavigate2 handler.
void DoEvents();

// True while some handler is waiting inside a browser call; events that the
// browser layer raises meanwhile are queued until the next DoEvents().
bool InsideBrowserCall();

// Runs fn from the event loop once no browser call is waiting (at the next
// DoEvents() or when the running handler returns), in the order posted.
// Dropped when context is destroyed first. Exceptions thrown by fn are caught
// and logged. Used by the browser layer and qm::Timer.
void PostToProgram(QObject *context, std::function<void()> fn);

// Marks a browser call in progress for its lifetime (nests); for the browser layer.
class BrowserCallScope
{
public:
    BrowserCallScope();
    ~BrowserCallScope();
    BrowserCallScope(const BrowserCallScope &) = delete;
    BrowserCallScope &operator=(const BrowserCallScope &) = delete;
};

} // namespace qm

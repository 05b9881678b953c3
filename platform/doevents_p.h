#pragma once

// Inside of the do-events machinery, shared by the browser layer and qm::Timer.

namespace qm::detail {

// True while an engine callback runs (navigation requests, console messages,
// the page's own signals, its script dialogs): a document call there would
// never be answered, and no program handler may run.
bool insideEngineCallback();

// Program events (browser events, timer ticks) wait while this is true.
bool programEventsHeld();

class EngineCallbackScope
{
public:
    EngineCallbackScope();
    ~EngineCallbackScope();
    EngineCallbackScope(const EngineCallbackScope &) = delete;
    EngineCallbackScope &operator=(const EngineCallbackScope &) = delete;
};

} // namespace qm::detail

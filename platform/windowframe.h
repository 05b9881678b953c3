#pragma once

// A top-level window's frame: under X11 its size is known only once the
// window manager has framed the shown window.

#include <functional>

class QWidget;

namespace qm {

// Runs fn from the event loop once the shown window is on screen (framed, when
// a window manager runs), or after timeoutMs at the latest. Nothing runs when
// the window goes first.
void WhenOnScreen(QWidget *window, std::function<void()> fn, int timeoutMs = 1000);
// The same, waiting in the event loop until then.
void WaitUntilOnScreen(QWidget *window, int timeoutMs = 1000);

} // namespace qm

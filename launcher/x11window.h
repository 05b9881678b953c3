#pragma once

namespace qm::launcher {

// The title and the X11 window role of the main program's main window. Its
// message boxes carry the same title but no role.
inline constexpr char kMainWindowTitle[] = "Quillmate";
inline constexpr char kMainWindowRole[] = "quillmate-main";

enum class RaiseHow { Maximized, Restored };
enum class RaiseResult { NoDisplay, NotFound, Raised };

// Finds, on the X display, a shown or minimised top-level window titled
// exactly kMainWindowTitle, or any such window of process pid (when pid is
// not 0): the process's own first, then the title, then the one with role
// kMainWindowRole, then the largest. Makes it the active window, maximised
// (Maximized, and only the main window itself) or as it was, restored when
// minimised (Restored).
RaiseResult RaiseMainWindow(long pid, RaiseHow how);

inline bool ShowMainWindowMaximized(long pid = 0)
{
    return RaiseMainWindow(pid, RaiseHow::Maximized) == RaiseResult::Raised;
}

} // namespace qm::launcher

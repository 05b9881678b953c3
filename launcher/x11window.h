#pragma once

namespace qm::launcher {

// The title and the X11 window role of the main program's main window. Its
// message boxes carry the same title but no role.
inline constexpr char kMainWindowTitle[] = "Quillmate";
inline constexpr char kMainWindowRole[] = "quillmate-main";

// Finds a top-level window titled exactly kMainWindowTitle on the X display,
// preferring the one with role kMainWindowRole, then the largest; shows it
// maximised and makes it the active window. False when there is no display or
// no such window.
bool ShowMainWindowMaximized();

} // namespace qm::launcher

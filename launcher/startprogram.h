#pragma once

#include <string>

namespace qm::launcher {

// Set in the started program's environment: show the main window maximised.
inline constexpr char kStartMaximizedVariable[] = "QM_START_MAXIMIZED";

// Starts program (a bare name is searched in PATH) with the one argument arg,
// by argv and never through a shell, in its own session with stdin, stdout and
// stderr on /dev/null, and kStartMaximizedVariable=1 and extraEnv (a
// "NAME=value" entry, when not empty) in its environment. Returns at once;
// false when it could not be started.
bool StartDetachedMaximized(const std::string &program, const std::string &arg,
                            const std::string &extraEnv = {});

} // namespace qm::launcher

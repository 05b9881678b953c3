#pragma once

#include "platform/inifile/instancelock.h"

#include <string>

namespace qm::launcher {

// Set in the started program's environment: show the main window maximised.
inline constexpr char kStartMaximizedVariable[] = "QM_START_MAXIMIZED";

// Starts program (a bare name is searched in PATH) with the one argument arg,
// by argv and never through a shell, in its own session with stdin, stdout and
// stderr on /dev/null, and kStartMaximizedVariable=1 and extraEnv (a
// "NAME=value" entry, when not empty) in its environment. Returns at once
// with the started process's id, 0 when it could not be started (missing,
// not executable, the spawn failed), the errno value then in *error.
long StartDetachedMaximized(const std::string &program, const std::string &arg,
                            const std::string &extraEnv = {}, int *error = nullptr);

// The same with the lock passed on to the program, which the lock file then
// names as its holder.
long StartDetachedMaximized(const std::string &program, const std::string &arg,
                            const inifile::InstanceLock &lock, int *error = nullptr);

} // namespace qm::launcher

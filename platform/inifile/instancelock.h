#pragma once

// One main program per settings file. The main program holds an advisory lock
// (flock) on a file beside the settings file for its whole life; a launcher
// that finds it taken knows that a main program runs or is starting and only
// hands its link over. A launcher that starts the main program takes the lock
// first and passes it on to the program, so there is no moment in which a
// starting program is not seen. The lock ends with the process that holds it:
// a file left behind by a crashed program blocks nothing.

#include <string>

namespace qm::inifile {

// Names, in the started program's environment, the descriptor of the lock
// that the launcher passes on.
inline constexpr char kInstanceLockFdVariable[] = "QM_INSTANCE_LOCK_FD";

// The lock file beside the settings file at settingsPath.
std::string InstanceLockPath(const std::string &settingsPath);

class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(InstanceLock &&other) noexcept;
    InstanceLock &operator=(InstanceLock &&other) noexcept;
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock without waiting.
    static InstanceLock tryTake(const std::string &settingsPath);

    // The main program's lock: the one the launcher passed on through
    // kInstanceLockFdVariable when that names an open descriptor of this very
    // lock file, else tryTake(). The variable is removed either way, and the
    // descriptor is not passed on to programs started later.
    static InstanceLock takeForMainProgram(const std::string &settingsPath);

    // This process holds the lock.
    bool held() const { return m_fd >= 0; }
    // Another process holds it: a main program runs or is starting.
    bool heldElsewhere() const { return m_heldElsewhere; }
    // The held lock's descriptor, -1 when not held.
    int fd() const { return m_fd; }

    // Leaves the held descriptor open across exec and returns the environment
    // entry ("QM_INSTANCE_LOCK_FD=n") that names it; empty when not held.
    std::string passOnToChild() const;

private:
    int m_fd = -1;
    bool m_heldElsewhere = false;
};

} // namespace qm::inifile

#pragma once

// One main program per settings file. The main program holds an advisory lock
// (flock) on a file beside the settings file for its whole life; a launcher
// that finds it taken knows that a main program runs or is starting and only
// hands its link over. A launcher that starts the main program takes the lock
// first and passes it on to the program, so there is no moment in which a
// starting program is not seen. The lock ends with the process that holds it:
// a file left behind by a crashed program blocks nothing.
//
// When the settings folder cannot hold the lock file (read-only, or no folder
// at all), the lock lives in the runtime folder instead, named after the
// settings file's path, so that it can always be taken.
//
// The holder writes its process id and its state into the lock file: a
// program that is closing takes no more links, and a launcher waits for it to
// end before it starts the next one.

#include <string>

namespace qm::inifile {

// Names, in the started program's environment, the descriptor of the lock
// that the launcher passes on.
inline constexpr char kInstanceLockFdVariable[] = "QM_INSTANCE_LOCK_FD";

// How long a launcher or a second main program waits for a closing main
// program to end.
inline constexpr int kClosingWaitMs = 10000;

// The lock file beside the settings file at settingsPath.
std::string InstanceLockPath(const std::string &settingsPath);
// The lock file used when the settings folder cannot hold one: in
// $XDG_RUNTIME_DIR (else in a folder of this user's own in /tmp), named by a
// hash of the settings file's path. Empty when no such folder can be had.
std::string RuntimeInstanceLockPath(const std::string &settingsPath);

// What the lock's holder wrote into the lock file.
struct InstanceHolder
{
    long pid = 0;         // 0 when unknown
    bool closing = false; // its shut-down has begun
};

class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(InstanceLock &&other) noexcept;
    InstanceLock &operator=(InstanceLock &&other) noexcept;
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock without waiting; taken, it names this process as the
    // running holder.
    static InstanceLock tryTake(const std::string &settingsPath);

    // The main program's lock: the one the launcher passed on through
    // kInstanceLockFdVariable when that names an open descriptor of this very
    // lock file, else tryTake(). The variable is removed either way, and the
    // descriptor is not passed on to programs started later.
    static InstanceLock takeForMainProgram(const std::string &settingsPath);

    // While another process holds the lock and says it is closing, tries
    // again until waitMs have passed. Returns the last attempt: taken, held by
    // a holder that is not closing (another program started meanwhile), or
    // still held by the closing one.
    static InstanceLock takeAfterClosing(const std::string &settingsPath, int waitMs = kClosingWaitMs);

    // This process holds the lock.
    bool held() const { return m_fd >= 0; }
    // Another process holds it: a main program runs or is starting.
    bool heldElsewhere() const { return m_heldElsewhere; }
    // The held lock's descriptor, -1 when not held.
    int fd() const { return m_fd; }
    // The lock file tried last.
    const std::string &path() const { return m_path; }

    // Read from the lock file; for a lock held elsewhere. A holder that says
    // it is closing but no longer runs counts as not closing.
    InstanceHolder holder() const;

    // Names process pid as the holder (the program the lock is passed on to).
    void markRunning(long pid) const;
    // Says the holder's shut-down has begun.
    void markClosing() const;

    // Leaves the held descriptor open across exec and returns the environment
    // entry ("QM_INSTANCE_LOCK_FD=n") that names it; empty when not held.
    std::string passOnToChild() const;

private:
    void writeState(long pid, const char *state) const;

    int m_fd = -1;
    bool m_heldElsewhere = false;
    std::string m_path;
};

} // namespace qm::inifile

/*
 * Starts the main program detached, with an environment and argument list built by hand. The
 * string overload copies the current environment, drops any entries that share a name with the
 * maximised flag or with extraEnv, appends both, and spawns with the three standard streams on
 * /dev/null in a new session. The lock overload gets its extraEnv entry from the lock and, on
 * success, records the new process id in it.
 */
#include "launcher/startprogram.h"

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <vector>

extern char **environ;

namespace qm::launcher {

namespace {

bool HasName(const char *entry, const std::string &name)
{
    // Needs the '=' right after the name, so "QM_START_MAXIMIZED_OLD=1" does not match the name
    // "QM_START_MAXIMIZED".
    return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

} // namespace

long StartDetachedMaximized(const std::string &program, const std::string &arg, const std::string &extraEnv,
                            int *error)
{
    const std::string setting = std::string(kStartMaximizedVariable) + "=1";
    // The name is the text before the first '='; when there is none, find gives npos and the whole
    // string is taken. An empty extraEnv gives an empty name, so nothing is filtered or appended
    // for it.
    const std::string extraName = extraEnv.substr(0, extraEnv.find('='));
    std::vector<char *> env;
    for (char **e = environ; e && *e; ++e) {
        if (!HasName(*e, kStartMaximizedVariable) && (extraName.empty() || !HasName(*e, extraName)))
            env.push_back(*e);
    }
    // env points into setting and extraEnv, which both live until the spawn returns.
    env.push_back(const_cast<char *>(setting.c_str()));
    if (!extraName.empty())
        env.push_back(const_cast<char *>(extraEnv.c_str()));
    env.push_back(nullptr);

    char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>(arg.c_str()), nullptr};

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    // Runs after the open on descriptor 1, so stderr becomes a copy of that /dev/null write
    // descriptor.
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &files, &attr, argv, env.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    if (error)
        *error = rc;
    // rc is the error number that posix_spawnp returns, not errno; a failed start returns 0.
    return rc == 0 ? long(pid) : 0;
}

long StartDetachedMaximized(const std::string &program, const std::string &arg, const inifile::InstanceLock &lock,
                            int *error)
{
    const long pid = StartDetachedMaximized(program, arg, lock.passOnToChild(), error);
    if (pid > 0)
        lock.markRunning(pid);
    return pid;
}

} // namespace qm::launcher

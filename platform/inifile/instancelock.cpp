#include "platform/inifile/instancelock.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qm::inifile {

namespace {

bool sameFile(int fd, const std::string &path)
{
    if (path.empty())
        return false;
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}

// The descriptor the launcher passed on, or -1; *path becomes its lock file.
int passedDescriptor(const std::string &settingsPath, std::string *path)
{
    const char *value = std::getenv(kInstanceLockFdVariable);
    if (!value || !*value)
        return -1;
    char *end = nullptr;
    const long n = std::strtol(value, &end, 10);
    if (*end != '\0' || n < 3 || n > 65535)
        return -1;
    const int fd = static_cast<int>(n);
    if (fcntl(fd, F_GETFD) < 0)
        return -1;
    for (const std::string &candidate : {InstanceLockPath(settingsPath), RuntimeInstanceLockPath(settingsPath)}) {
        // Passed on with the lock taken: flock on it again succeeds at once.
        if (sameFile(fd, candidate) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            *path = candidate;
            return fd;
        }
    }
    return -1;
}

bool usableFolder(const std::string &dir)
{
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(dir.c_str(), W_OK | X_OK) == 0;
}

// $XDG_RUNTIME_DIR, else a folder that only this user can enter in the
// temporary folder; empty when neither can be had.
std::string runtimeFolder()
{
    const char *xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && usableFolder(xdg))
        return xdg;
    const char *tmp = std::getenv("TMPDIR");
    const std::string base = tmp && tmp[0] == '/' && usableFolder(tmp) ? std::string(tmp) : std::string("/tmp");
    const std::string dir = base + "/quillmate-" + std::to_string(geteuid());
    mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        return {};
    return dir;
}

std::string absolutePath(const std::string &path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

bool processRuns(long pid)
{
    return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

std::string InstanceLockPath(const std::string &settingsPath)
{
    const auto slash = settingsPath.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : settingsPath.substr(0, slash + 1);
    return dir + "quillmain.lock";
}

std::string RuntimeInstanceLockPath(const std::string &settingsPath)
{
    const std::string dir = runtimeFolder();
    if (dir.empty())
        return {};
    // FNV-1a over the settings file's path.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : absolutePath(settingsPath)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "/quillmain-%016llx.lock", static_cast<unsigned long long>(hash));
    return dir + name;
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

InstanceLock::InstanceLock(InstanceLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_heldElsewhere(other.m_heldElsewhere), m_path(std::move(other.m_path))
{
}

InstanceLock &InstanceLock::operator=(InstanceLock &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_heldElsewhere = other.m_heldElsewhere;
        m_path = std::move(other.m_path);
    }
    return *this;
}

InstanceLock InstanceLock::tryTake(const std::string &settingsPath)
{
    InstanceLock lock;
    const std::string beside = InstanceLockPath(settingsPath);
    // On a first run the settings folder may not exist yet.
    const auto slash = beside.rfind('/');
    if (slash != std::string::npos && slash > 0)
        mkdir(beside.substr(0, slash).c_str(), 0700);
    int fd = open(beside.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    std::string path = beside;
    if (fd < 0) {
        path = RuntimeInstanceLockPath(settingsPath);
        if (path.empty())
            return lock;
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return lock;
    }
    lock.m_path = path;
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        lock.m_fd = fd;
        lock.markRunning(getpid());
    } else {
        lock.m_heldElsewhere = errno == EWOULDBLOCK;
        close(fd);
    }
    return lock;
}

InstanceLock InstanceLock::takeForMainProgram(const std::string &settingsPath)
{
    std::string path;
    const int passed = passedDescriptor(settingsPath, &path);
    unsetenv(kInstanceLockFdVariable);
    if (passed < 0)
        return tryTake(settingsPath);
    fcntl(passed, F_SETFD, FD_CLOEXEC);
    InstanceLock lock;
    lock.m_fd = passed;
    lock.m_path = path;
    lock.markRunning(getpid());
    return lock;
}

InstanceLock InstanceLock::takeAfterClosing(const std::string &settingsPath, int waitMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        InstanceLock lock = tryTake(settingsPath);
        if (!lock.heldElsewhere() || !lock.holder().closing)
            return lock;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(waitMs))
            return lock;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

InstanceHolder InstanceLock::holder() const
{
    InstanceHolder h;
    if (m_path.empty())
        return h;
    const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return h;
    char text[64] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    close(fd);
    if (n <= 0)
        return h;
    char *end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || pid <= 0)
        return h;
    h.pid = pid;
    h.closing = std::string(end).rfind(" closing", 0) == 0 && processRuns(pid);
    return h;
}

void InstanceLock::writeState(long pid, const char *state) const
{
    if (m_fd < 0)
        return;
    const std::string text = std::to_string(pid) + " " + state + "\n";
    // Written over the old text before the rest is cut off, so that a reader
    // never finds the file empty.
    if (pwrite(m_fd, text.data(), text.size(), 0) == ssize_t(text.size()))
        (void)!ftruncate(m_fd, off_t(text.size()));
}

void InstanceLock::markRunning(long pid) const
{
    writeState(pid, "running");
}

void InstanceLock::markClosing() const
{
    writeState(getpid(), "closing");
}

std::string InstanceLock::passOnToChild() const
{
    if (m_fd < 0 || fcntl(m_fd, F_SETFD, 0) != 0)
        return {};
    return std::string(kInstanceLockFdVariable) + "=" + std::to_string(m_fd);
}

} // namespace qm::inifile

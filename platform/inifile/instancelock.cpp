#include "platform/inifile/instancelock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qm::inifile {

namespace {

bool sameFile(int fd, const std::string &path)
{
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}

// The descriptor the launcher passed on, or -1.
int passedDescriptor(const std::string &lockPath)
{
    const char *value = std::getenv(kInstanceLockFdVariable);
    if (!value || !*value)
        return -1;
    char *end = nullptr;
    const long n = std::strtol(value, &end, 10);
    if (*end != '\0' || n < 3 || n > 65535)
        return -1;
    const int fd = static_cast<int>(n);
    if (fcntl(fd, F_GETFD) < 0 || !sameFile(fd, lockPath))
        return -1;
    // Passed on with the lock taken: flock on it again succeeds at once.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return -1;
    return fd;
}

} // namespace

std::string InstanceLockPath(const std::string &settingsPath)
{
    const auto slash = settingsPath.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : settingsPath.substr(0, slash + 1);
    return dir + "quillmain.lock";
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

InstanceLock::InstanceLock(InstanceLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_heldElsewhere(other.m_heldElsewhere)
{
}

InstanceLock &InstanceLock::operator=(InstanceLock &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_heldElsewhere = other.m_heldElsewhere;
    }
    return *this;
}

InstanceLock InstanceLock::tryTake(const std::string &settingsPath)
{
    InstanceLock lock;
    const std::string path = InstanceLockPath(settingsPath);
    // On a first run the settings folder may not exist yet.
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        mkdir(path.substr(0, slash).c_str(), 0700);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return lock;
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        lock.m_fd = fd;
    } else {
        lock.m_heldElsewhere = errno == EWOULDBLOCK;
        close(fd);
    }
    return lock;
}

InstanceLock InstanceLock::takeForMainProgram(const std::string &settingsPath)
{
    const int passed = passedDescriptor(InstanceLockPath(settingsPath));
    unsetenv(kInstanceLockFdVariable);
    if (passed < 0)
        return tryTake(settingsPath);
    fcntl(passed, F_SETFD, FD_CLOEXEC);
    InstanceLock lock;
    lock.m_fd = passed;
    return lock;
}

std::string InstanceLock::passOnToChild() const
{
    if (m_fd < 0 || fcntl(m_fd, F_SETFD, 0) != 0)
        return {};
    return std::string(kInstanceLockFdVariable) + "=" + std::to_string(m_fd);
}

} // namespace qm::inifile

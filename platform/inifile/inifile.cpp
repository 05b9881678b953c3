#include "platform/inifile/inifile.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qm::inifile {

namespace {

struct Line {
    std::string_view text; // without its line end
    std::string_view end;  // "\r\n", "\n" or empty at the end of the file
};

std::vector<Line> SplitLines(std::string_view content)
{
    // CR LF, LF and a lone CR each end a line.
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const auto brk = content.find_first_of("\r\n", pos);
        if (brk == std::string_view::npos) {
            lines.push_back({content.substr(pos), {}});
            break;
        }
        const std::size_t endLen = content[brk] == '\r' && brk + 1 < content.size() && content[brk + 1] == '\n' ? 2 : 1;
        lines.push_back({content.substr(pos, brk - pos), content.substr(brk, endLen)});
        pos = brk + endLen;
    }
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The section name of a "[name]" line, or false for any other line.
bool SectionName(std::string_view text, std::string_view *name)
{
    text = Trim(text);
    const auto close = text.find(']');
    if (text.empty() || text.front() != '[' || close == std::string_view::npos)
        return false;
    *name = Trim(text.substr(1, close - 1));
    return true;
}

// Key and raw value of a "key=value" line; comments are no key lines.
bool KeyLine(std::string_view text, std::string_view *key, std::string_view *value)
{
    text = Trim(text);
    if (text.empty() || text.front() == ';')
        return false;
    const auto eq = text.find('=');
    if (eq == std::string_view::npos)
        return false;
    *key = Trim(text.substr(0, eq));
    *value = Trim(text.substr(eq + 1));
    return true;
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Indexes into lines: the matching section header (npos when missing), the end
// of its section, and the matching key line (npos when missing).
struct Where {
    std::size_t header = std::string_view::npos;
    std::size_t sectionEnd = 0;
    std::size_t keyLine = std::string_view::npos;
};

Where Locate(const std::vector<Line> &lines, std::string_view sec, std::string_view key)
{
    Where w;
    w.sectionEnd = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (!SectionName(lines[i].text, &name))
            continue;
        if (w.header != std::string_view::npos) {
            w.sectionEnd = i;
            break;
        }
        if (SameName(name, sec))
            w.header = i;
    }
    if (w.header == std::string_view::npos)
        return w;
    for (std::size_t i = w.header + 1; i < w.sectionEnd; ++i) {
        std::string_view k, v;
        if (KeyLine(lines[i].text, &k, &v) && SameName(k, key)) {
            w.keyLine = i;
            break;
        }
    }
    return w;
}

// s up to its first NUL, cut to size - 1 characters.
std::string Cut(std::string_view s, std::size_t size)
{
    s = s.substr(0, s.find('\0'));
    if (size == 0)
        return {};
    if (size == kWholeValue)
        return std::string(s);
    return std::string(s.substr(0, size - 1));
}

// The line end new lines take: the file's first one, CR LF for a file without.
std::string_view LineEnd(const std::vector<Line> &lines)
{
    for (const Line &line : lines) {
        if (!line.end.empty())
            return line.end;
    }
    return "\r\n";
}

std::string HomeDir()
{
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

// The whole file; false when it exists but cannot be read.
bool ReadFile(const std::string &path, std::string *content, bool *exists)
{
    content->clear();
    *exists = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    *exists = true;
    char buf[8192];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return false;
        }
        content->append(buf, std::size_t(n));
    }
    close(fd);
    return true;
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

std::string DirName(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void MakeDirs(const std::string &dir)
{
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos == dir.size() || dir[pos] == '/')
            mkdir(dir.substr(0, pos).c_str(), 0700);
    }
}

// Locks this process holds, by lock file; an inner lock only counts up.
struct HeldLock {
    std::string lockPath;
    int fd = -1;
    int depth = 0;
};

// Neither is ever destroyed: a lock may still be taken from an exit handler,
// after the destructors of static objects have run.
std::mutex &heldMutex()
{
    static auto *m = new std::mutex;
    return *m;
}

std::vector<HeldLock> &heldLocks()
{
    static auto *held = new std::vector<HeldLock>;
    return *held;
}

HeldLock *findHeld(const std::string &lockPath)
{
    for (HeldLock &h : heldLocks())
        if (h.lockPath == lockPath)
            return &h;
    return nullptr;
}

// flock(LOCK_EX) on fd, trying again every few milliseconds until waitMs.
bool LockWithin(int fd, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        const timespec pause{0, 2 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

} // namespace

std::string ConfigFilePath(std::string_view fileName)
{
    if (fileName.find('/') != std::string_view::npos)
        return std::string(fileName);
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    std::string dir = xdg && xdg[0] == '/' ? std::string(xdg) : HomeDir() + "/.config";
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir + std::string(fileName);
}

std::string LockFilePath(const std::string &path)
{
    return path + ".lock";
}

std::string ProfileRead(std::string_view content, std::string_view sec, std::string_view key,
                        std::string_view def, std::size_t size)
{
    const auto lines = SplitLines(content);
    const Where w = Locate(lines, Trim(sec), Trim(key));
    if (w.keyLine == std::string_view::npos)
        return Cut(def, size);
    std::string_view k, value;
    KeyLine(lines[w.keyLine].text, &k, &value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return Cut(value, size);
}

bool ProfileWrite(std::string_view content, std::string_view sec, std::string_view key,
                  std::string_view value, std::string *out)
{
    sec = Trim(sec);
    key = Trim(key);
    if (HasLineBreak(sec) || sec.find(']') != std::string_view::npos || key.empty() || HasLineBreak(key)
        || key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '[')
        return false;
    value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
    const auto lines = SplitLines(content);
    const Where w = Locate(lines, sec, key);
    const std::string_view eol = LineEnd(lines);

    std::string result;
    result.reserve(content.size() + key.size() + value.size() + sec.size() + 8);
    auto keyText = [&](std::string_view name) {
        return std::string(name) + "=" + std::string(value);
    };

    if (w.header == std::string_view::npos) {
        result.assign(content);
        if (!lines.empty() && lines.back().end.empty())
            result += eol;
        result += "[" + std::string(sec) + "]";
        result += eol;
        result += keyText(key);
        result += eol;
        *out = std::move(result);
        return true;
    }

    // A new key goes behind the section's last non-blank line.
    std::size_t after = w.header;
    if (w.keyLine == std::string_view::npos) {
        for (std::size_t i = w.header + 1; i < w.sectionEnd; ++i) {
            if (!Trim(lines[i].text).empty())
                after = i;
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        if (i == w.keyLine) {
            std::string_view k, v;
            KeyLine(line.text, &k, &v);
            result += keyText(k);
            result += line.end;
            continue;
        }
        result += line.text;
        result += line.end;
        if (w.keyLine == std::string_view::npos && i == after) {
            if (line.end.empty())
                result += eol;
            result += keyText(key);
            result += eol;
        }
    }
    *out = std::move(result);
    return true;
}

std::string GetPrivateProfileString(std::string_view sec, std::string_view key, std::string_view def,
                                    std::size_t size, const std::string &path)
{
    std::string content;
    bool exists = false;
    if (!ReadFile(path, &content, &exists))
        return Cut(def, size);
    return ProfileRead(content, sec, key, def, size);
}

bool WritePrivateProfileString(std::string_view sec, std::string_view key, std::string_view value,
                               const std::string &path)
{
    const SettingsLock lock(path);

    // Write through a symbolic link to the file it names.
    std::string target = path;
    if (char *real = realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    std::string content;
    bool exists = false;
    if (!ReadFile(target, &content, &exists))
        return false;
    std::string updated;
    if (!ProfileWrite(content, sec, key, value, &updated))
        return false;
    if (exists && updated == content)
        return true;

    const std::string dir = DirName(target);
    if (!exists)
        MakeDirs(dir);
    mode_t mode = 0;
    if (struct stat st; exists && stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    std::string tmp = target + ".XXXXXX";
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, updated) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || rename(tmp.c_str(), target.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

SettingsLock::SettingsLock(const std::string &path, int waitMs) : m_lockPath(LockFilePath(path))
{
    const std::lock_guard<std::mutex> guard(heldMutex());
    if (HeldLock *held = findHeld(m_lockPath)) {
        ++held->depth;
        m_locked = true;
        return;
    }
    MakeDirs(DirName(m_lockPath));
    const int fd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (!LockWithin(fd, waitMs)) {
        close(fd);
        return;
    }
    heldLocks().push_back({m_lockPath, fd, 1});
    m_locked = true;
}

SettingsLock::~SettingsLock()
{
    if (!m_locked)
        return;
    const std::lock_guard<std::mutex> guard(heldMutex());
    std::vector<HeldLock> &held = heldLocks();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->lockPath != m_lockPath)
            continue;
        if (--it->depth == 0) {
            close(it->fd); // releases the flock
            held.erase(it);
        }
        return;
    }
}

} // namespace qm::inifile

#include "launcher/inifile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qm::launcher {

namespace {

struct Line {
    std::string_view text; // without its line end
    std::string_view end;  // "\r\n", "\n" or empty at the end of the file
};

std::vector<Line> SplitLines(std::string_view content)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        auto nl = content.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.push_back({content.substr(pos), {}});
            break;
        }
        std::size_t textEnd = nl;
        if (textEnd > pos && content[textEnd - 1] == '\r')
            --textEnd;
        lines.push_back({content.substr(pos, textEnd - pos), content.substr(textEnd, nl + 1 - textEnd)});
        pos = nl + 1;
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
    if (text.empty() || text.front() != '[')
        return false;
    text.remove_prefix(1);
    *name = Trim(text.substr(0, text.find(']')));
    return true;
}

// Key and raw value of a "key=value" line.
bool KeyLine(std::string_view text, std::string_view *key, std::string_view *value)
{
    const auto eq = text.find('=');
    if (eq == std::string_view::npos)
        return false;
    *key = Trim(text.substr(0, eq));
    *value = Trim(text.substr(eq + 1));
    return true;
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

std::string Cut(std::string_view s, std::size_t size)
{
    if (size == 0)
        return {};
    return std::string(s.substr(0, size - 1));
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

} // namespace

std::string SettingsFilePath()
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    std::string dir = xdg && xdg[0] == '/' ? std::string(xdg) : HomeDir() + "/.config";
    return dir + "/quillcfg.ini";
}

std::string ProfileRead(std::string_view content, std::string_view sec, std::string_view key,
                        std::string_view def, std::size_t size)
{
    const auto lines = SplitLines(content);
    const Where w = Locate(lines, sec, key);
    if (w.keyLine == std::string_view::npos)
        return Cut(def, size);
    std::string_view k, value;
    KeyLine(lines[w.keyLine].text, &k, &value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return Cut(value.substr(0, value.find('\0')), size);
}

std::string ProfileWrite(std::string_view content, std::string_view sec, std::string_view key,
                         std::string_view value)
{
    value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
    const auto lines = SplitLines(content);
    const Where w = Locate(lines, sec, key);

    std::string out;
    out.reserve(content.size() + key.size() + value.size() + sec.size() + 8);
    auto keyText = [&](std::string_view name) {
        return std::string(name) + "=" + std::string(value);
    };

    if (w.header == std::string_view::npos) {
        out.assign(content);
        if (!out.empty() && out.back() != '\n')
            out += "\r\n";
        out += "[" + std::string(sec) + "]\r\n" + keyText(key) + "\r\n";
        return out;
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
            out += keyText(k);
            out += line.end;
            continue;
        }
        out += line.text;
        out += line.end;
        if (w.keyLine == std::string_view::npos && i == after) {
            if (line.end.empty())
                out += "\r\n";
            out += keyText(key) + "\r\n";
        }
    }
    return out;
}

std::string GetPrivateProfileString(std::string_view sec, std::string_view key,
                                    std::string_view def, std::size_t size,
                                    const std::string &path)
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
    const std::string updated = ProfileWrite(content, sec, key, value);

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

} // namespace qm::launcher

#pragma once

// The shared settings file, in plain C++ so that both programs use the very
// same rules and the same lock: profile (INI) files handled the way the old
// system profile functions did, on the file's bytes (the code page's text).

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::inifile {

// How long a program waits for the settings lock before it goes on without it.
inline constexpr int kLockWaitMs = 2000;

// A bare file name lives in $XDG_CONFIG_HOME (when that is an absolute path),
// else in ~/.config; a name holding "/" is used as it is.
std::string ConfigFilePath(std::string_view fileName);

// The lock file beside the settings file at path.
std::string LockFilePath(const std::string &path);

// Section and key names match ignoring case, blanks around them ignored; the
// first matching section and key win; lines starting with ";" are comments.

// A size that never cuts a value.
inline constexpr std::size_t kWholeValue = std::string::npos;

// The value blank-trimmed, one pair of enclosing quotes (" or ') stripped, cut
// at a NUL and to size - 1 characters; def (cut the same way) when the section
// or the key is missing.
std::string ProfileRead(std::string_view content, std::string_view sec, std::string_view key,
                        std::string_view def, std::size_t size);

// *out becomes the content with key set to value: an existing key line
// rewritten in place, a new key after the last non-blank line of its section,
// a new section at the end. Other lines keep their bytes and line ends; new
// lines end the way the content's first ended line does (CR LF when none
// does). The value is cut at its first CR, LF or NUL so that it can never
// start a line of its own. False (and *out untouched) for names that
// would not read back as given: a line break or NUL, "]" in the section, an
// empty key, "=" in the key or a key starting with ";" or "[".
bool ProfileWrite(std::string_view content, std::string_view sec, std::string_view key,
                  std::string_view value, std::string *out);

// The same on the file at path. A missing or unreadable file reads as empty.
std::string GetPrivateProfileString(std::string_view sec, std::string_view key, std::string_view def,
                                    std::size_t size, const std::string &path);

// Changes one key under the settings lock. A value equal to the stored one
// leaves the file untouched. Otherwise the file (and its folder) is created
// when missing, replaced atomically with its permissions kept, and a symbolic
// link is written through. False when nothing could be written or a name is
// unusable (the file stays as it was); a file that exists but cannot be read
// is left alone.
bool WritePrivateProfileString(std::string_view sec, std::string_view key, std::string_view value,
                               const std::string &path);

// The advisory lock (flock on LockFilePath(path)) that every program holds
// around each read-change-write of the settings file. It nests within one
// process: an inner lock on the same path is taken at once. When another
// process holds it for longer than waitMs, the lock is not taken (locked() is
// false) and the caller goes on without it, so that no program hangs.
class SettingsLock
{
public:
    explicit SettingsLock(const std::string &path, int waitMs = kLockWaitMs);
    ~SettingsLock();
    SettingsLock(const SettingsLock &) = delete;
    SettingsLock &operator=(const SettingsLock &) = delete;

    bool locked() const { return m_locked; }

private:
    std::string m_lockPath;
    bool m_locked = false;
};

} // namespace qm::inifile

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::launcher {

// The shared settings file: $XDG_CONFIG_HOME/quillcfg.ini, ~/.config by default.
std::string SettingsFilePath();

// Profile-file rules on a file's bytes (Windows-1252). Section and key names
// match ignoring case; the first matching section and key win.

// The value blank-trimmed, one pair of enclosing quotes stripped, cut to
// size - 1 characters; def (cut the same way) when section or key is missing.
std::string ProfileRead(std::string_view content, std::string_view sec, std::string_view key,
                        std::string_view def, std::size_t size);

// The content with key set to value: an existing key line rewritten in place,
// a new key after the last non-blank line of its section, a new section at the
// end. Other lines keep their bytes; new lines end in CR LF. The value is cut
// at its first CR, LF or NUL so it can never start a line of its own.
std::string ProfileWrite(std::string_view content, std::string_view sec, std::string_view key,
                         std::string_view value);

// The same on a file. A missing file reads as empty; the write creates the file
// and its folder, replaces the file atomically and keeps its permissions; a file
// that exists but cannot be read is left alone (false).
std::string GetPrivateProfileString(std::string_view sec, std::string_view key,
                                    std::string_view def, std::size_t size,
                                    const std::string &path);
bool WritePrivateProfileString(std::string_view sec, std::string_view key, std::string_view value,
                               const std::string &path);

} // namespace qm::launcher

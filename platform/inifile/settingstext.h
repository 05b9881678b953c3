#pragma once

// The text of settings values, in plain C++ for both programs: a value is the
// code page's bytes (Windows-1252), except that a value the code page cannot
// hold is stored in UTF-8. Read back, each well-formed UTF-8 sequence is
// UTF-8 and every other byte is a Windows-1252 letter.

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::inifile {

// The length of the well-formed UTF-8 sequence that starts at text[i] (1 for
// an ASCII byte), or 0 when none does (no overlong forms, surrogates or code
// points past U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// A settings value as UTF-8, by the rule above. The five bytes the code page
// leaves undefined stand for U+0081 etc.
std::string SettingsValueToUtf8(std::string_view value);

} // namespace qm::inifile

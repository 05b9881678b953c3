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
// points past U+10FFFF). Inline: the code page's text readers call it for
// every byte above 127.
inline std::size_t Utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    const unsigned char c = p[i];
    if (c < 0x80)
        return 1;
    std::size_t more;
    unsigned char lo = 0x80; // bounds of the second byte
    unsigned char hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        if (c == 0xE0)
            lo = 0xA0; // overlong
        else if (c == 0xED)
            hi = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        if (c == 0xF0)
            lo = 0x90; // overlong
        else if (c == 0xF4)
            hi = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    if (n - i <= more)
        return 0;
    if (p[i + 1] < lo || p[i + 1] > hi)
        return 0;
    for (std::size_t k = 2; k <= more; ++k)
        if ((p[i + k] & 0xC0) != 0x80)
            return 0;
    return more + 1;
}

// A settings value as UTF-8, by the rule above. The five bytes the code page
// leaves undefined stand for U+0081 etc.
std::string SettingsValueToUtf8(std::string_view value);

} // namespace qm::inifile

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::launcher {

// MailtoBuffer holds 399 characters and the terminating zero.
inline constexpr std::size_t kMailtoBufferSize = 400;

// The command-line text after the program's name: the arguments as passed,
// joined by one blank (a desktop launcher passes the link as one argument).
std::string CommandLineText(int argc, char **argv);

// UTF-8 to Windows-1252 and back. A character the code page lacks, or a byte
// that is not valid UTF-8, becomes "?". The five bytes the code page leaves
// undefined stand for U+0081 etc. so that they survive.
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

// What MailtoBuffer receives at start: the command-line text in the code page,
// cut to the buffer's 399 characters.
std::string MailtoBufferText(std::string_view commandLineUtf8);

// The hand-over text: what follows the first ":", or the whole text without one.
// Nothing is decoded, unquoted or trimmed.
std::string HandoverText(std::string_view mailtoBuffer);

} // namespace qm::launcher

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::launcher {

// The longest command-line text handed over, in bytes; a longer link is
// refused rather than cut.
inline constexpr std::size_t kMailtoLimit = 64 * 1024;

// The command-line text after the program's name: the arguments as passed,
// joined by one blank (a desktop launcher passes the link as one argument).
std::string CommandLineText(int argc, char **argv);

// What MailtoBuffer receives at start: the command-line text with every byte
// above 127 and every control character written as "%" and two upper-case
// hexadecimal digits (so the text is plain ASCII and holds no line break).
std::string MailtoBufferText(std::string_view commandLine);

// The hand-over text: what follows the first ":", or the whole text without one.
// Nothing is decoded, unquoted or trimmed; a bare "mailto:" gives "?", a link
// without address or fields, which the main program tells from no link.
std::string HandoverText(std::string_view mailtoBuffer);

// Writes the hand-over text of mailtoBuffer into the settings file (the
// "mailto" key); when it cannot, says so on standard error and returns false.
bool WriteHandover(std::string_view mailtoBuffer, const std::string &settingsPath);

// The folder of this process's own executable, ending in "/"; empty when it
// cannot be found.
std::string OwnProgramFolder();

// The main program to start: quillmain in the folder named by "main dir" of
// the settings file, or in this program's own folder without that key.
std::string MainProgramPath(const std::string &settingsPath);

} // namespace qm::launcher

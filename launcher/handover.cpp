#include "launcher/handover.h"

#include "platform/inifile/inifile.h"
#include "platform/inifile/settingstext.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace qm::launcher {

namespace {

// The length of the UTF-8 sequence that starts at text[i], 1 for a byte
// that starts none.
std::size_t CharLength(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t len = 1;
    if ((lead & 0xE0) == 0xC0)
        len = 2;
    else if ((lead & 0xF0) == 0xE0)
        len = 3;
    else if ((lead & 0xF8) == 0xF0)
        len = 4;
    if (i + len > text.size())
        return 1;
    for (std::size_t k = 1; k < len; ++k) {
        if ((static_cast<std::uint8_t>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    }
    return len;
}

} // namespace

std::string CommandLineText(int argc, char **argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return text;
}

std::string MailtoBufferText(std::string_view commandLine)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    std::size_t i = 0;
    while (i < commandLine.size()) {
        const std::size_t len = CharLength(commandLine, i);
        std::string piece;
        for (std::size_t k = 0; k < len; ++k) {
            const auto b = static_cast<std::uint8_t>(commandLine[i + k]);
            if (b < 0x20 || b >= 0x7F) {
                piece += '%';
                piece += kHex[b >> 4];
                piece += kHex[b & 0x0F];
            } else {
                piece += static_cast<char>(b);
            }
        }
        text += piece;
        i += len;
    }
    return text;
}

std::string HandoverText(std::string_view mailtoBuffer)
{
    const auto colon = mailtoBuffer.find(':');
    if (colon == std::string_view::npos)
        return std::string(mailtoBuffer);
    if (colon + 1 == mailtoBuffer.size())
        return "?";
    return std::string(mailtoBuffer.substr(colon + 1));
}

bool WriteHandover(std::string_view mailtoBuffer, const std::string &settingsPath)
{
    if (inifile::WritePrivateProfileString("Settings", "mailto", HandoverText(mailtoBuffer), settingsPath))
        return true;
    std::fprintf(stderr, "Unable to hand the link over: %s cannot be written.\n", settingsPath.c_str());
    return false;
}

std::string OwnProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string exe(path, std::size_t(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string MainProgramPath(const std::string &settingsPath)
{
    const std::string mainDir = inifile::GetPrivateProfileString("Locations", "main dir", "", 256, settingsPath);
    // The folder is the code page's text or UTF-8; the file system wants UTF-8.
    const std::string folder = mainDir.empty() ? OwnProgramFolder() : inifile::SettingsValueToUtf8(mainDir);
    return folder + "quillmain";
}

} // namespace qm::launcher

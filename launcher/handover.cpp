#include "launcher/handover.h"

#include "platform/inifile/inifile.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace qm::launcher {

namespace {

// Code points of the bytes 0x80-0x9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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

void AppendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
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

std::string AnsiToUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size() * 2);
    for (char c : ansi) {
        const auto b = static_cast<std::uint8_t>(c);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t(b));
    }
    return out;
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
    // The folder may hold any byte of the code page; the file system wants UTF-8.
    const std::string folder = mainDir.empty() ? OwnProgramFolder() : AnsiToUtf8(mainDir);
    return folder + "quillmain";
}

} // namespace qm::launcher

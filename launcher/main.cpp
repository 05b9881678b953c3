// quillstart: hands a mailto link to the main program through the shared
// settings file, then brings the main window forward or starts the program.

#include "launcher/handover.h"
#include "launcher/startprogram.h"
#include "launcher/x11window.h"
#include "platform/inifile/inifile.h"
#include "platform/inifile/instancelock.h"

#include <cstdio>
#include <string>

namespace qm::launcher {

// The hand-over, from the text the command line put into MailtoBuffer.
void FormCreate(const std::string &mailtoBuffer)
{
    const std::string ini = inifile::ConfigFilePath("quillcfg.ini");
    // Waits a bounded time for the main program's lock, then writes anyway.
    inifile::WritePrivateProfileString("Settings", "mailto", HandoverText(mailtoBuffer), ini);
    // Taken before the window search, so that of two launchers at a cold
    // start only one starts the main program.
    const inifile::InstanceLock running = inifile::InstanceLock::tryTake(ini);
    if (ShowMainWindowMaximized())
        return;
    // A main program is starting: it takes the link from the settings file.
    if (running.heldElsewhere())
        return;
    // The folder may hold any byte of the code page; the file system wants UTF-8.
    const std::string mainDir = inifile::GetPrivateProfileString("Locations", "main dir", "", 256, ini);
    StartDetachedMaximized(AnsiToUtf8(mainDir) + "quillmain", "mailto", running.passOnToChild());
}

} // namespace qm::launcher

int main(int argc, char **argv)
{
    try {
        const std::string commandLine = qm::launcher::CommandLineText(argc, argv);
        if (commandLine.size() > qm::launcher::kMailtoLimit) {
            std::fputs("Unable to hand the link over: it is longer than 64 KiB.\n", stderr);
            return 1;
        }
        qm::launcher::FormCreate(qm::launcher::MailtoBufferText(commandLine));
    } catch (...) {
        // Nothing else is reported; the launcher ends with 0.
    }
    return 0;
}

// quillstart: hands a mailto link to the main program through the shared
// settings file, then brings the main window forward or starts the program.

#include "launcher/handover.h"
#include "launcher/startprogram.h"
#include "launcher/x11window.h"
#include "platform/inifile/inifile.h"
#include "platform/inifile/instancelock.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace qm::launcher {

// The hand-over, from the text the command line put into MailtoBuffer.
// Returns the exit status.
int FormCreate(const std::string &mailtoBuffer)
{
    const std::string ini = inifile::ConfigFilePath("quillcfg.ini");
    // Waits a bounded time for the main program's lock, then writes anyway.
    if (!WriteHandover(mailtoBuffer, ini))
        return 1;
    // Taken before the window search, so that of two launchers at a cold
    // start only one starts the main program.
    inifile::InstanceLock running = inifile::InstanceLock::tryTake(ini);
    // A program that is closing takes no more links: the next one will.
    if (running.heldElsewhere() && running.holder().closing)
        running = inifile::InstanceLock::takeAfterClosing(ini);
    if (running.heldElsewhere()) {
        // A main program runs or is starting: it takes the link from the
        // settings file.
        const inifile::InstanceHolder holder = running.holder();
        if (holder.closing)
            std::fprintf(stderr, "Quillmate is still closing; its next start takes the link.\n");
        else
            RaiseMainWindow(holder.pid, RaiseHow::Maximized);
        return 0;
    }
    if (ShowMainWindowMaximized())
        return 0;
    // The link stays in the settings file for the program's next start.
    const std::string program = MainProgramPath(ini);
    int error = 0;
    if (StartDetachedMaximized(program, "mailto", running, &error) > 0)
        return 0;
    std::fprintf(stderr, "Unable to start %s: %s\n", program.c_str(), std::strerror(error));
    return 1;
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
        return qm::launcher::FormCreate(qm::launcher::MailtoBufferText(commandLine));
    } catch (...) {
        // Nothing is reported.
    }
    return 0;
}

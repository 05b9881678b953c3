// quillmain: runs the window program, quillmain-window of the same folder, in
// its own place (same process, same command line). The window program's
// libraries take a good part of a second to load; the logout signals are
// blocked until then, so that one sent meanwhile waits for the window
// program's handler instead of ending the process.

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int, char **argv)
{
    sigset_t logout;
    sigemptyset(&logout);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&logout, sig);
    sigprocmask(SIG_BLOCK, &logout, nullptr);

    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
    program = program.substr(0, program.rfind('/') + 1) + "quillmain-window";
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "quillmain: unable to start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

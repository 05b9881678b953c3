#include "mainwindow/quitsignals.h"

#include "platform/msgbox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::quitsignals {

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0;
bool g_ended = false;

// Time from the signal to the end of the process at the latest: the saving
// takes a fraction of it, the rest is for what unwinds after it.
constexpr std::chrono::milliseconds kEndWithin(4000);

void onSignal(int)
{
    const int saved = errno;
    g_received = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void beginEnd()
{
    g_ended = true;
    SetMessagesToStandardError(true);
    // A wait that never ends, or a page's teardown that hangs, must not keep
    // the session waiting: the book and settings are written well before.
    std::thread([] {
        std::this_thread::sleep_for(kEndWithin);
        std::fflush(nullptr);
        ::_exit(0);
    }).detach();
    // Every running loop returns (a modal window's, the main one), and one
    // started from now on returns at once.
    QCoreApplication::exit(0);
}

std::function<void()> g_saveOnDisplayLoss;
bool g_displayArmed = false;
bool g_atExitRegistered = false;
bool g_handlerInstalled = false;
QtMessageHandler g_previousHandler = nullptr;
std::thread::id g_mainThread;

bool displayBroken()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    return connection && xcb_connection_has_error(connection) != 0;
}

// Saves once and ends the process with status 0, when the X connection is
// broken and this is the main thread.
void saveForLostDisplay()
{
    if (!g_displayArmed || std::this_thread::get_id() != g_mainThread || !displayBroken())
        return;
    g_displayArmed = false;
    SetMessagesToStandardError(true);
    if (g_saveOnDisplayLoss)
        g_saveOnDisplayLoss();
    std::fflush(nullptr);
    ::_exit(0);
}

// Qt reports a broken X connection with a warning on the main thread and then
// calls exit(1). The exit runs the destructors of the static objects made
// after this program's exit handler was registered (the settings file's lock
// list among them) before that handler, so the saving is done at the
// warning, while everything still exists.
void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
    } else {
        std::fputs(qPrintable(qFormatLogMessage(type, context, message)), stderr);
        std::fputc('\n', stderr);
    }
    if (type == QtWarningMsg)
        saveForLostDisplay();
}

// The same at the exit itself, for a broken connection Qt did not report.
void atExit()
{
    saveForLostDisplay();
}

} // namespace

bool install()
{
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return false;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    bool ok = true;
    sigset_t logout;
    sigemptyset(&logout);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        ok = ::sigaction(sig, &sa, nullptr) == 0 && ok;
        sigaddset(&logout, sig);
    }
    // quillmain starts this program with them blocked; one that came
    // meanwhile is handled now.
    ::sigprocmask(SIG_UNBLOCK, &logout, nullptr);
    return ok;
}

bool received()
{
    return g_received != 0;
}

void watch(std::function<void()> onSignal)
{
    if (g_pipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal = std::move(onSignal)] {
        char buf[64];
        while (::read(g_pipe[0], buf, sizeof buf) > 0) {
        }
        if (g_ended)
            return;
        beginEnd();
        onSignal();
    });
}

bool ended()
{
    return g_ended;
}

void armDisplayLoss(std::function<void()> save)
{
    g_saveOnDisplayLoss = std::move(save);
    g_mainThread = std::this_thread::get_id();
    g_displayArmed = true;
    if (!g_handlerInstalled) {
        g_previousHandler = qInstallMessageHandler(onMessage);
        g_handlerInstalled = true;
    }
    if (!g_atExitRegistered)
        g_atExitRegistered = std::atexit(atExit) == 0;
}

void disarmDisplayLoss()
{
    g_displayArmed = false;
    g_saveOnDisplayLoss = nullptr;
}

} // namespace qm::quitsignals

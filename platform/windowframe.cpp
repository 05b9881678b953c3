/*
 * Polls a top-level window every 10 ms until its native window is exposed or the timeout passes,
 * then either calls back from the event loop or returns from a local event loop.
 */
#include "platform/windowframe.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace qm {

namespace {

// Under X11 the window manager maps the window once it has framed it.
bool onScreen(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    // A widget with no native window yet counts as on screen, so fn runs at once.
    return !handle || handle->isExposed();
}

} // namespace

void WhenOnScreen(QWidget *window, std::function<void()> fn, int timeoutMs)
{
    if (onScreen(window)) {
        fn();
        return;
    }
    auto *poll = new QTimer(window);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, window, [window, poll, started, timeoutMs, fn = std::move(fn)] {
        if (!onScreen(window) && started->elapsed() < timeoutMs)
            return;
        poll->deleteLater();
        poll->stop();
        fn();
    });
    poll->start(10);
}

void WaitUntilOnScreen(QWidget *window, int timeoutMs)
{
    if (onScreen(window))
        return;
    QEventLoop loop;
    // The poll can still fire after the loop has ended and this function has returned; guard then
    // reads null and nothing is quit.
    QPointer<QEventLoop> guard(&loop);
    WhenOnScreen(window, [guard] {
        if (guard)
            guard->quit();
    }, timeoutMs);
    // Also when the window goes meanwhile.
    QTimer::singleShot(timeoutMs + 100, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace qm

/*
 * Queues program callbacks and runs them only while neither a browser call nor an engine callback
 * is in progress; two nesting counters, raised and lowered by the scope classes, track those
 * states. PostToProgram appends to a shared deque and, when nothing holds it, schedules one queued
 * flush on the application object. A scope that closes with work waiting schedules that flush
 * again. DoEvents drains the queue directly and then lets Qt deliver posted and pending events,
 * except inside an engine callback.
 */
#include "platform/doevents.h"

#include "platform/doevents_p.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QPointer>

#include <deque>
#include <exception>

namespace qm {

namespace {

struct Posted
{
    QPointer<QObject> context;
    // Records whether a context was given, so a null QPointer can tell "no context" apart from
    // "context destroyed".
    bool hasContext;
    std::function<void()> fn;
};

std::deque<Posted> g_posted;
int g_callDepth = 0;
int g_engineDepth = 0;
bool g_flushScheduled = false;

bool held()
{
    return g_callDepth > 0 || g_engineDepth > 0;
}

void flushPosted()
{
    // held() is checked again on every pass because a callback may open a scope; whatever is left
    // waits for the next flush.
    while (!g_posted.empty() && !held()) {
        Posted p = std::move(g_posted.front());
        g_posted.pop_front();
        if (p.hasContext && !p.context)
            continue;
        try {
            p.fn();
        } catch (const std::exception &e) {
            qWarning("qm: uncaught error in an event handler: %s", e.what());
        } catch (...) {
            qWarning("qm: uncaught error in an event handler");
        }
    }
}

void scheduleFlush()
{
    // At most one queued flush is pending at a time; with no application object nothing is
    // scheduled, and items wait for DoEvents.
    if (g_flushScheduled || !QCoreApplication::instance())
        return;
    g_flushScheduled = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            g_flushScheduled = false;
            flushPosted();
        },
        Qt::QueuedConnection);
}

} // namespace

void DoEvents()
{
    // Inside the engine's own callback nothing may run: the engine waits for it.
    if (g_engineDepth > 0)
        return;
    flushPosted();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool InsideBrowserCall()
{
    return g_callDepth > 0;
}

void PostToProgram(QObject *context, std::function<void()> fn)
{
    g_posted.push_back({context, context != nullptr, std::move(fn)});
    if (!held())
        scheduleFlush();
}

BrowserCallScope::BrowserCallScope()
{
    ++g_callDepth;
}

BrowserCallScope::~BrowserCallScope()
{
    --g_callDepth;
    if (!held() && !g_posted.empty())
        scheduleFlush();
}

namespace detail {

bool insideEngineCallback()
{
    return g_engineDepth > 0;
}

bool programEventsHeld()
{
    return held();
}

EngineCallbackScope::EngineCallbackScope()
{
    ++g_engineDepth;
}

EngineCallbackScope::~EngineCallbackScope()
{
    --g_engineDepth;
    if (!held() && !g_posted.empty())
        scheduleFlush();
}

} // namespace detail

} // namespace qm

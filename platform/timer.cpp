#include "platform/timer.h"

#include "platform/doevents.h"
#include "platform/doevents_p.h"

#include <QDebug>
#include <QTimer>

#include <exception>

namespace qm {

Timer::Timer(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &Timer::tick);
}

void Timer::setInterval(int ms)
{
    ms = qMax(0, ms);
    if (ms == m_interval)
        return;
    m_interval = ms;
    restart();
}

int Timer::interval() const
{
    return m_interval;
}

void Timer::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    restart();
}

bool Timer::isEnabled() const
{
    return m_enabled;
}

void Timer::restart()
{
    if (m_enabled && m_interval > 0)
        m_timer->start(m_interval);
    else
        m_timer->stop();
}

void Timer::tick()
{
    if (detail::programEventsHeld()) {
        if (!m_held) {
            m_held = true;
            PostToProgram(this, [this] {
                m_held = false;
                if (m_enabled && m_interval > 0)
                    emit timeout();
            });
        }
        return;
    }
    try {
        emit timeout();
    } catch (const std::exception &e) {
        qWarning("qm: uncaught error in a timer handler: %s", e.what());
    } catch (...) {
        qWarning("qm: uncaught error in a timer handler");
    }
}

} // namespace qm

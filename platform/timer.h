#pragma once

#include <QObject>

class QTimer;

namespace qm {

// The old timer control: timeout() ticks every interval() ms while enabled
// (the old control's Timer event; a member cannot share the class's name).
// A tick that falls due while a browser call waits (or inside the engine's
// own callback, such as a page's alert box) is held and delivered after it;
// at most one tick is held, like coalesced timer messages.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);

    void setInterval(int ms);      // a new interval restarts the count; 0 stops the ticks
    int interval() const;
    void setEnabled(bool on);      // enabling starts the count; enabling again changes nothing
    bool isEnabled() const;

signals:
    void timeout();

private:
    void tick();
    void restart();

    QTimer *m_timer;
    int m_interval = 0;
    bool m_enabled = false;
    bool m_held = false;
};

} // namespace qm

#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

class QWidget;

namespace qm {

// Qt drops a window manager's close request for a window that a modal window
// blocks. While a message box blocks the watched window, such a request is
// kept; once the box has been answered, the window is closed as the request
// would have closed it.
class CloseRequestKeeper : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit CloseRequestKeeper(QWidget *window);
    ~CloseRequestKeeper() override;

    // A close request came while a box was up and has not been carried out yet.
    bool pending() const { return m_pending; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    bool m_pending = false;
    std::uint32_t m_protocols = 0;
    std::uint32_t m_deleteWindow = 0;
};

} // namespace qm

/*
 * Watches X11 client messages for a window manager's delete request aimed at one widget's
 * top-level window. The constructor installs two filters: an application-wide native one and an
 * ordinary event filter on the window. nativeEventFilter marks a request as pending when a message
 * box is the active modal widget. eventFilter then carries that request out once the window is
 * unblocked. Both filters work through the shared m_pending flag, and neither swallows any event.
 */
#include "mainwindow/closerequest.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace qm {

namespace {

// Asks the X server for the atom with this name, creating it if absent because only_if_exists is
// 0. It returns 0 when no reply arrives, which the constructor reads as "cannot watch". The reply
// is allocated by xcb and must be released with free.
std::uint32_t internAtom(xcb_connection_t *c, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, std::uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return 0;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

CloseRequestKeeper::CloseRequestKeeper(QWidget *window) : QObject(window), m_window(window)
{
    // Without an X11 connection no filter is installed, so pending() never becomes true.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    m_protocols = internAtom(connection, "WM_PROTOCOLS");
    m_deleteWindow = internAtom(connection, "WM_DELETE_WINDOW");
    if (!m_protocols || !m_deleteWindow)
        return;
    qApp->installNativeEventFilter(this);
    window->installEventFilter(this);
}

CloseRequestKeeper::~CloseRequestKeeper()
{
    if (qApp)
        qApp->removeNativeEventFilter(this);
}

bool CloseRequestKeeper::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The high bit of response_type flags events sent by another client, as window managers send
    // WM_PROTOCOLS messages; masking it keeps those.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    // For WM_PROTOCOLS, data32[0] carries the protocol atom being invoked.
    if (client->format != 32 || client->type != m_protocols || client->data.data32[0] != m_deleteWindow)
        return false;
    const QWindow *handle = m_window->windowHandle();
    // Requests for other top-level windows, such as the message box itself, are ignored.
    if (!handle || client->window != xcb_window_t(handle->winId()))
        return false;
    // Qt lets the request through itself unless a modal window blocks ours.
    QWidget *const modal = QApplication::activeModalWidget();
    if (modal && modal != m_window && qobject_cast<QMessageBox *>(modal))
        m_pending = true;
    // Qt still sees every event; this filter only takes note.
    return false;
}

bool CloseRequestKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // WindowUnblocked arrives when the modal box has gone away.
    if (watched == m_window && event->type() == QEvent::WindowUnblocked && m_pending) {
        // After the code that asked has taken the answer.
        QTimer::singleShot(0, this, [this] {
            // Several unblock events can queue several timers; only the first one closes the
            // window.
            if (!m_pending)
                return;
            m_pending = false;
            m_window->close();
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qm

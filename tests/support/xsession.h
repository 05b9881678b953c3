#pragma once

// Real input for tests: the test program gets an X server and a window manager
// of its own (Xvfb and openbox), and mouse and key events are injected through
// the server's XTEST extension. They reach the widgets the way a user's do:
// through the window manager, the X focus, Qt's shortcut map and the focused
// widget, not straight into one widget as QTest's events do.
//
//   class TestFoo : public QObject { Q_OBJECT ... };
//   QM_X11_WEB_TEST_MAIN(TestFoo)      // QM_WEB_TEST_MAIN under Xvfb + openbox
//   #include "tst_foo.moc"
//
//   void TestFoo::shortcut()
//   {
//       if (!qm::test::xAvailable())
//           QSKIP("no Xvfb/openbox here");
//       QVERIFY(qm::test::xActivate(window));
//       QVERIFY(qm::test::xClick(lineEdit));          // focus by a click at its centre
//       QVERIFY(qm::test::xKey(Qt::Key_E, Qt::ControlModifier));
//       QVERIFY(qm::test::xType(QStringLiteral("hello")));
//   }
//
// Without Xvfb or openbox the program runs offscreen and xAvailable() is false.
// Every function waits until the server has taken its events and lets the
// program handle them before it returns.

#include <QPoint>
#include <QSize>
#include <QString>
#include <Qt>

class QScrollArea;
class QWidget;

namespace qm {
class HtmlElement;
class WebBrowser;
}

namespace qm::test {

// Starts Xvfb (a free display, 1280x1024) and openbox, then points this process
// at them (DISPLAY, QT_QPA_PLATFORM=xcb). Call before the QApplication exists;
// both servers end with the program. False when they could not be started.
bool startXSession();
// This process runs under its own X server with a window manager.
bool xAvailable();
// The display name, such as ":93" ("" when none), for child programs.
QString xDisplay();

// Shows the widget's window if needed, brings it to the front and waits until it
// is the active window. Clicks its title bar when the window manager does not
// hand it the focus on request.
bool xActivate(QWidget *widget);
// Moves the pointer to pos in the widget's coordinates (default: its centre) and clicks.
bool xClick(QWidget *widget, QPoint pos = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton);
// The same at a position on the screen.
bool xClickAt(QPoint globalPos, Qt::MouseButton button = Qt::LeftButton);
// Moves the pointer there without a click (to hover).
bool xMoveTo(QPoint globalPos);
bool xDoubleClick(QWidget *widget, QPoint pos = QPoint(-1, -1));
// Clicks the centre of an element of the browser's page (scrolled into view first).
bool xClickElement(qm::WebBrowser *browser, const qm::HtmlElement &element);
// Presses the button at from, moves to to and releases it there (global positions).
bool xDrag(QPoint globalFrom, QPoint globalTo);
// While one lives, input goes to another program's windows: the helpers above
// and below return once the X server has taken it, without waiting for this
// program to see it.
class XInputToOtherProgram
{
public:
    XInputToOtherProgram();
    ~XInputToOtherProgram();
    XInputToOtherProgram(const XInputToOtherProgram &) = delete;
    XInputToOtherProgram &operator=(const XInputToOtherProgram &) = delete;
};
// Presses and releases one key (a Qt::Key: letters, digits, F1-F12, Tab, Backtab,
// Return, Enter, Escape, Delete, Backspace, arrows, Home, End, PageUp, PageDown,
// Space, Insert) with the given modifiers, sent to whatever has the X focus.
bool xKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types text key by key (printable Latin-1).
bool xType(const QString &text);
// Waits until the server has handled what was sent and lets the program run for ms.
void xSettle(int ms = 30);
// Waits until the window is exposed and the window manager has framed it.
bool xWaitFramed(QWidget *window);
// Gives the window an outer size (frame included) in pixels, waits until the
// window manager has applied it, then lets the program run for settleMs.
// False when the size did not come.
bool xResizeOuter(QWidget *window, QSize outer, int settleMs = 50);
// Clicks the area's scroll bars beside their handles (a page at a time; next
// to the handle, on the arrow) until the widget lies inside the area's
// viewport; false when the bars reach their ends first.
bool xScrollIntoView(QScrollArea *area, QWidget *widget);
// A top-level window found by its exact title through xwininfo, on display
// (this program's own when empty); another program's too.
struct XWindowSeen
{
    bool viewable = false; // mapped and shown
    QPoint origin;         // its client area's top left on the screen
};
XWindowSeen xWindowNamed(const QString &title, const QString &display = QString());
// The title the window manager shows for the window (its _NET_WM_NAME).
QString xWindowTitle(const QWidget *window);
// Whether the window manager has iconified the window (its WM_STATE says so);
// Qt reports a window minimised as soon as it asked for it.
bool xWindowIconic(const QWidget *window);
// Asks the window manager to close the window, as its close button and
// wmctrl -c do.
bool xRequestClose(const QWidget *window);
// Saves the whole screen as a PNG.
bool xScreenshot(const QString &path);

} // namespace qm::test

#define QM_X11_WEB_TEST_MAIN(TestClass)                                                \
    int main(int argc, char **argv)                                                    \
    {                                                                                  \
        qm::test::startXSession();                                                     \
        return qm::test::runWebTest(argc, argv, [](int ac, char **av) {                \
            TestClass tc;                                                              \
            QTEST_SET_MAIN_SOURCE_PATH                                                 \
            return QTest::qExec(&tc, ac, av);                                          \
        });                                                                            \
    }

#include "support/xsession.h"

#include "support/webtestmain.h"

#include "platform/htmldom.h"
#include "platform/webbrowser.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include "support/xlib.h"

#include <climits>
#include <csignal>
#include <memory>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::test {

namespace {

pid_t g_xvfb = 0;
pid_t g_wm = 0;
QString g_display;
Display *g_dpy = nullptr;

void endServers()
{
    if (g_dpy) {
        XCloseDisplay(g_dpy);
        g_dpy = nullptr;
    }
    for (pid_t *pid : {&g_wm, &g_xvfb}) {
        if (*pid > 0) {
            kill(*pid, SIGTERM);
            waitpid(*pid, nullptr, 0);
            *pid = 0;
        }
    }
}

// Starts a program whose output goes to outFd (or nowhere) and that dies with this one.
pid_t spawn(const QByteArray &program, const QList<QByteArray> &args, int outFd, int keepFd = -1)
{
    std::vector<QByteArray> own{program};
    own.insert(own.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (QByteArray &a : own)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(outFd >= 0 ? outFd : null, 1);
    dup2(null, 2);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd)
            close(fd);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Reads from fd until the text ends with a line end or holds want; bounded.
QByteArray readUntil(int fd, const QByteArray &want, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
        if (want.isEmpty() ? got.endsWith('\n') : got.contains(want))
            break;
    }
    return got;
}

Display *display()
{
    if (!g_dpy && !g_display.isEmpty())
        g_dpy = XOpenDisplay(g_display.toLocal8Bit().constData());
    return g_dpy;
}

// Counts the spontaneous input events the program has handled, so that a sender
// can wait for its own events to arrive.
class InputCounter : public QObject
{
public:
    int mouseReleases = 0;
    int keyReleases = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->spontaneous()) {
            if (event->type() == QEvent::MouseButtonRelease)
                ++mouseReleases;
            else if (event->type() == QEvent::KeyRelease)
                ++keyReleases;
        }
        return false;
    }
};

InputCounter *counter()
{
    static InputCounter *c = [] {
        auto *made = new InputCounter;
        qApp->installEventFilter(made);
        return made;
    }();
    return c;
}

int g_inputToOtherProgram = 0;

// Waits until the counted value grows past before, then lets the program settle.
void awaitDelivery(const int &value, int before)
{
    if (g_inputToOtherProgram == 0)
        waitUntil([&] { return value > before; }, 1000);
    xSettle();
}

unsigned xButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return Button3;
    case Qt::MiddleButton:
        return Button2;
    default:
        return Button1;
    }
}

KeySym keySymFor(int key, bool *addShift)
{
    *addShift = false;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backtab:
        *addShift = true;
        return XK_Tab;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Insert: return XK_Insert;
    default:
        break;
    }
    if (key > 0x20 && key < 0x7f)
        return KeySym(key);
    return NoSymbol;
}

// Moves the pointer to a position in the program's pixels: on a scaled
// screen the server counts more of its own.
void fakeMotion(Display *dpy, QPoint globalPos)
{
    const QScreen *screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QPoint native = (QPointF(globalPos) * ratio).toPoint();
    XTestFakeMotionEvent(dpy, -1, native.x(), native.y(), CurrentTime);
}

void fakeKey(Display *dpy, KeySym sym, bool press)
{
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), press ? True : False, CurrentTime);
}

// The key that gives sym, with whether Shift is needed; maps a spare key to
// sym when the layout has none.
KeyCode keyCodeFor(Display *dpy, KeySym sym, bool *shift)
{
    *shift = false;
    KeyCode code = XKeysymToKeycode(dpy, sym);
    if (code != 0) {
        if (XkbKeycodeToKeysym(dpy, code, 0, 0) != sym && XkbKeycodeToKeysym(dpy, code, 0, 1) == sym)
            *shift = true;
        return code;
    }
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(dpy, &minCode, &maxCode);
    KeySym *map = XGetKeyboardMapping(dpy, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    for (int c = maxCode; c >= minCode && code == 0; --c) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && map[(c - minCode) * perCode + i] == NoSymbol;
        if (empty)
            code = KeyCode(c);
    }
    XFree(map);
    if (code != 0) {
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(dpy, code, 2, both, 1);
        XSync(dpy, False);
        xSettle(50); // the program reads the new mapping
    }
    return code;
}

} // namespace

bool startXSession()
{
    if (!g_display.isEmpty())
        return true;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return false;

    int fds[2];
    if (pipe(fds) != 0)
        return false;
    g_xvfb = spawn("Xvfb", {"-displayfd", QByteArray::number(fds[1]), "-screen", "0", "1280x1024x24",
                            "-nolisten", "tcp"},
                   -1, fds[1]);
    close(fds[1]);
    const QByteArray number = readUntil(fds[0], {}, 15000).trimmed();
    close(fds[0]);
    if (number.isEmpty()) {
        endServers();
        return false;
    }
    g_display = QStringLiteral(":") + QString::fromLatin1(number);
    qputenv("DISPLAY", g_display.toLocal8Bit());
    std::atexit(endServers);

    if (pipe(fds) != 0)
        return false;
    g_wm = spawn("openbox", {"--sm-disable", "--startup", "/bin/echo openbox-ready"}, fds[1]);
    close(fds[1]);
    const bool ready = readUntil(fds[0], "openbox-ready", 15000).contains("openbox-ready");
    close(fds[0]);
    if (!ready) {
        endServers();
        g_display.clear();
        qunsetenv("DISPLAY");
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

bool xAvailable()
{
    return !g_display.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb") && display();
}

QString xDisplay()
{
    return g_display;
}

// Whether the server's input focus is on the window itself. Qt can report a
// window active before the server has moved the focus to it (just after
// another of its windows closed, on a busy machine), and keys sent then
// reach no window.
static bool xHasFocus(QWidget *window)
{
    Display *dpy = display();
    if (!dpy)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return focus == Window(window->winId());
}

// Qt reports the window active and the server has the focus on it.
static bool xActiveAndFocused(QWidget *window)
{
    if (!QTest::qWaitForWindowActive(window, 2000))
        return false;
    return waitUntil([&] { return window->isActiveWindow() && xHasFocus(window); }, 2000);
}

bool xActivate(QWidget *widget)
{
    QWidget *window = widget->window();
    if (!window->isVisible())
        window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->raise();
    window->activateWindow();
    if (xActiveAndFocused(window))
        return true;
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const int titleHeight = client.top() - frame.top();
    const QPoint title(frame.center().x(), titleHeight > 0 ? frame.top() + titleHeight / 2 : client.top() + 2);
    return xClickAt(title) && xActiveAndFocused(window);
}

XInputToOtherProgram::XInputToOtherProgram()
{
    ++g_inputToOtherProgram;
}

XInputToOtherProgram::~XInputToOtherProgram()
{
    --g_inputToOtherProgram;
}

bool xClickAt(QPoint globalPos, Qt::MouseButton button)
{
    Display *dpy = display();
    if (!dpy)
        return false;
    const int before = counter()->mouseReleases;
    fakeMotion(dpy, globalPos);
    XSync(dpy, False);
    XTestFakeButtonEvent(dpy, xButton(button), True, CurrentTime);
    XTestFakeButtonEvent(dpy, xButton(button), False, CurrentTime);
    XSync(dpy, False);
    awaitDelivery(counter()->mouseReleases, before);
    return true;
}

bool xMoveTo(QPoint globalPos)
{
    Display *dpy = display();
    if (!dpy)
        return false;
    fakeMotion(dpy, globalPos);
    XSync(dpy, False);
    xSettle();
    return true;
}

bool xClick(QWidget *widget, QPoint pos, Qt::MouseButton button)
{
    if (pos == QPoint(-1, -1))
        pos = widget->rect().center();
    return xClickAt(widget->mapToGlobal(pos), button);
}

bool xClickElement(qm::WebBrowser *browser, const qm::HtmlElement &element)
{
    Display *dpy = display();
    if (!dpy || !xActivate(browser) || !waitFrames(browser))
        return false;
    const QRect box = element.boundingRect();
    if (box.isEmpty())
        return false;
    const QPoint at = browser->mapToGlobal(box.center());

    // A page shown a moment ago drops input it cannot place yet: move the
    // pointer over the element until the page has seen it, then click until the
    // page has seen a press (a press it never saw did nothing there).
    QWebEnginePage *page = browser->page();
    page->runJavaScript(QStringLiteral("window.__qmMoved = false; window.__qmDown = false;"
                                       "document.addEventListener('mousemove', function () { window.__qmMoved = true; }, true);"
                                       "document.addEventListener('mousedown', function () { window.__qmDown = true; }, true);"),
                        QWebEngineScript::ApplicationWorld);
    const auto pageSays = [page](const QString &flag) {
        auto answer = std::make_shared<int>(-1);
        page->runJavaScript(QStringLiteral("window.%1 === true").arg(flag), QWebEngineScript::ApplicationWorld,
                            [answer](const QVariant &v) { *answer = v.toBool() ? 1 : 0; });
        waitUntil([&] { return *answer >= 0; }, 5000);
        return *answer == 1;
    };
    int step = 0;
    const bool seen = waitUntil([&] {
        const QPoint p = at + QPoint(step++ % 2, 0);
        fakeMotion(dpy, p);
        XSync(dpy, False);
        return pageSays(QStringLiteral("__qmMoved"));
    }, 10000);
    if (!seen)
        return false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        xClickAt(at);
        if (waitUntil([&] { return pageSays(QStringLiteral("__qmDown")); }, 250))
            return true;
    }
    return false;
}

bool xDoubleClick(QWidget *widget, QPoint pos)
{
    Display *dpy = display();
    if (!dpy)
        return false;
    if (pos == QPoint(-1, -1))
        pos = widget->rect().center();
    const QPoint at = widget->mapToGlobal(pos);
    const int before = counter()->mouseReleases;
    fakeMotion(dpy, at);
    XSync(dpy, False);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(dpy, Button1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, Button1, False, CurrentTime);
    }
    XSync(dpy, False);
    awaitDelivery(counter()->mouseReleases, before + 1);
    return true;
}

bool xDrag(QPoint globalFrom, QPoint globalTo)
{
    Display *dpy = display();
    if (!dpy)
        return false;
    const int before = counter()->mouseReleases;
    fakeMotion(dpy, globalFrom);
    XSync(dpy, False);
    XTestFakeButtonEvent(dpy, Button1, True, CurrentTime);
    XSync(dpy, False);
    xSettle();
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = globalFrom + (globalTo - globalFrom) * i / steps;
        fakeMotion(dpy, p);
        XSync(dpy, False);
        xSettle(10);
    }
    XTestFakeButtonEvent(dpy, Button1, False, CurrentTime);
    XSync(dpy, False);
    awaitDelivery(counter()->mouseReleases, before);
    return true;
}

bool xKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    Display *dpy = display();
    if (!dpy)
        return false;
    bool addShift = false;
    const KeySym sym = keySymFor(qtKey, &addShift);
    if (sym == NoSymbol)
        return false;
    if (addShift)
        modifiers |= Qt::ShiftModifier;
    std::vector<KeySym> mods;
    if (modifiers & Qt::ControlModifier)
        mods.push_back(XK_Control_L);
    if (modifiers & Qt::AltModifier)
        mods.push_back(XK_Alt_L);
    if (modifiers & Qt::ShiftModifier)
        mods.push_back(XK_Shift_L);
    if (modifiers & Qt::MetaModifier)
        mods.push_back(XK_Super_L);

    const int before = counter()->keyReleases;
    for (KeySym m : mods)
        fakeKey(dpy, m, true);
    fakeKey(dpy, sym, true);
    fakeKey(dpy, sym, false);
    for (auto m = mods.rbegin(); m != mods.rend(); ++m)
        fakeKey(dpy, *m, false);
    XSync(dpy, False);
    awaitDelivery(counter()->keyReleases, before);
    return true;
}

bool xType(const QString &text)
{
    Display *dpy = display();
    if (!dpy)
        return false;
    for (const QChar ch : text) {
        const KeySym sym = ch == QLatin1Char('\n') ? XK_Return : KeySym(ch.unicode());
        if (ch.unicode() > 0xff)
            return false;
        bool shift = false;
        const KeyCode code = keyCodeFor(dpy, sym, &shift);
        if (code == 0)
            return false;
        const int before = counter()->keyReleases;
        if (shift)
            fakeKey(dpy, XK_Shift_L, true);
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        if (shift)
            fakeKey(dpy, XK_Shift_L, false);
        XSync(dpy, False);
        if (g_inputToOtherProgram == 0)
            waitUntil([&] { return counter()->keyReleases > before; }, 1000);
    }
    xSettle();
    return true;
}

void xSettle(int ms)
{
    if (Display *dpy = display())
        XSync(dpy, False);
    spin(ms);
}

bool xWaitFramed(QWidget *window)
{
    return QTest::qWaitForWindowExposed(window)
           && waitUntil([window] { return window->frameGeometry().top() < window->geometry().top(); }, 5000);
}

bool xResizeOuter(QWidget *window, QSize outer, int settleMs)
{
    const QSize extra = window->frameGeometry().size() - window->size();
    window->resize(outer - extra);
    const bool done = waitUntil([window, outer] { return window->frameGeometry().size() == outer; }, 3000);
    xSettle(settleMs);
    return done;
}

bool xScrollIntoView(QScrollArea *scroller, QWidget *w)
{
    if (!scroller)
        return false;
    const auto onScreen = [](const QWidget *x) { return QRect(x->mapToGlobal(QPoint(0, 0)), x->size()); };
    const auto visibleArea = [&] { return onScreen(scroller->viewport()); };
    for (int i = 0; i < 40; ++i) {
        const QRect area = visibleArea();
        const QRect r = onScreen(w);
        if (area.contains(r))
            return true;
        for (QScrollBar *bar : {scroller->verticalScrollBar(), scroller->horizontalScrollBar()}) {
            if (!bar->isVisible())
                continue;
            const bool vertical = bar->orientation() == Qt::Vertical;
            const int wantFrom = vertical ? r.top() : r.left();
            const int wantTo = vertical ? r.bottom() : r.right();
            const int areaFrom = vertical ? area.top() : area.left();
            const int areaTo = vertical ? area.bottom() : area.right();
            int step = 0;
            if (wantTo > areaTo && bar->value() < bar->maximum())
                step = 1;
            else if (wantFrom < areaFrom && bar->value() > bar->minimum())
                step = -1;
            if (step == 0)
                continue;
            // Just inside the bar's far end (or its near end), past the arrows.
            const QPoint at = vertical ? QPoint(bar->width() / 2, step > 0 ? bar->height() - 20 : 20)
                                       : QPoint(step > 0 ? bar->width() - 20 : 20, bar->height() / 2);
            const int before = bar->value();
            if (!xClick(bar, at))
                return false;
            // Next to the bar's end lies the handle itself: then its arrow.
            if (!waitUntil([bar, before] { return bar->value() != before; }, 500)) {
                const QPoint arrow = vertical ? QPoint(bar->width() / 2, step > 0 ? bar->height() - 4 : 4)
                                              : QPoint(step > 0 ? bar->width() - 4 : 4, bar->height() / 2);
                if (!xClick(bar, arrow))
                    return false;
                waitUntil([bar, before] { return bar->value() != before; }, 2000);
            }
        }
        xSettle(50);
        if (!area.contains(onScreen(w)) && onScreen(w) == r) {
            qWarning() << w->objectName() << "at" << r << "stays outside" << area;
            return false;
        }
    }
    return visibleArea().contains(onScreen(w));
}

XWindowSeen xWindowNamed(const QString &title, const QString &display)
{
    QProcess p;
    const QString on = display.isEmpty() ? xDisplay() : display;
    QStringList args{QStringLiteral("-name"), title};
    if (!on.isEmpty())
        args << QStringLiteral("-display") << on;
    p.start(QStringLiteral("xwininfo"), args);
    if (!p.waitForFinished(5000) || p.exitCode() != 0)
        return {};
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const auto number = [&out](const char *label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        const auto m = re.match(out);
        return m.hasMatch() ? m.captured(1).toInt() : INT_MIN;
    };
    XWindowSeen w;
    w.origin = QPoint(number("Absolute upper-left X"), number("Absolute upper-left Y"));
    w.viewable = w.origin.x() != INT_MIN && out.contains(QStringLiteral("Map State: IsViewable"));
    return w;
}

bool xScreenshot(const QString &path)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->grabWindow(0).save(path, "PNG");
}

QString xWindowTitle(const QWidget *window)
{
    Display *dpy = display();
    if (!dpy)
        return QString();
    XSync(dpy, False);
    const Atom name = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString title;
    if (XGetWindowProperty(dpy, Window(window->winId()), name, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success
        && data) {
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
    }
    return title;
}

bool xWindowIconic(const QWidget *window)
{
    Display *dpy = display();
    if (!dpy)
        return false;
    XSync(dpy, False);
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool iconic = false;
    if (XGetWindowProperty(dpy, Window(window->winId()), wmState, 0, 2, False, wmState, &type, &format, &count,
                           &after, &data) == Success
        && data) {
        constexpr long kIconicState = 3;
        iconic = format == 32 && count >= 1 && reinterpret_cast<const long *>(data)[0] == kIconicState;
        XFree(data);
    }
    return iconic;
}

bool xRequestClose(const QWidget *window)
{
    Display *dpy = display();
    if (!dpy || !window->windowHandle())
        return false;
    // What wmctrl -c sends: the window manager passes it on as WM_DELETE_WINDOW.
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(window->windowHandle()->winId());
    e.xclient.message_type = XInternAtom(dpy, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2; // from a pager or a tool, as wmctrl says
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(dpy, False);
    return true;
}

} // namespace qm::test

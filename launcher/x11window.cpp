#include "launcher/x11window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <string>
#include <vector>

namespace qm::launcher {

namespace {

// A window may vanish between being listed and being asked about.
int IgnoreXError(Display *, XErrorEvent *) { return 0; }

struct Atoms {
    Atom netWmName, utf8String, role, wmCheck, wmState, netWmState, maxVert, maxHorz,
        activeWindow, netWmPid;
    explicit Atoms(Display *d)
    {
        const char *names[] = {"_NET_WM_NAME", "UTF8_STRING", "WM_WINDOW_ROLE",
                               "_NET_SUPPORTING_WM_CHECK", "WM_STATE", "_NET_WM_STATE",
                               "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                               "_NET_ACTIVE_WINDOW", "_NET_WM_PID"};
        Atom a[10];
        XInternAtoms(d, const_cast<char **>(names), 10, False, a);
        netWmName = a[0]; utf8String = a[1]; role = a[2]; wmCheck = a[3]; wmState = a[4];
        netWmState = a[5]; maxVert = a[6]; maxHorz = a[7]; activeWindow = a[8]; netWmPid = a[9];
    }
};

// One property: its bytes (8-bit formats) or its items as longs (32-bit formats).
struct Property {
    bool found = false;
    std::string bytes;
    std::vector<unsigned long> items;
};

Property GetProperty(Display *d, Window w, Atom name, Atom type = AnyPropertyType)
{
    Property p;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, w, name, 0, 1 << 16, False, type, &actualType, &format, &count,
                           &rest, &data) != Success) {
        return p;
    }
    if (data && actualType != None) {
        p.found = true;
        if (format == 8) {
            p.bytes.assign(reinterpret_cast<char *>(data), count);
        } else if (format == 32) {
            const auto *longs = reinterpret_cast<unsigned long *>(data);
            p.items.assign(longs, longs + count);
        }
    }
    if (data)
        XFree(data);
    return p;
}

// True when an EWMH window manager runs: its check window names itself.
bool HasWindowManager(Display *d, Window root, const Atoms &a)
{
    const Property check = GetProperty(d, root, a.wmCheck, XA_WINDOW);
    if (check.items.empty())
        return false;
    const Property self = GetProperty(d, Window(check.items[0]), a.wmCheck, XA_WINDOW);
    return !self.items.empty() && self.items[0] == check.items[0];
}

// The client window inside a window manager's frame, or none.
Window ClientWindow(Display *d, Window w, const Atoms &a, int depth)
{
    if (GetProperty(d, w, a.wmState).found)
        return w;
    if (depth == 0)
        return None;
    Window rootRet, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = None;
    if (XQueryTree(d, w, &rootRet, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && found == None; ++i)
            found = ClientWindow(d, children[i], a, depth - 1);
    }
    if (children)
        XFree(children);
    return found;
}

// Every client window: a managed one inside its frame, an unmanaged one (no
// window manager, or withdrawn) as the root's child itself.
std::vector<Window> TopLevelWindows(Display *d, Window root, const Atoms &a)
{
    std::vector<Window> windows;
    Window rootRet, parent, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, root, &rootRet, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n; ++i) {
            const Window client = ClientWindow(d, children[i], a, 3);
            windows.push_back(client != None ? client : children[i]);
        }
    }
    if (children)
        XFree(children);
    return windows;
}

std::string Title(Display *d, Window w, const Atoms &a)
{
    Property name = GetProperty(d, w, a.netWmName, a.utf8String);
    if (!name.found)
        name = GetProperty(d, w, XA_WM_NAME);
    return name.bytes;
}

constexpr unsigned long kWithdrawn = 0;

// A window the user can see or has minimised: with a window manager, one it
// manages; without one, one that is mapped.
bool Shown(Display *d, Window w, const Atoms &a, bool wm)
{
    if (wm) {
        const Property state = GetProperty(d, w, a.wmState);
        return !state.items.empty() && state.items[0] != kWithdrawn;
    }
    XWindowAttributes attr;
    return XGetWindowAttributes(d, w, &attr) && attr.map_state != IsUnmapped;
}

struct Found {
    Window window = None;
    bool titled = false; // the main window's exact title
};

// Windows titled exactly kMainWindowTitle, and when pid is given any shown
// window of that process. The process's own windows come first, then the
// title, then the role, then the largest.
Found FindMainWindow(Display *d, Window root, const Atoms &a, bool wm, long pid)
{
    Found best;
    int bestRank = -1;
    long bestArea = -1;
    for (Window w : TopLevelWindows(d, root, a)) {
        const bool titled = Title(d, w, a) == kMainWindowTitle;
        const Property owner = GetProperty(d, w, a.netWmPid, XA_CARDINAL);
        const bool ours = pid > 0 && !owner.items.empty() && long(owner.items[0]) == pid;
        if ((!titled && !ours) || !Shown(d, w, a, wm))
            continue;
        const bool hasRole = GetProperty(d, w, a.role, XA_STRING).bytes == kMainWindowRole;
        const int rank = (ours ? 4 : 0) + (titled ? 2 : 0) + (hasRole ? 1 : 0);
        XWindowAttributes attr;
        const long area = XGetWindowAttributes(d, w, &attr) ? long(attr.width) * attr.height : 0;
        if (rank > bestRank || (rank == bestRank && area > bestArea)) {
            best = {w, titled};
            bestRank = rank;
            bestArea = area;
        }
    }
    return best;
}

void SendToWindowManager(Display *d, Window root, Window w, Atom type, long l0, long l1, long l2,
                         long l3)
{
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// Adds the maximised states to the window's own _NET_WM_STATE, which is the
// client's to set while no window manager handles the window.
void SetMaximizedState(Display *d, Window w, const Atoms &a)
{
    std::vector<unsigned long> states = GetProperty(d, w, a.netWmState, XA_ATOM).items;
    for (Atom s : {a.maxVert, a.maxHorz}) {
        bool present = false;
        for (unsigned long x : states)
            present = present || x == s;
        if (!present)
            states.push_back(s);
    }
    XChangeProperty(d, w, a.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(states.data()), int(states.size()));
}

void ShowMaximized(Display *d, Window root, Window w, const Atoms &a, bool wm)
{
    constexpr long kAdd = 1;
    constexpr long kSourcePager = 2;
    const Property state = GetProperty(d, w, a.wmState);
    if (wm && !state.items.empty() && state.items[0] != kWithdrawn) {
        SendToWindowManager(d, root, w, a.netWmState, kAdd, long(a.maxVert), long(a.maxHorz),
                            kSourcePager);
        SendToWindowManager(d, root, w, a.activeWindow, kSourcePager, CurrentTime, 0, 0);
        return;
    }
    SetMaximizedState(d, w, a);
    XMapRaised(d, w);
    if (wm) {
        // The window manager maximises a window it is about to manage by its state.
        SendToWindowManager(d, root, w, a.activeWindow, kSourcePager, CurrentTime, 0, 0);
        return;
    }
    XWindowAttributes rootAttr;
    if (XGetWindowAttributes(d, root, &rootAttr))
        XMoveResizeWindow(d, w, 0, 0, unsigned(rootAttr.width), unsigned(rootAttr.height));
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
}

// Brings the window to the front as it is, out of its icon when minimised.
void ShowRestored(Display *d, Window root, Window w, const Atoms &a, bool wm)
{
    constexpr long kSourcePager = 2;
    // Activating an iconic window restores it.
    if (wm) {
        SendToWindowManager(d, root, w, a.activeWindow, kSourcePager, CurrentTime, 0, 0);
    } else {
        XMapRaised(d, w);
        XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    }
}

} // namespace

RaiseResult RaiseMainWindow(long pid, RaiseHow how)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return RaiseResult::NoDisplay;
    XSetErrorHandler(IgnoreXError);
    const Atoms a(d);
    RaiseResult result = RaiseResult::NotFound;
    for (int s = 0; s < ScreenCount(d) && result == RaiseResult::NotFound; ++s) {
        const Window root = RootWindow(d, s);
        const bool wm = HasWindowManager(d, root, a);
        const Found found = FindMainWindow(d, root, a, wm, pid);
        if (found.window == None)
            continue;
        // Only the main window itself is maximised, never a dialog of its program.
        if (how == RaiseHow::Maximized && found.titled)
            ShowMaximized(d, root, found.window, a, wm);
        else
            ShowRestored(d, root, found.window, a, wm);
        result = RaiseResult::Raised;
    }
    XSync(d, False);
    XCloseDisplay(d);
    return result;
}

} // namespace qm::launcher

#pragma once

// A top-level window on a screen smaller than the window: its controls lie on
// a surface that the window scrolls, and the window, frame included, keeps
// inside the screen's available area.

#include <QSize>

class QScrollArea;
class QWidget;

namespace qm {

// A scroll area without a frame whose surface takes the area's size, and at
// least the surface's minimum size: a window smaller than that scrolls it.
// The area takes surface as its widget.
QScrollArea *NewClientScroller(QWidget *parent, QWidget *surface);

// Gives a fixed-size window (a dialog) a client area of clientSize whose
// controls lie on such a surface, and keeps the window inside its screen each
// time it is shown. Returns the surface: the parent for the controls. A
// surface of the caller's (one that paints) may be passed.
QWidget *SetScrolledClient(QWidget *window, QSize clientSize, QWidget *surface = nullptr);

// The client size of a fixed-size window whose surface is wanted big, in room:
// the window is shrunk to room, and where it scrolls in one direction it takes
// the scroll bar's extent more in the other, as far as room allows, so that it
// does not scroll that way too.
QSize FittedClientSize(QSize wanted, QSize room, int scrollBarExtent);

// Keeps the window and its frame inside its screen's available area: a larger
// one is shrunk to it (a window of SetScrolledClient to FittedClientSize) and
// one that stands over an edge is moved inside. The frame is taken into
// account once the window is on screen.
void KeepInsideScreen(QWidget *window);

} // namespace qm

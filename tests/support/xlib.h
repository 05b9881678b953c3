#pragma once

// Xlib and the extensions the X tests drive input with, without the macros
// of Xlib whose names clash with Qt's (include it after Qt's headers).

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef Expose
#undef None
#undef Bool
#undef Status

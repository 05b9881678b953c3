#include "platform/twips.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Outer rectangle: the frame for windows, the geometry for child widgets.
QRect outerRect(const QWidget *w)
{
    return w->isWindow() ? w->frameGeometry() : w->geometry();
}

// Width and height that the frame adds to the client area.
QSize frameExtra(const QWidget *w)
{
    if (!w->isWindow())
        return QSize(0, 0);
    return w->frameGeometry().size() - w->size();
}

bool place(QWidget *w, double l, double t, double width, double height)
{
    if (!w || std::isnan(l) || std::isnan(t) || std::isnan(width) || std::isnan(height) || width < 0
        || height < 0)
        return false;
    const QSize extra = frameExtra(w);
    w->move(twipsToPx(l), twipsToPx(t));
    w->resize(qMax(0, twipsToPx(width) - extra.width()), qMax(0, twipsToPx(height) - extra.height()));
    return true;
}

} // namespace

int twipsToPx(double tw)
{
    if (std::isnan(tw))
        return 0;
    // Keep clear of the int range; no widget is anywhere near this.
    constexpr double kLimit = 1e7;
    return int(std::lround(std::clamp(tw, -kLimit * kTwipsPerPixel, kLimit * kTwipsPerPixel) / kTwipsPerPixel));
}

int pxToTwips(int px) { return px * kTwipsPerPixel; }

int twLeft(const QWidget *w) { return pxToTwips(outerRect(w).x()); }
int twTop(const QWidget *w) { return pxToTwips(outerRect(w).y()); }
int twWidth(const QWidget *w) { return pxToTwips(outerRect(w).width()); }
int twHeight(const QWidget *w) { return pxToTwips(outerRect(w).height()); }

bool setTwLeft(QWidget *w, double tw)
{
    return w && place(w, tw, twTop(w), twWidth(w), twHeight(w));
}

bool setTwTop(QWidget *w, double tw)
{
    return w && place(w, twLeft(w), tw, twWidth(w), twHeight(w));
}

bool setTwWidth(QWidget *w, double tw)
{
    return w && place(w, twLeft(w), twTop(w), tw, twHeight(w));
}

bool setTwHeight(QWidget *w, double tw)
{
    return w && place(w, twLeft(w), twTop(w), twWidth(w), tw);
}

bool setTwGeometry(QWidget *w, double l, double t, double width, double height)
{
    return place(w, l, t, width, height);
}

} // namespace qm

#pragma once

class QWidget;

namespace qm {

// Positions and sizes in twips, 15 to the pixel. For a top-level window the
// position and size are those of its outer frame, as far as the frame is
// known (before the first show on X11 it counts as zero wide).

constexpr int kTwipsPerPixel = 15;

int twipsToPx(double tw); // rounded to the nearest pixel
int pxToTwips(int px);

int twLeft(const QWidget *w);
int twTop(const QWidget *w);
int twWidth(const QWidget *w);
int twHeight(const QWidget *w);

// A negative width or height is refused: the widget stays as it was and the
// result is false.
bool setTwLeft(QWidget *w, double tw);
bool setTwTop(QWidget *w, double tw);
bool setTwWidth(QWidget *w, double tw);
bool setTwHeight(QWidget *w, double tw);
bool setTwGeometry(QWidget *w, double l, double t, double width, double height);

} // namespace qm

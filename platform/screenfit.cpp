#include "platform/screenfit.h"

#include "platform/windowframe.h"

#include <QEvent>
#include <QFrame>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace qm {

namespace {

// The client size a window of SetScrolledClient asks for.
constexpr char kClientSizeProperty[] = "qm_clientSize";

// Keeps its window inside the screen each time the window is shown.
class ShowWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            KeepInsideScreen(static_cast<QWidget *>(watched));
        return false;
    }
};

// Gives the window its size within room: a window of SetScrolledClient the
// fitted client size, any other its own size or less.
void fitInto(QWidget *window, QSize room)
{
    const QVariant wanted = window->property(kClientSizeProperty);
    if (!wanted.isValid()) {
        window->resize(window->size().boundedTo(room));
        return;
    }
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    const QSize fitted = FittedClientSize(wanted.toSize(), room, bar);
    if (fitted != window->size())
        window->setFixedSize(fitted);
}

} // namespace

QScrollArea *NewClientScroller(QWidget *parent, QWidget *surface)
{
    auto *scroller = new QScrollArea(parent);
    scroller->setObjectName(QStringLiteral("clientScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    if (surface->objectName().isEmpty())
        surface->setObjectName(QStringLiteral("client"));
    scroller->setWidget(surface);
    return scroller;
}

QWidget *SetScrolledClient(QWidget *window, QSize clientSize, QWidget *surface)
{
    if (!surface)
        surface = new QWidget;
    surface->setMinimumSize(clientSize);
    surface->resize(clientSize);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(NewClientScroller(window, surface));
    window->setProperty(kClientSizeProperty, clientSize);
    window->setFixedSize(clientSize);
    window->installEventFilter(new ShowWatcher(window));
    return surface;
}

QSize FittedClientSize(QSize wanted, QSize room, int scrollBarExtent)
{
    bool vertical = wanted.height() > room.height();
    bool horizontal = wanted.width() > room.width();
    if (vertical && !horizontal)
        horizontal = wanted.width() + scrollBarExtent > room.width();
    if (horizontal && !vertical)
        vertical = wanted.height() + scrollBarExtent > room.height();
    QSize size = wanted;
    if (vertical)
        size.rwidth() += scrollBarExtent;
    if (horizontal)
        size.rheight() += scrollBarExtent;
    return size.boundedTo(room).expandedTo(QSize(1, 1));
}

void KeepInsideScreen(QWidget *window)
{
    if (!window->screen())
        return;
    fitInto(window, window->screen()->availableGeometry().size());
    // The frame's size is known once the window manager has framed the window.
    WhenOnScreen(window, [window] {
        if (window->isMaximized() || window->isFullScreen() || !window->screen())
            return;
        const QRect available = window->screen()->availableGeometry();
        const QRect outer = window->frameGeometry();
        if (available.contains(outer))
            return;
        const QSize extra = outer.size() - window->size();
        fitInto(window, available.size() - extra);
        const QSize fitted = window->size() + extra;
        // The top left corner in view first, should the window still be larger.
        const int left = std::max(available.left(), std::min(outer.left(), available.right() + 1 - fitted.width()));
        const int top = std::max(available.top(), std::min(outer.top(), available.bottom() + 1 - fitted.height()));
        window->move(left, top);
    }, 5000);
}

} // namespace qm

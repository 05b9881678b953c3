#include "mainwindow/splitterhandle.h"

#include "platform/twips.h"

#include <QMouseEvent>

namespace qm {

SplitterHandle::SplitterHandle(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::SizeHorCursor);
    setMouseTracking(false);
}

void SplitterHandle::mousePressEvent(QMouseEvent *event)
{
    emit MouseDown(pxToTwips(qRound(event->position().x())));
}

void SplitterHandle::mouseMoveEvent(QMouseEvent *event)
{
    emit MouseMove(pxToTwips(qRound(event->position().x())));
}

void SplitterHandle::mouseReleaseEvent(QMouseEvent *event)
{
    emit MouseUp(pxToTwips(qRound(event->position().x())));
}

} // namespace qm

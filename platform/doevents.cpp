#include "platform/doevents.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace qm {

void DoEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool InsideBrowserCall()
{
    return false;
}

} // namespace qm

#include "mainwindow/mainform.h"

namespace qm {

void MainForm::ProcessPendingMailto()
{
}

void MainForm::WebBrowser3_NavigateComplete2(const QString &)
{
}

void MainForm::WebBrowser3_DocumentComplete(const QString &)
{
}

} // namespace qm

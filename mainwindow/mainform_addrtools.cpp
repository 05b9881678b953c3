// Finding, importing and adding a message's sender: not built yet.
#include "mainwindow/mainform.h"

namespace qm {

void MainForm::findaddress_Click()
{
}

void MainForm::Import_Click()
{
}

void MainForm::addfrommsg_Click()
{
}

} // namespace qm

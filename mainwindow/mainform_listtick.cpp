// Ticking rows of the service's message list: not built yet.
#include "mainwindow/mainform.h"

namespace qm {

void MainForm::Command1_Click()
{
}

void MainForm::Command2_Click()
{
}

void MainForm::checkspam_Click()
{
}

void MainForm::checkunread_Click()
{
}

void MainForm::checkgroup_Click()
{
}

void MainForm::uncheckall_Click()
{
}

} // namespace qm

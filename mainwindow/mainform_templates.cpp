// E-mail templates: not built yet.
#include "mainwindow/mainform.h"

namespace qm {

void MainForm::Command4_Click()
{
}

void MainForm::CommandTemplate_Click()
{
}

void MainForm::editttemplate_Click()
{
}

} // namespace qm

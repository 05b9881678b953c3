// Mail merge: not built yet.
#include "mainwindow/mainform.h"

namespace qm {

void MainForm::Command5_Click()
{
}

void MainForm::mailmerge_Click()
{
}

} // namespace qm

// Opening the mail-merge window.
#include "mainwindow/mainform.h"

#include "mainwindow/dialogmerge.h"
#include "platform/controls.h"

namespace qm {

void MainForm::Command5_Click()
{
    if (TabStrip2->SelectedIndex() != 2)
        TabStrip2->selectTab(2);
    DialogMerge::showDialog(this);
}

void MainForm::mailmerge_Click()
{
    Command5_Click();
}

} // namespace qm

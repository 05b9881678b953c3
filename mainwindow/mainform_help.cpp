#include "mainwindow/mainform.h"

#include "platform/doevents.h"
#include "platform/helpviewer.h"
#include "platform/timer.h"

namespace qm {

void MainForm::ShowHelpTopic(int topic)
{
    qm::ShowHelpTopic(help_file, topic);
}

void MainForm::ShowHelpContents()
{
    qm::ShowHelpContents(help_file);
}

void MainForm::helpcontents_Click()
{
    ShowHelpContents();
}

void MainForm::CommandDefBrowser_Click()
{
    ShowHelpTopic(5002);
}

void MainForm::Timer2_Timer()
{
    Timer2->setInterval(1000);
    DoEvents();
    ProcessPendingMailto();
}

} // namespace qm

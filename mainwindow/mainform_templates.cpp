#include "mainwindow/mainform.h"

#include "mainwindow/dialogtemplate.h"
#include "platform/controls.h"
#include "platform/msgbox.h"

namespace qm {

void MainForm::Command4_Click()
{
    if (ComboTemplate->ListIndex() < 0) {
        MsgBox(this, QStringLiteral("You must select a template."), MsgButtons::OK, MsgIcon::None, APP_NAME);
        return;
    }
    insert_template = true;
    DialogTemplate::unload();
    DialogTemplate::showModal(this);
}

void MainForm::CommandTemplate_Click()
{
    insert_template = false;
    DialogTemplate::showModal(this);
}

void MainForm::editttemplate_Click()
{
    CommandTemplate_Click();
}

} // namespace qm

#include "mainwindow/mainform.h"

#include "mainwindow/about.h"
#include "platform/controls.h"
#include "platform/webbrowser.h"

#include <QPushButton>

namespace qm {

void MainForm::Toolbar1_ButtonClick(const QString &key)
{
    if (key == u"go") {
        WebBrowser1->Navigate(AddressCombo->Text());
        if (TabStrip2->SelectedIndex() != 1)
            TabStrip2->selectTab(1);
    } else if (key == u"back") {
        WebBrowser1->GoBack();
    } else if (key == u"forward") {
        WebBrowser1->GoForward();
    } else if (key == u"refresh") {
        WebBrowser1->Refresh();
        WebBrowser3->Refresh();
    } else if (key == u"stop") {
        WebBrowser1->Stop();
        WebBrowser3->Stop();
    } else if (key == u"yahoo" || key == u"hotmail") {
        AddressCombo->setText(key == u"yahoo" ? TextYahoo->Text() : TextHotmail->Text());
        WebBrowser1->Navigate(AddressCombo->Text());
        if (TabStrip2->SelectedIndex() != 1)
            TabStrip2->selectTab(1);
    } else if (key == u"help") {
        ShowHelpContents();
    }
}

void MainForm::Toolbar2_ButtonClick(const QString &key)
{
    if (key == u"new")
        FileNewProject_Click();
    else if (key == u"open")
        OpenProject_Click();
    else if (key == u"add")
        AddAddressRow();
    else if (key == u"remove")
        DeleteSelectedAddresses();
    else if (key == u"find")
        findaddress_Click();
    else if (key == u"addmsg")
        addfrommsg_Click();
    else if (key == u"setto")
        Web_InsertField(0);
    else if (key == u"setcc")
        Web_InsertField(1);
    else if (key == u"setbcc")
        Web_InsertField(2);
    else if (key == u"expand")
        expandpane_Click();
}

void MainForm::AddressCombo_Click()
{
    const QString address = AddressCombo->Text();
    if (!address.trimmed().isEmpty())
        WebBrowser1->Navigate(address);
}

void MainForm::AddressCombo_KeyDown(int keyCode, int)
{
    if (keyCode == 13)
        AddressCombo_Click();
}

void MainForm::Form_KeyDown(int, int)
{
}

int MainForm::Form_KeyPress(int keyAscii)
{
    return keyAscii == 9 ? 0 : keyAscii;
}

void MainForm::Form_Activate()
{
}

void MainForm::Command7_Click()
{
    TextSpam->show();
    TextSpam->raise();
    SpamClose->show();
}

void MainForm::SpamClose_Click()
{
    TextSpam->hide();
    SpamClose->hide();
}

void MainForm::exit_Click()
{
    close();
}

void MainForm::AboutVBEdit_Click()
{
    ShowAboutModal(this);
}

} // namespace qm

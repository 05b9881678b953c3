#include "mainwindow/mainform.h"

#include "automation/sitepages.h"
#include "platform/controls.h"
#include "platform/doevents.h"
#include "platform/htmldom.h"
#include "platform/profile.h"
#include "platform/timer.h"
#include "platform/webbrowser.h"

namespace qm {

bool MainForm::ComposeFormShown()
{
    if (WebBrowser3->NavigationPending())
        return false;
    try {
        const ComposeFormNames &names = ComposeFormFields(ServiceFromAddress(WebBrowser1->LocationURL()));
        WebBrowser3->Document().Forms(names.form).elements(names.to);
        return true;
    } catch (const DomError &) {
        return false;
    }
}

void MainForm::ProcessPendingMailto()
{
    // A merge pass or a fill that waits owns the compose form: the hand-over
    // stays in the settings file until they have ended.
    if (mailto_retry || doing_merge || fills_running > 0 || replace_questions > 0)
        return;
    // The compose tab shows a page without the form that is still loading
    // (a message sent by hand on its way): the next tick looks again.
    const bool composeShown = TabStrip2->SelectedIndex() == 2;
    if (composeShown && !started_for_mailto && (WebBrowser3->Busy() || WebBrowser3->NavigationPending())
        && !ComposeFormShown())
        return;
    const QString S = QStringLiteral("Settings");
    {
        // Taking the text and emptying the key is one step for the launcher:
        // a hand-over it writes meanwhile waits and is not emptied unread.
        const ProfileLock lock(ini_file);
        mailto_text = GetIni(S, QStringLiteral("mailto"), QString());
        if (mailto_text.isEmpty())
            return;
        SetIni(S, QStringLiteral("bug"), QStringLiteral("7777"));
        SetIni(S, QStringLiteral("mailto"), QString());
        SetIni(S, QStringLiteral("bug"), QStringLiteral("7788"));
    }
    DoEvents();
    if (started_for_mailto) {
        // The fill waits for the compose page that the tab switch loads; a
        // message the user is writing there is asked about first, and kept,
        // it drops the link.
        mailto_retry = true;
        started_for_mailto = false;
        TabStrip2->selectTab(2);
        return;
    }
    // The compose tab stays selected, so no tab switch brings a compose page
    // back after a message was sent from it: load one for the fill.
    if (TabStrip2->SelectedIndex() == 2 && !WebBrowser3->Busy() && !WebBrowser3->NavigationPending()
        && !ComposeFormShown()) {
        if (const auto compose = ComposeAddress(WebBrowser1->LocationURL()))
            WebBrowser3->Navigate(*compose);
    }
    ReplyOrForward(5);
    SetIni(S, QStringLiteral("bug"), QStringLiteral("8888"));
}

void MainForm::WebBrowser3_NavigateComplete2(const QString &)
{
    if (started_for_mailto && WebBrowser3->LocationURL().toLower().contains(QStringLiteral("compose"))) {
        Timer2->setInterval(1000);
        Timer2->setEnabled(true);
    }
}

void MainForm::WebBrowser3_DocumentComplete(const QString &)
{
    // What waits for the compose page goes into a compose form only: never
    // into a form a merge pass works on, never on the page that follows a
    // sent message.
    if ((!to_retry && !mailto_retry) || doing_merge || replace_questions > 0 || !ComposeFormShown())
        return;
    if (to_retry) {
        // Cleared before the replay: an insertion that has to wait again (the
        // user moved to another tab) sets it anew and stays pending.
        to_retry = false;
        Web_InsertField(to_retry_which);
    }
    if (mailto_retry && !replaying_mailto) {
        // A further document completion while the replayed fill still waits
        // for its form starts nothing more.
        replaying_mailto = true;
        ReplyOrForward(5);
        replaying_mailto = false;
        mailto_retry = false;
    }
}

} // namespace qm

#include "mainwindow/mainform.h"

#include "platform/controls.h"
#include "platform/doevents.h"
#include "platform/profile.h"
#include "platform/timer.h"
#include "platform/webbrowser.h"

namespace qm {

void MainForm::ProcessPendingMailto()
{
    if (mailto_retry)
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
        // The fill waits for the compose page that the tab switch loads.
        mailto_retry = true;
        started_for_mailto = false;
        TabStrip2->selectTab(2);
        return;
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

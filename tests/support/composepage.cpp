#include "support/composepage.h"

#include "support/testsupport.h"
#include "support/webtestmain.h"

#include "mainwindow/mainform.h"
#include "platform/controls.h"
#include "platform/htmldom.h"
#include "platform/webbrowser.h"
#include "stores/savedmessage.h"

#include <QCoreApplication>
#include <QDir>

namespace qm::test {

QString inboxOf(const QString &service)
{
    return service == u"yahoo" ? kYahooInbox : kHotmailInbox;
}

QString composeOf(const QString &service)
{
    return service == u"yahoo" ? kYahooCompose : kHotmailCompose;
}

bool putLunchMessage(const QString &folder)
{
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return false;
    SavedMessage msg;
    msg.from = QStringLiteral("Ann Lee <ann@x.test>");
    msg.to = QStringLiteral("bob@y.test");
    msg.subject = QStringLiteral("Lunch");
    msg.date = QStringLiteral("Mon, 9 Dec 2002 10:22:33 -0800");
    msg.body = QStringLiteral("See you at noon.");
    return writeFile(folder + SavedMessageFileName(msg), SavedMessageContent(msg));
}

QString sendPathOf(const QString &service)
{
    return service == u"yahoo" ? QStringLiteral("mail.yahoo.test/ym/Send")
                               : QStringLiteral("www.hotmail.test/cgi-bin/sendmsg");
}

QString sentPageOf(const QString &service)
{
    return service == u"yahoo" ? QStringLiteral("http://mail.yahoo.test/ym/ShowFolder?box=Inbox&sent=1")
                               : QStringLiteral("http://www.hotmail.test/cgi-bin/HoTMail?sent=1");
}

QString composeField(WebBrowser *b, const QString &service, QLatin1String ComposeFormNames::*name)
{
    const ComposeFormNames &n = ComposeFormFields(service);
    return lf(b->Document().Forms(n.form).elements(n.*name).value());
}

void setComposeField(WebBrowser *b, const QString &service, QLatin1String ComposeFormNames::*name,
                     const QString &text)
{
    const ComposeFormNames &n = ComposeFormFields(service);
    b->Document().Forms(n.form).elements(n.*name).setValue(text);
}

bool showInboxAndCompose(MainForm *m, const QString &inbox, const QString &composeAddress)
{
    if (m->TabStrip2->SelectedIndex() != 1)
        m->TabStrip2->selectTab(1);
    if (!navigateAndWait(m->WebBrowser1, inbox)) {
        qWarning("the inbox %s did not load", qPrintable(inbox));
        return false;
    }
    // The mail tab's navigation preloads a compose page; let it finish first.
    if (!waitUntilIdle(m->WebBrowser3)) {
        qWarning("the preloaded compose page did not finish");
        return false;
    }
    if (!navigateAndWait(m->WebBrowser3, composeAddress)) {
        qWarning("the compose page %s did not load", qPrintable(composeAddress));
        return false;
    }
    return true;
}

bool waitForMailTab(MainForm *m, const QStringList &addresses, int timeoutMs)
{
    const auto rests = [&] {
        const QString shown = m->WebBrowser1->LocationURL();
        return !m->WebBrowser1->Busy() && addresses.contains(shown) && m->AddressCombo->Text() == shown;
    };
    // The load's own completion events may still be queued, and the program
    // may go on from the page in them: they run, then the mail tab is looked at again.
    for (int round = 0; round < 2; ++round) {
        if (!waitUntil(rests, timeoutMs)) {
            qWarning("the mail tab shows %s (address bar %s), not one of %s",
                     qPrintable(m->WebBrowser1->LocationURL()), qPrintable(m->AddressCombo->Text()),
                     qPrintable(addresses.join(QStringLiteral(", "))));
            return false;
        }
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

bool settleBrowsers(std::initializer_list<WebBrowser *> browsers, int timeoutMs)
{
    auto idle = [&] {
        for (WebBrowser *b : browsers) {
            if (b->Busy())
                return false;
        }
        return true;
    };
    // A finished load's queued events may start another load, and that one's
    // events the next (a signed-in page goes on to its inbox, whose arrival
    // preloads a compose page): idle counts once a pause has started nothing,
    // twice in a row.
    constexpr int kMaxRounds = 12;
    int quiet = 0;
    for (int round = 0; round < kMaxRounds && quiet < 2; ++round) {
        if (!waitUntil(idle, timeoutMs))
            return false;
        spin(40);
        quiet = idle() ? quiet + 1 : 0;
    }
    return quiet >= 2;
}

} // namespace qm::test

#include "mainwindow/mainform.h"

#include "automation/sitepages.h"
#include "platform/controls.h"
#include "platform/htmldom.h"
#include "platform/webbrowser.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <QWebEngineView>

namespace qm {

void MainForm::TabStrip2_Click()
{
    // A fresh compose page would replace a message the user is writing:
    // asked first; kept, the compose tab shows the form as it is.
    bool keepComposeForm = false;
    if (TabStrip2->SelectedIndex() == 2 && !did_insert)
        keepComposeForm = !MayReplaceComposeForm(WebBrowser3, ServiceFromAddress(WebBrowser1->LocationURL()));
    compose_form_kept = keepComposeForm;

    LabelSaved->hide();
    setPanelText(2, QString());
    SpamClose_Click();

    QWidget *const pages[8] = {WebBrowser1, ListMsg, Picture2, Picture3,
                               WebBrowser2, WebBrowser3, WebBrowser4, PictureSettings};
    // A focus inside a page that goes out of sight moves to the browser that
    // comes into view, not on to the address bar.
    QWidget *const focus = QApplication::focusWidget();
    auto showOnly = [&pages, focus](std::initializer_list<QWidget *> shown) {
        bool focusHidden = false;
        for (QWidget *page : pages) {
            const bool visible = std::find(shown.begin(), shown.end(), page) != shown.end();
            if (!visible && focus && (page == focus || page->isAncestorOf(focus)))
                focusHidden = true;
            page->setVisible(visible);
            if (visible)
                page->raise();
        }
        if (focusHidden)
            if (auto *browser = qobject_cast<WebBrowser *>(*shown.begin()))
                if (auto *view = browser->findChild<QWebEngineView *>())
                    view->setFocus();
    };

    switch (TabStrip2->SelectedIndex()) {
    case 1:
        showOnly({WebBrowser1});
        break;
    case 2:
        if (keepComposeForm) {
            // The link that waited for a fresh compose page goes with it.
            mailto_retry = false;
            showOnly({WebBrowser3});
            break;
        }
        if (const auto target = ComposeTabTarget(did_insert, WebBrowser1->LocationURL(),
                                                 WebBrowser3->LocationURL()))
            WebBrowser3->Navigate(*target);
        showOnly({WebBrowser3});
        ClearComposeForm();
        break;
    case 3:
        showOnly({ListMsg, Picture2, Picture3, WebBrowser2});
        ListMsg->raise();
        ComboFolders2_Click();
        if (!WebBrowser2->LocationURL().toLower().contains(QStringLiteral("blankmsg.htm")))
            ListMsg->setFocus();
        break;
    case 4:
        if (!WebBrowser4->LocationURL().contains(QStringLiteral("calendar"))) {
            if (WebBrowser1->LocationURL().contains(QStringLiteral("yahoo")))
                WebBrowser4->Navigate(QString::fromLatin1(kYahooCalendarPage));
            else
                WebBrowser4->Navigate(QString::fromLatin1(kHotmailCalendarPage));
        }
        showOnly({WebBrowser4});
        break;
    case 5:
        showOnly({PictureSettings});
        break;
    default:
        break;
    }
}

void MainForm::TabStrip1_Click()
{
}

void MainForm::WebBrowser1_NavigateComplete2(const QString &)
{
    const QString address = WebBrowser1->LocationURL();
    AddressCombo->setText(address);
    LabelSaved->hide();
    setPanelText(2, QString());
    if (CheckGotoInbox->Value() == 1) {
        if (const auto inbox = InboxRedirectTarget(address)) {
            WebBrowser1->Navigate(*inbox);
            return;
        }
    }
    if (const auto compose = ComposePreloadTarget(address, WebBrowser3->LocationURL()))
        WebBrowser3->Navigate(*compose);
}

void MainForm::WebBrowser1_BeforeNavigate2(const QString &, const QByteArray &postData)
{
    // A message sent from a compose page shown in the mail tab.
    const QString address = WebBrowser1->LocationURL();
    if (address.toLower().contains(QStringLiteral("compose")))
        WebBrowser3_BeforeNavigate2(address, postData);
}

void MainForm::WebBrowser1_ProgressChange(int progress, int progressMax)
{
    if (progress > 0 && progress < progressMax) {
        Progress1->show();
        Progress1->setMaximum(progressMax);
        Progress1->setValue(progress);
    } else {
        Progress1->hide();
    }
}

void MainForm::WebBrowser1_StatusTextChange(const QString &text)
{
    if (WebBrowser1->Visible())
        setPanelText(3, text);
}

void MainForm::WebBrowser2_StatusTextChange(const QString &text)
{
    if (WebBrowser2->Visible())
        setPanelText(3, text);
}

void MainForm::WebBrowser3_StatusTextChange(const QString &text)
{
    if (WebBrowser3->Visible())
        setPanelText(3, text);
}

void MainForm::WebBrowser4_StatusTextChange(const QString &text)
{
    if (WebBrowser4->Visible())
        setPanelText(3, text);
}

void MainForm::WebBrowser2_DocumentComplete(const QString &)
{
    if (WebBrowser2->Visible() &&
        !WebBrowser2->LocationURL().toLower().contains(QStringLiteral("blankmsg.htm")))
        ListMsg->setFocus();
}

void MainForm::ClearComposeForm()
{
    if (did_insert) {
        did_insert = false;
        return;
    }
    try {
        quillweb = ServiceFromAddress(WebBrowser1->LocationURL());
        const ComposeFormNames &f = ComposeFormFields(quillweb);
        HtmlDocument doc = WebBrowser3->Document();
        HtmlElement form = doc.Forms(f.form);
        for (QLatin1String field : {f.to, f.subject, f.cc, f.bcc, f.body})
            form.elements(field).setValue(QString());
        if (quillweb != u"yahoo")
            return;
        try {
            // The lookup falls back to other letter cases, which would find the
            // form's "PlainMsg" field on a page without the plain-text element.
            const HtmlElement plain = doc.All(kYahooPlainMsgId);
            if (plain.id() != kYahooPlainMsgId && plain.Name() != kYahooPlainMsgId)
                throw DomError(DomError::NotFound, QStringLiteral("no plainmsg element"));
            plain.setInnerHTML(QString());
        } catch (const DomError &) {
            doc.Member(kYahooComposeMember).Member(kYahooPlainMsgField).setValue(QString());
        }
        WebBrowser3->setVisible(false);
        WebBrowser3->setVisible(true);
    } catch (const DomError &) {
    }
}

} // namespace qm

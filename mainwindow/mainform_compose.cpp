#include "mainwindow/mainform.h"

#include "automation/composetext.h"
#include "automation/sitepages.h"
#include "platform/controls.h"
#include "platform/doevents.h"
#include "platform/htmldom.h"
#include "platform/msgbox.h"
#include "platform/webbrowser.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace qm {

namespace {

namespace Mode = ComposeFillMode;

// Pause between two looks for the compose form, events running meanwhile, so
// that a long wait does not keep a processor busy.
constexpr int kWaitPassPauseMs = 15;

void PauseBetweenPasses()
{
    QEventLoop loop;
    QTimer::singleShot(kWaitPassPauseMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// To, Cc, Bcc, subject and body of the compose form in target.
QStringList ComposeFieldValues(WebBrowser *target, const ComposeFormNames &names)
{
    const HtmlElement form = target->Document().Forms(names.form);
    QStringList values;
    for (const QLatin1String name : {names.to, names.cc, names.bcc, names.subject, names.body})
        values << form.elements(name).value();
    return values;
}

bool ComposeFormReachable(WebBrowser *target, const ComposeFormNames &names)
{
    // Until the page asked for has committed, the document shown is the old
    // one: a form found there would be replaced. Images or frames still
    // loading after the commit do not matter.
    if (target->NavigationPending())
        return false;
    try {
        target->Document().Forms(names.form).elements(names.to);
        return true;
    } catch (const DomError &) {
        return false;
    }
}

} // namespace

void MainForm::ReplyOrForward(int which)
{
    // A merge pass owns the compose form until it has ended.
    if (doing_merge)
        return;
    ++fills_running;
    const auto running = qScopeGuard([this] { --fills_running; });
    try {
        // 1. Entry.
        SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QStringLiteral("1"));
        WebBrowser *target = WebBrowser3;
        did_insert = true;
        // A Cancel left over from an earlier wait must not end this one.
        user_clicked_cancel = false;

        // 2. Tab and target browser.
        if (which < Mode::InsertTemplate) {
            if (TabStrip2->SelectedIndex() != 2)
                TabStrip2->selectTab(2);
        } else {
            const int selected = TabStrip2->SelectedIndex();
            if (selected >= 3 && selected <= 5)
                TabStrip2->selectTab(2);
            if (TabStrip2->SelectedIndex() == 1) {
                if (IsPageKind(WebBrowser1->LocationURL(), PageKind::ComposeLowerCased))
                    target = WebBrowser1;
                else
                    TabStrip2->selectTab(2);
            }
        }
        // Meant for the tab switch above; with no switch it would keep a
        // later, unrelated one from loading a fresh compose page.
        did_insert = false;

        // 3. Service, decided by the mail tab.
        quillweb = ServiceFromAddress(WebBrowser1->LocationURL());
        const bool yahoo = quillweb == QLatin1String("yahoo");
        const ComposeFormNames &names = ComposeFormFields(quillweb);
        SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QStringLiteral("2"));

        // 4. Inputs.
        QString to;
        QString cc;
        QString bcc;
        QString subject;
        QString body;
        if (which == Mode::ReplyWithText || which == Mode::ReplyBlank || which == Mode::Forward
            || which == Mode::SendAgain) {
            const HtmlDocument saved = WebBrowser2->Document();
            QString savedReplyTo;
            QString savedTo;
            if (which == Mode::ReplyWithText || which == Mode::ReplyBlank)
                savedReplyTo = saved.All(QStringLiteral("replyto")).innerText();
            else if (which == Mode::SendAgain)
                savedTo = saved.All(QStringLiteral("to")).innerText();
            const QString savedBody = saved.All(QStringLiteral("body")).innerText();
            const QString savedSubject = saved.All(QStringLiteral("subject")).innerText();
            const ComposeInputs in =
                SavedMessageInputs(which, savedReplyTo, savedTo, savedSubject, savedBody);
            to = in.to;
            subject = in.subject;
            body = in.body;
        } else if (which == Mode::FromMailto) {
            const MailtoParts parts = ReadMailto(mailto_text);
            to = parts.to;
            cc = parts.cc;
            bcc = parts.bcc;
            subject = parts.subject;
            body = parts.body;
            SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QStringLiteral("3"));
        } else if (which == Mode::InsertTemplate || which == Mode::ReadTemplate) {
            subject = template_subj;
            body = template_body;
        }
        SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QStringLiteral("4"));

        // 5. Wait for the compose form, without a time limit.
        for (int pass = 0;; ) {
            if (user_clicked_cancel) {
                user_clicked_cancel = false;
                PictureWait->hide();
                return;
            }
            if (pass > 0) {
                PictureWait->show();
                // Above the browsers, which every tab switch raises.
                if (PictureWait->parentWidget()->children().constLast() != PictureWait)
                    PictureWait->raise();
            }
            SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QStringLiteral("5"));
            ++pass;
            DoEvents();
            if (ComposeFormReachable(target, names))
                break;
            PauseBetweenPasses();
        }
        PictureWait->hide();
        // Every fill that replaces the form's fields; a template adds to it.
        if (which < Mode::InsertTemplate && !MayReplaceComposeForm(target, quillweb))
            return;

        auto field = [&](QLatin1String name) {
            return target->Document().Forms(names.form).elements(name);
        };

        // 6./7. To, subject, Cc and Bcc; every field is looked up in every mode.
        if (yahoo) {
            if (which < Mode::InsertTemplate)
                field(names.to).setValue(to);
            SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QStringLiteral("6"));
        } else {
            to = HotmailTo(to);
            const HtmlElement toField = field(names.to);
            if (which < Mode::InsertTemplate)
                toField.setValue(to);
        }
        const HtmlElement subjField = field(names.subject);
        if (which == Mode::ReadTemplate)
            template_subj = subjField.value();
        else
            subjField.setValue(subject);
        const HtmlElement ccField = field(names.cc);
        if (which < Mode::InsertTemplate)
            ccField.setValue(cc);
        const HtmlElement bccField = field(names.bcc);
        if (which < Mode::InsertTemplate)
            bccField.setValue(bcc);

        // 8. The body field.
        const HtmlElement bodyField = field(names.body);
        QString bodyText;
        if (which == Mode::ReadTemplate) {
            template_body = bodyField.value();
            return;
        }
        if (which == Mode::InsertTemplate) {
            bodyText = template_body;
            bodyField.setValue(target == WebBrowser1 ? TemplateOverBody(template_body, bodyField.value())
                                                     : template_body);
        } else {
            bodyText = BodyFieldText(which, body);
            bodyField.setValue(bodyText);
        }

        if (yahoo) {
            // 9. The message area; its markup shows the text as text.
            bool fallback = false;
            try {
                // Name lookups also match in other letter case; the field
                // "PlainMsg" is not the message area.
                const HtmlElement area = target->Document().All(kYahooPlainMsgId);
                if (area.id() != kYahooPlainMsgId && area.Name() != kYahooPlainMsgId)
                    throw DomError(DomError::NotFound, kYahooPlainMsgId);
                area.setInnerHTML(YahooMessageAreaHtml(bodyText));
            } catch (const DomError &) {
                fallback = true;
            }
            try {
                if (fallback)
                    target->Document()
                        .Member(kYahooComposeMember)
                        .Member(kYahooPlainMsgField)
                        .setValue(YahooMessageAreaText(bodyText));

                // 10. Hide and show the browser, then subject and To again.
                if (target->Visible()) {
                    // The page keeps the focus it had.
                    QWidget *const focus = QApplication::focusWidget();
                    const bool hadFocus = focus && target->isAncestorOf(focus);
                    target->setVisible(false);
                    target->setVisible(true);
                    if (hadFocus)
                        focus->setFocus();
                }
                field(names.subject).setValue(subject);
                if (which < Mode::InsertTemplate)
                    field(names.to).setValue(to);
            } catch (const DomError &) {
                if (!fallback)
                    return;
            }
        }

        // 11. Done.
        if (which < Mode::InsertTemplate)
            compose_last_fill = ComposeFieldValues(target, names);
        SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QStringLiteral("0"));
    } catch (const std::exception &) {
        // A fill that fails ends silently; what was written stays.
    }
}

bool MainForm::MayReplaceComposeForm(WebBrowser *target, const QString &service)
{
    // An empty form, or one that still holds exactly what the last fill put
    // there, is nobody's draft; so is a page without the form, or one about
    // to be replaced by the page it is loading.
    QStringList values;
    try {
        if (target->NavigationPending())
            return true;
        values = ComposeFieldValues(target, ComposeFormFields(service));
    } catch (const DomError &) {
        return true;
    }
    const bool empty = std::all_of(values.cbegin(), values.cend(), [](const QString &v) { return v.isEmpty(); });
    if (empty || values == compose_last_fill)
        return true;
    ++replace_questions;
    const bool replace = MsgBox(this, QStringLiteral("Replace the message you are writing with the new message?"),
                                MsgButtons::YesNo, MsgIcon::Question, APP_NAME, MsgAnswer::No)
                         == MsgAnswer::Yes;
    --replace_questions;
    // Closing the window while the question was up ends what asked.
    if (m_unloaded || closeRequestPending())
        return false;
    return replace;
}

void MainForm::CommandReplyText_Click()
{
    ReplyOrForward(ComposeFillMode::ReplyWithText);
}

void MainForm::CommandReplyNoText_Click()
{
    ReplyOrForward(ComposeFillMode::ReplyBlank);
}

void MainForm::CommandForward_Click()
{
    ReplyOrForward(ComposeFillMode::Forward);
}

void MainForm::CommandSendAgain_Click()
{
    ReplyOrForward(ComposeFillMode::SendAgain);
}

void MainForm::CommandCancelWait_Click()
{
    user_clicked_cancel = true;
    PictureWait->hide();
}

} // namespace qm

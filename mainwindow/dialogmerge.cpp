#include "mainwindow/dialogmerge.h"

#include "automation/mailmerge.h"
#include "automation/sitepages.h"
#include "mainwindow/formbuild.h"
#include "mainwindow/mainform.h"
#include "platform/controls.h"
#include "platform/doevents.h"
#include "platform/flexgrid.h"
#include "platform/htmldom.h"
#include "platform/msgbox.h"
#include "platform/screenfit.h"
#include "platform/twips.h"
#include "platform/webbrowser.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <exception>

namespace qm {

using namespace formbuild;

namespace {

// Longest sleep of one wait turn when no event comes in.
constexpr int kWakeMs = 5;
// Longest time a submitted message may take to reach the before-navigate event.
constexpr int kPostStartMs = 5000;

// One turn of a wait: pending events run, then the thread sleeps until the
// next event arrives (or a few milliseconds have passed).
void WaitTurn()
{
    DoEvents();
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(kWakeMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

// The working values of one pass.
struct DialogMerge::Pass {
    int serial = 0;
    bool test = false;
    bool undo = false;
    QPointer<WebBrowser> browser;
    QString composeAddress;
    QString formName;
    const ComposeFormNames *names = nullptr;
};

QPointer<DialogMerge> DialogMerge::s_open;
QPointer<DialogMerge> DialogMerge::s_closing;

const QString &DialogMerge::failureText()
{
    static const QString text = QStringLiteral(
        "Unable to send message. Are you sure the compose form is displayed? Mail Merge works only in plain "
        "test mode. You cannot use the Rich Text/HTML compose form.");
    return text;
}

DialogMerge::DialogMerge(MainForm *form)
    : QDialog(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint),
      m_form(form)
{
    setObjectName(QStringLiteral("DialogMerge"));
    setWindowTitle(QStringLiteral("Mail Merge"));
    setModal(false);
    // The outer frame is 3585 x 7920 twips; the client area is what a fixed
    // dialog frame leaves of it.
    QWidget *client = SetScrolledClient(this, QSize(twipsToPx(3495), twipsToPx(7470)));
    // The layout is in fixed twips, made for a small dialog font; the long
    // texts need a narrow one to fit their boxes.
    QFont small = smallFont(font());
    small.setStretch(QFont::Condensed);
    setFont(small);

    Command5 = button(client, QStringLiteral("Help"), "Command5");
    setTwGeometry(Command5, 120, 120, 1455, 375);
    CancelButton = button(client, QStringLiteral("Close"), "CancelButton");
    setTwGeometry(CancelButton, 1800, 120, 1455, 375);
    CancelButton->setDefault(true);

    Frame1 = frame(client, QStringLiteral("Merge Settings"), "Frame1");
    setTwGeometry(Frame1, 60, 600, 3375, 3015);
    Label1 = wrappedLabel(
        Frame1, QStringLiteral("Mail Merge lets you send personalized email to a list of people. You must enter "
                               "the body of your email message into the Compose form. You can use \"Merge  "
                               "Fields\" to insert personalized information such as names from your address "
                               "book.  "));
    setTwGeometry(Label1, 120, 360, 3135, 1215);
    Label4 = wrappedLabel(Frame1, QStringLiteral("For detailed instructions on how to use this feature, please  "
                                                 "click the Help button."));
    setTwGeometry(Label4, 120, 1680, 3015, 375);
    Label2 = wrappedLabel(Frame1, QStringLiteral("Send Mail To:"));
    setTwGeometry(Label2, 120, 2160, 1215, 255);
    Option1 = named(new OptionButton(QStringLiteral("Only the selected addresses "), Frame1), "Option1");
    setTwGeometry(Option1, 120, 2400, 2415, 255);
    Option1->setValue(true);
    Option2 = named(new OptionButton(QStringLiteral("All addresses in your address book"), Frame1), "Option2");
    setTwGeometry(Option2, 120, 2640, 2775, 255);

    FrameTest = frame(client, QStringLiteral("Test"), "FrameTest");
    setTwGeometry(FrameTest, 60, 3720, 3375, 2415);
    Label3 = wrappedLabel(
        FrameTest, QStringLiteral("The test feature will create one email based on the first address in your list "
                                  "and will display it in the Compose form. The email will not be sent. After "
                                  "checking the test email to make sure it is correct, click the Stop Test button "
                                  "go return to your original email template."));
    setTwGeometry(Label3, 120, 240, 2895, 1455);
    CommandTest = button(FrameTest, QStringLiteral("Test"), "CommandTest");
    setTwGeometry(CommandTest, 360, 1800, 1335, 375);
    CommandUndoTest = button(FrameTest, QStringLiteral("Stop Test"), "CommandUndoTest");
    setTwGeometry(CommandUndoTest, 1680, 1800, 1335, 375);
    TextSent = named(new TextArea(FrameTest), "TextSent");
    TextSent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTwGeometry(TextSent, 120, 240, 2895, 2055);
    TextSent->hide();
    CommandHide = button(FrameTest, QStringLiteral("X"), "CommandHide");
    setTwGeometry(CommandHide, 3000, 240, 255, 255);
    CommandHide->hide();

    Frame3 = frame(client, QStringLiteral("Start Merge: Press Start to begin sending"), "Frame3");
    setTwGeometry(Frame3, 60, 6240, 3375, 1095);
    CommandStart = button(Frame3, QStringLiteral("Start"), "CommandStart");
    setTwGeometry(CommandStart, 360, 240, 1335, 375);
    CommandStop = button(Frame3, QStringLiteral("Stop"), "CommandStop");
    setTwGeometry(CommandStop, 1680, 240, 1335, 375);
    LabelNumSent = label(Frame3, QStringLiteral("Emails Sent: 0 "), "LabelNumSent");
    QFont bold = LabelNumSent->font();
    bold.setBold(true);
    LabelNumSent->setFont(bold);
    setTwGeometry(LabelNumSent, 360, 720, 1575, 255);
    Command1 = button(Frame3, QStringLiteral("Show Log"), "Command1");
    setTwGeometry(Command1, 1920, 720, 1095, 255);
    // A focused button takes Enter; otherwise Close does.
    for (QPushButton *b : {Command5, CancelButton, CommandTest, CommandUndoTest, CommandHide, CommandStart,
                           CommandStop, Command1})
        b->setAutoDefault(true);

    connect(CommandStart, &QPushButton::clicked, this, &DialogMerge::CommandStart_Click);
    connect(CommandTest, &QPushButton::clicked, this, &DialogMerge::CommandTest_Click);
    connect(CommandUndoTest, &QPushButton::clicked, this, &DialogMerge::CommandUndoTest_Click);
    connect(CommandStop, &QPushButton::clicked, this, &DialogMerge::CommandStop_Click);
    connect(Command1, &QPushButton::clicked, this, &DialogMerge::Command1_Click);
    connect(CommandHide, &QPushButton::clicked, this, &DialogMerge::CommandHide_Click);
    connect(Command5, &QPushButton::clicked, this, &DialogMerge::Command5_Click);
    connect(CancelButton, &QPushButton::clicked, this, &DialogMerge::CancelButton_Click);
}

bool DialogMerge::isOpen() { return !s_open.isNull(); }

DialogMerge *DialogMerge::instance() { return s_open.data(); }

void DialogMerge::showDialog(MainForm *form)
{
    if (!s_open) {
        auto *dialog = new DialogMerge(form);
        s_open = dialog;
        dialog->Form_Load();
    }
    s_open->show();
    s_open->raise();
    s_open->activateWindow();
}

void DialogMerge::unload()
{
    if (DialogMerge *dialog = s_open.data()) {
        dialog->m_unloading = true;
        dialog->close();
    }
    // A window the user closed ends its undo pass as well.
    if (DialogMerge *dialog = s_closing.data()) {
        dialog->m_unloading = true;
        dialog->m_closing = true;
    }
}

void DialogMerge::Form_Load()
{
    setWindowIcon(QIcon());
    move(0, twipsToPx(400));
    test_mode = undo_mode = stop_requested = false;
    setButtons(true, false, true, false);
    LabelNumSent->setText(SentCountIdleText());
}

void DialogMerge::closeEvent(QCloseEvent *event)
{
    // Closed is gone. A pass that waits sees m_closing and ends; the window
    // goes once no pass is on the stack any more.
    event->accept();
    if (m_closing)
        return;
    if (s_open == this)
        s_open.clear();
    hide();
    // Closed by the user while a pass runs: it stops as Stop stops it, so the
    // compose page comes back with the subject and body the pass started from.
    if (m_passDepth > 0 && !undo_mode && !m_unloading && !m_closeUndo && m_form) {
        m_closeUndo = true;
        s_closing = this;
        CommandStop_Click();
        s_closing.clear();
    }
    m_closing = true;
    clearDoingMerge();
    if (m_passDepth == 0)
        deleteLater();
}

void DialogMerge::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close the window; Enter presses the default button.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogMerge::setButtons(bool test, bool undoTest, bool start, bool stop)
{
    CommandTest->setEnabled(test);
    CommandUndoTest->setEnabled(undoTest);
    CommandStart->setEnabled(start);
    CommandStop->setEnabled(stop);
}

void DialogMerge::showLog()
{
    TextSent->show();
    CommandHide->show();
    FrameTest->setTitle(QStringLiteral("Emails have been sent to:"));
}

bool DialogMerge::passGoesOn(const Pass &pass, bool stopEnds) const
{
    if (m_closing || !m_form || !pass.browser)
        return false;
    // A pass started meanwhile (Stop's undo pass) takes over.
    if (pass.serial != m_passSerial)
        return false;
    return !(stopEnds && stop_requested);
}

bool DialogMerge::waitFor(Pass &pass, const std::function<bool()> &done, bool stopEnds)
{
    while (passGoesOn(pass, stopEnds) && !done())
        WaitTurn();
    return passGoesOn(pass, stopEnds);
}

void DialogMerge::CommandStart_Click()
{
    if (!m_form || m_closing)
        return;
    MainForm *const form = m_form;

    Pass pass;
    pass.serial = ++m_passSerial;
    pass.test = test_mode;
    pass.undo = undo_mode;
    const bool normal = !pass.test && !pass.undo;

    ++m_passDepth;
    // Every way out of a pass clears doing_merge, so that mail sent by hand
    // afterwards is recorded again.
    struct PassEnd {
        DialogMerge *dialog;
        ~PassEnd()
        {
            dialog->clearDoingMerge();
            if (--dialog->m_passDepth == 0 && dialog->m_closing)
                dialog->deleteLater();
        }
    } passEnd{this};

    try {
        form->doing_merge = true;                                                    // 1
        pass.browser = form->WebBrowser3;
        if (form->TabStrip2->SelectedIndex() != 2)                                   // 2
            form->TabStrip2->selectTab(2);
        if (!passGoesOn(pass, false))
            return;
        if (pass.undo && !bringComposePageBack(pass))
            return;
        pass.composeAddress = pass.browser->LocationURL();                           // 3
        if (!pass.undo)
            m_composeAddress = pass.composeAddress;
        if (normal) {                                                                // 4
            setButtons(false, false, false, true);
            stop_requested = false;
            TextSent->setText(QString());
            m_sentCount = 0;                                                         // 5
            m_submittedTo.clear();
        }

        const FlexGrid *grid = form->MSFlexGrid1;                                    // 6
        const MergeRowRange range =
            MergeRows(Option1->Value(), grid->Row(), grid->RowSel(), grid->Rows(), false);
        first_row = range.first;
        last_row = range.last;

        const QString service = ServiceFromAddress(pass.composeAddress);            // 7
        pass.names = &ComposeFormFields(service);
        // The merge asks for Yahoo! Mail's form with a capital C.
        pass.formName = service == QLatin1String("yahoo") ? QStringLiteral("Compose")
                                                          : QString(pass.names->form);

        // The page the pass works on has to be there: the closing undo pass
        // starts as the compose page comes back.
        WebBrowser *const browser = pass.browser;
        if (!waitFor(pass, [browser] { return !browser->Busy(); }, false))
            return;
        const HtmlElement composeForm = browser->Document().Forms(pass.formName);   // 8
        if (!pass.undo) {
            saved_body = composeForm.elements(pass.names->body).value();
            saved_subj = composeForm.elements(pass.names->subject).value();
            // Each row gets a fresh compose page: what was typed into Cc and
            // Bcc is written again for every message.
            saved_cc = composeForm.elements(pass.names->cc).value();
            saved_bcc = composeForm.elements(pass.names->bcc).value();
        }
        if (pass.test || pass.undo)                                                  // 9
            last_row = first_row;

        for (int row = first_row; row <= last_row; ++row) {                          // 10
            if (!runRow(pass, row))
                return;
        }

        clearDoingMerge();                                                           // 11
        if (normal)
            CommandStop_Click();
    } catch (const std::exception &) {
        // After the window or the main window went, or once Stop took over,
        // the pass ends without a word; so does the undo pass of a window
        // the user has closed.
        if (!passGoesOn(pass, false) || m_closeUndo)
            return;
        clearDoingMerge();
        MsgBox(this, failureText(), MsgButtons::OK, MsgIcon::None, form->APP_NAME);
    }
}

bool DialogMerge::runRow(Pass &pass, int row)
{
    MainForm *const form = m_form;
    const FlexGrid *grid = form->MSFlexGrid1;
    const ComposeFormNames &names = *pass.names;

    const QString address = grid->TextMatrix(row, form->email_col.value());        // 1
    if (address.isEmpty())
        return true;

    QStringList header;                                                             // 2
    QStringList cells;
    for (int c = 0; c < grid->Cols(); ++c) {
        header.append(grid->TextMatrix(0, c));
        cells.append(grid->TextMatrix(row, c));
    }
    const QStringList columns = MergeColumnNames(header, form->last_sort_col.value_or(-1), form->last_sort_header);
    const QString body = ReplaceMergeFields(saved_body, columns, cells);
    const QString subject = ReplaceMergeFields(saved_subj, columns, cells);

    WebBrowser *const browser = pass.browser;
    if (!waitFor(pass, [browser] { return !browser->Busy(); }, false))             // 3
        return false;

    const HtmlElement composeForm = browser->Document().Forms(pass.formName);     // 4
    if (pass.undo) {
        composeForm.elements(names.body).setValue(saved_body);
        composeForm.elements(names.to).setValue(QString());
        composeForm.elements(names.subject).setValue(saved_subj);
    } else {
        composeForm.elements(names.to).setValue(address);
        composeForm.elements(names.subject).setValue(subject);
        composeForm.elements(names.body).setValue(body);
    }
    composeForm.elements(names.cc).setValue(saved_cc);
    composeForm.elements(names.bcc).setValue(saved_bcc);

    if (!waitFor(pass, [browser] { return !browser->Busy(); }, false))             // 5
        return false;
    if (pass.test || pass.undo)                                                     // 6
        return true;

    composeForm.setAction(composeForm.Action() + QString(names.sendSuffix));        // 7
    // No message goes out once Stop was pressed or the window closed.
    if (!passGoesOn(pass, true))
        return false;
    m_submittedTo = address;
    m_submittedFrom = pass.composeAddress;
    submitAndWaitForPost(pass, composeForm);

    DoEvents();                                                                     // 8

    // 9: the service has taken the message once the browser has left the
    // compose page and the page that follows has loaded; a load that failed
    // on the way means not sent.
    const QString composeAddress = pass.composeAddress;
    bool goesOn = passGoesOn(pass, true)
                  && waitFor(pass,
                             [browser, &composeAddress] {
                                 return browser->LocationURL() != composeAddress
                                        || (!browser->Busy() && browser->LoadFailed());
                             },
                             true)
                  && waitFor(pass, [browser] { return !browser->Busy(); }, true);
    if (m_closing || !m_form || !pass.browser)
        return false;
    // After Stop the message that went out before it is still logged, once
    // its outcome is known (by Stop's undo pass when it was not yet).
    logSubmitted(browser);                                                          // 10, 11
    if (!goesOn)
        return false;

    browser->Navigate(composeAddress);                                              // 12
    return waitFor(pass, [browser, &composeAddress] { return browser->LocationURL() == composeAddress; }, true);
}

void DialogMerge::submitAndWaitForPost(Pass &pass, const HtmlElement &composeForm)
{
    // Sent copies are taken in the browser's before-navigate event, which
    // comes a little after the submit. Until it has come, doing_merge stays
    // set (whatever ends a pass meanwhile) and the user's clicks wait, so
    // that Stop or Close cannot let the merged message be kept as sent.
    WebBrowser *const browser = pass.browser;
    const QMetaObject::Connection watch =
        connect(browser, &WebBrowser::BeforeNavigate2, this, [this](const QString &, const QByteArray &post) {
            if (!post.isEmpty())
                m_postPending = false;
        });
    const auto done = qScopeGuard([this, watch] {
        QObject::disconnect(watch);
        m_postPending = false;
    });
    m_postPending = true;
    composeForm.submit();
    QElapsedTimer clock;
    clock.start();
    while (m_postPending && pass.browser && browser->LocationURL() == pass.composeAddress
           && clock.elapsed() < kPostStartMs) {
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(kWakeMs);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
}

void DialogMerge::logSubmitted(WebBrowser *browser)
{
    if (m_submittedTo.isEmpty() || browser->Busy())
        return;
    const bool failed = browser->LoadFailed();
    if (!failed && browser->LocationURL() == m_submittedFrom)
        return;
    if (!failed) {
        ++m_sentCount;
        LabelNumSent->setText(SentCountText(m_sentCount));
    }
    showLog();
    TextSent->setText(AppendLogLine(TextSent->Text(), failed ? FailedLogLine(m_submittedTo) : m_submittedTo));
    m_submittedTo.clear();
}

bool DialogMerge::bringComposePageBack(Pass &pass)
{
    WebBrowser *const browser = pass.browser;
    if (!waitFor(pass, [browser] { return !browser->Busy() && !browser->NavigationPending(); }, false))
        return false;
    logSubmitted(browser);
    const QString address = m_composeAddress;
    if (address.isEmpty() || (browser->LocationURL() == address && !browser->LoadFailed()))
        return true;
    browser->Navigate(address);
    return waitFor(pass,
                   [browser, address] {
                       return browser->LocationURL() == address && !browser->Busy()
                              && !browser->NavigationPending();
                   },
                   false);
}

void DialogMerge::clearDoingMerge()
{
    if (m_form && !m_postPending)
        m_form->doing_merge = false;
}

void DialogMerge::CommandTest_Click()
{
    setButtons(false, true, false, false);
    test_mode = true;
    stop_requested = false;
    CommandStart_Click();
}

void DialogMerge::CommandUndoTest_Click()
{
    test_mode = false;
    undo_mode = true;
    setButtons(true, false, true, false);
    CommandStart_Click();
    undo_mode = false;
}

void DialogMerge::CommandStop_Click()
{
    test_mode = false;
    undo_mode = true;
    CommandStart_Click();
    undo_mode = false;
    setButtons(true, false, true, false);
    stop_requested = true;
}

void DialogMerge::Command1_Click()
{
    showLog();
}

void DialogMerge::CommandHide_Click()
{
    TextSent->hide();
    CommandHide->hide();
    FrameTest->setTitle(QStringLiteral("Test"));
}

void DialogMerge::Command5_Click()
{
    if (m_form)
        m_form->ShowHelpTopic(5000);
}

void DialogMerge::CancelButton_Click()
{
    close();
}

} // namespace qm

// Sequences on the compose road that mix a mail merge, mailto hand-overs from
// the launcher, messages sent by hand and address insertion, driven by real
// clicks and keys under an X server with a window manager.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/msgboxkeys.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "automation/sitepages.h"
#include "mainwindow/dialogmerge.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/msgbox.h"
#include "platform/timer.h"
#include "platform/webbrowser.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTimer>

#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

// The To fields of the messages the service has been sent, in order.
QStringList postedTo(const QString &service)
{
    const QByteArray key = QByteArray(ComposeFormFields(service).to.data()) + '=';
    QStringList out;
    for (const FixtureRequest &r : FixtureServer::instance().requests("POST", sendPathOf(service))) {
        for (const QByteArray &part : r.body.split('&')) {
            if (part.startsWith(key))
                out << QString::fromLatin1(QByteArray::fromPercentEncoding(part.mid(key.size())));
        }
    }
    return out;
}

bool formShown(WebBrowser *b, const QString &service)
{
    try {
        const ComposeFormNames &n = ComposeFormFields(service);
        b->Document().Forms(n.form).elements(n.to);
        return !b->Busy();
    } catch (const DomError &) {
        return false;
    }
}

// Cancels a compose fill whose wait panel has stayed up for long, so that a
// fill that waits for ever (deep inside the event loop a test waits in)
// fails the test instead of hanging it.
class StuckWaitGuard
{
public:
    explicit StuckWaitGuard(MainForm *m)
    {
        m_poll.setInterval(100);
        QObject::connect(&m_poll, &QTimer::timeout, [this, m] {
            if (!m->PictureWait->isVisible()) {
                m_since.invalidate();
                return;
            }
            if (!m_since.isValid())
                m_since.start();
            else if (m_since.elapsed() > generousBound(8000)) {
                fired = true;
                m->CommandCancelWait_Click();
            }
        });
        m_poll.start();
    }
    bool fired = false;

private:
    QTimer m_poll;
    QElapsedTimer m_since;
};

} // namespace

class TestComposeFlowX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void mailtoDuringMergePass_data();
    void mailtoDuringMergePass();
    void secondHandOverAfterSendFromComposeTab_data();
    void secondHandOverAfterSendFromComposeTab();
    void insertAfterFillOnSelectedComposeTab();
    void cancelledMailtoWaitLeavesNothingPending();
    void replaysOnlyIntoComposeForm_data();
    void replaysOnlyIntoComposeForm();
    void noFillEntersMergePass_data();
    void noFillEntersMergePass();
    void pickupLeavesHandOverWhileComposeIsBusy_data();
    void pickupLeavesHandOverWhileComposeIsBusy();
    void longLinkFillsWholeBody_data();
    void longLinkFillsWholeBody();
    void typedDraftIsAskedAbout();
    void bareLinkOpensEmptyComposePage_data();
    void bareLinkOpensEmptyComposePage();

private:
    // The launcher hands link over, as the shell starts it.
    void handOver(const QString &link);
    QString mailtoKey() const { return m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("mailto")); }
    // The mail tab on the service's inbox, then the compose tab clicked and
    // its compose page loaded.
    bool composeTabClicked(const QString &service);
    bool clickTab(int index1);
    // Sends the compose page's form by a key and waits for the page that follows.
    bool sendByHand(const QString &service);

    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
};

void TestComposeFlowX11::initTestCase()
{
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    m_fixture = std::make_unique<MainFormFixture>();
    m_fixture->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    m_fixture->setSetting(QStringLiteral("gotoinbox"), QStringLiteral("0"));
    m = m_fixture->start();
    QVERIFY(m);
    m->setGeometry(60, 40, 1100, 760);
    QVERIFY(waitUntilIdle(m->WebBrowser1));
    QVERIFY(m->Timer2->isEnabled());
    const QString book = m_fixture->progDir() + QStringLiteral("addrbooks/flow.csv");
    QVERIFY(writeFile(book, "\"First\",\"Last\",\"Email\",\"\"\r\n"
                            "\"Ann\",\"Lee\",\"ann@x.test\",\"\"\r\n"
                            "\"Bob\",\"Ray\",\"bob@y.test\",\"\"\r\n"
                            "\"Dee\",\"Fox\",\"dee@z.test\",\"\"\r\n"));
    openAddressBook(m, book);
    QCOMPARE(m->email_col, 2);
    QVERIFY(xActivate(m));
}

void TestComposeFlowX11::cleanupTestCase()
{
    m_fixture.reset();
}

void TestComposeFlowX11::init()
{
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    FixtureServer::instance().clearRequests();
}

void TestComposeFlowX11::cleanup()
{
    DialogMerge::unload();
    FixtureServer::instance().resetRoutes();
    msgbox_seam::clear();
}

void TestComposeFlowX11::handOver(const QString &link)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a display the launcher only writes the settings file.
    env.remove(QStringLiteral("DISPLAY"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("QM_BINDIR") + QStringLiteral("/quillstart"), {link});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QString stored = link.mid(link.indexOf(u':') + 1);
    QCOMPARE(mailtoKey(), stored.isEmpty() ? QStringLiteral("?") : stored);
}

bool TestComposeFlowX11::clickTab(int index1)
{
    QTabBar *bar = m->TabStrip2->bar();
    return xClick(bar, bar->tabRect(index1 - 1).center())
           && waitUntil([&] { return m->TabStrip2->SelectedIndex() == index1; });
}

bool TestComposeFlowX11::composeTabClicked(const QString &service)
{
    if (m->TabStrip2->SelectedIndex() != 1 && !clickTab(1))
        return false;
    if (!navigateAndWait(m->WebBrowser1, inboxOf(service)) || !waitUntilIdle(m->WebBrowser3))
        return false;
    if (!xActivate(m))
        return false;
    return waitForDocument(m->WebBrowser3, [&] { QVERIFY(clickTab(2)); })
           && waitUntil([&] { return formShown(m->WebBrowser3, service); });
}

bool TestComposeFlowX11::sendByHand(const QString &service)
{
    // Enter in the subject field sends the form, as its Send button does.
    const ComposeFormNames &n = ComposeFormFields(service);
    if (!xClickElement(m->WebBrowser3, m->WebBrowser3->Document().Forms(n.form).elements(n.subject))
        || !xKey(Qt::Key_Return)) {
        qWarning("the subject field took no Enter");
        return false;
    }
    if (!waitUntil([&] { return m->WebBrowser3->LocationURL() == sentPageOf(service) && !m->WebBrowser3->Busy(); })) {
        qWarning("the compose browser shows %s", qPrintable(m->WebBrowser3->LocationURL()));
        return false;
    }
    return true;
}

void TestComposeFlowX11::mailtoDuringMergePass_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("yahoo") << "yahoo";
    QTest::newRow("hotmail") << "hotmail";
}

// A hand-over while a merge pass sends waits in the settings file: every row
// is sent, then the link is filled once into the compose page.
void TestComposeFlowX11::mailtoDuringMergePass()
{
    QFETCH(QString, service);
    const StuckWaitGuard guard(m);
    // Each message takes the service a while, so that ticks fall into the pass.
    const QString next = sentPageOf(service);
    FixtureServer::instance().route(sendPathOf(service), [next](const FixtureRequest &) {
        FixtureResponse r = FixtureResponse::redirect(next);
        r.delayMs = 900;
        return r;
    });
    QVERIFY(composeTabClicked(service));
    QVERIFY(xClick(m->Command5)); // "Mail Merge..."
    QPointer<DialogMerge> d;
    QVERIFY(waitUntil([&] { return (d = DialogMerge::instance()) && d->isVisible(); }));
    setComposeField(m->WebBrowser3, service, &ComposeFormNames::subject, QStringLiteral("Hi <<First>>"));
    setComposeField(m->WebBrowser3, service, &ComposeFormNames::body, QStringLiteral("Dear <<Last>>"));
    QVERIFY(xActivate(d));
    QVERIFY(xClick(d->Option2));

    int ticksInPass = 0;
    bool handedOver = false;
    bool keyKeptInPass = true;
    QStringList keyAtPost;
    const QMetaObject::Connection ticks = connect(m->Timer2, &Timer::timeout, this, [&] {
        if (m->doing_merge && !mailtoKey().isEmpty())
            ++ticksInPass;
    });
    const QMetaObject::Connection posts =
        connect(m->WebBrowser3, &WebBrowser::BeforeNavigate2, this, [&](const QString &, const QByteArray &post) {
            if (!post.isEmpty())
                keyAtPost << mailtoKey();
        });
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (m->doing_merge && handedOver && mailtoKey().isEmpty())
            keyKeptInPass = false;
    });
    watch.start();
    QTimer launch;
    launch.setInterval(20);
    connect(&launch, &QTimer::timeout, this, [&] {
        if (handedOver || !m->doing_merge || postedTo(service).isEmpty())
            return;
        handedOver = true;
        handOver(QStringLiteral("mailto:carol@w.test?subject=Word"));
    });
    launch.start();

    msgbox_seam::setNextAnswers({MsgAnswer::Yes});
    QVERIFY(xClick(d->CommandStart));
    QVERIFY(waitUntil([&] { return d->CommandStart->isEnabled() && !m->doing_merge; }, 30000));
    QVERIFY2(!guard.fired, "a fill waited inside the pass");
    launch.stop();
    watch.stop();
    QVERIFY(handedOver);
    QVERIFY2(ticksInPass >= 1, "no tick fell into the pass");
    QVERIFY(keyKeptInPass);
    // Handed over once the first message had gone; still waiting at the last.
    QCOMPARE(keyAtPost.size(), 3);
    QCOMPARE(keyAtPost.first(), QString());
    QCOMPARE(keyAtPost.last(), QString("carol@w.test?subject=Word"));
    QCOMPARE(postedTo(service), (QStringList{"ann@x.test", "bob@y.test", "dee@z.test"}));
    QCOMPARE(d->LabelNumSent->text(), QString("Emails Sent:  3"));
    QCOMPARE(d->TextSent->Text(), QString("ann@x.test\r\nbob@y.test\r\ndee@z.test"));
    QVERIFY(msgbox_seam::shownTexts().size() <= 1); // at most the link's question, below

    // Once the pass has ended, the next tick fills the link into the page
    // the pass left.
    QVERIFY(waitUntil([&] {
        return composeField(m->WebBrowser3, service, &ComposeFormNames::to) == u"carol@w.test";
    }, 5000));
    // The pass leaves the user's merge subject and body in the form: the
    // link asked before it replaced them.
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{"Replace the message you are writing with the new message?"});
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::subject), QString("Word"));
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::body), QString());
    QCOMPARE(m->WebBrowser3->LocationURL(), composeOf(service));
    QVERIFY(mailtoKey().isEmpty());
    QVERIFY(m->PictureWait->isHidden());
    spin(1200);
    QCOMPARE(postedTo(service).size(), 3);
    disconnect(ticks);
    disconnect(posts);
    QVERIFY(xClick(d->CancelButton));
    QVERIFY(waitUntil([&] { return d.isNull(); }));
}

void TestComposeFlowX11::secondHandOverAfterSendFromComposeTab_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("yahoo") << "yahoo";
    QTest::newRow("hotmail") << "hotmail";
}

// The compose tab stays selected while a message is sent from it; the next
// hand-over loads a compose page and fills it.
void TestComposeFlowX11::secondHandOverAfterSendFromComposeTab()
{
    QFETCH(QString, service);
    QVERIFY(composeTabClicked(service));
    handOver(QStringLiteral("mailto:first@w.test?subject=One"));
    QVERIFY(waitUntil([&] {
        return composeField(m->WebBrowser3, service, &ComposeFormNames::to) == u"first@w.test";
    }, 5000));
    QVERIFY(sendByHand(service));
    QCOMPARE(postedTo(service), QStringList{"first@w.test"});
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);

    const StuckWaitGuard guard(m);
    handOver(QStringLiteral("mailto:second@w.test?subject=Two"));
    QVERIFY(waitUntil([&] {
        return guard.fired || (formShown(m->WebBrowser3, service)
                               && composeField(m->WebBrowser3, service, &ComposeFormNames::to) == u"second@w.test");
    }, 10000));
    QVERIFY2(!guard.fired, "the fill waited for a compose form that never came");
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::subject), QString("Two"));
    QCOMPARE(m->WebBrowser3->LocationURL(), composeOf(service));
    QVERIFY(waitUntil([&] {
        return m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("bug")) == u"8888";
    }));
    QVERIFY(m->PictureWait->isHidden());
    QVERIFY(mailtoKey().isEmpty());
    QVERIFY(!m->did_insert);

    // The filled page is the user's to send.
    QVERIFY(sendByHand(service));
    QCOMPARE(postedTo(service), (QStringList{"first@w.test", "second@w.test"}));
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
}

// A fill on the compose tab already selected leaves nothing pending: Ctrl+T
// from the Inbox tab then inserts into the compose page it opens, and the
// next message sent by hand raises no insertion.
void TestComposeFlowX11::insertAfterFillOnSelectedComposeTab()
{
    const QString service = QStringLiteral("yahoo");
    QVERIFY(composeTabClicked(service));
    handOver(QStringLiteral("mailto:first@w.test?subject=One"));
    QVERIFY(waitUntil([&] {
        return composeField(m->WebBrowser3, service, &ComposeFormNames::to) == u"first@w.test";
    }, 5000));
    QVERIFY(waitUntil([&] { return m->fills_running == 0; }));
    QVERIFY(!m->did_insert);
    QVERIFY(!m->to_retry);

    QVERIFY(clickTab(1));
    m->MSFlexGrid1->setRow(2);
    m->MSFlexGrid1->setRowSel(2);
    QVERIFY(waitForDocument(m->WebBrowser3, [&] { QVERIFY(xKey(Qt::Key_T, Qt::ControlModifier)); }));
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    QVERIFY(waitUntil([&] {
        return formShown(m->WebBrowser3, service)
               && composeField(m->WebBrowser3, service, &ComposeFormNames::to) == u"bob@y.test";
    }));
    QVERIFY(!m->to_retry);

    QVERIFY(sendByHand(service));
    QCOMPARE(postedTo(service), QStringList{"bob@y.test"});
    spin(300);
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    QVERIFY(!m->to_retry);
    QVERIFY(!m->did_insert);
}

// A mailto fill whose wait is cancelled leaves no insertion state either: the
// next visit of the compose tab loads a fresh compose page.
void TestComposeFlowX11::cancelledMailtoWaitLeavesNothingPending()
{
    const QString service = QStringLiteral("hotmail");
    FixtureServer::instance().route(QStringLiteral("www.hotmail.test/cgi-bin/compose"), [](const FixtureRequest &) {
        FixtureResponse r = FixtureResponse::html("<html><body>signing in again</body></html>");
        return r;
    });
    if (m->TabStrip2->SelectedIndex() != 1)
        QVERIFY(clickTab(1));
    QVERIFY(navigateAndWait(m->WebBrowser1, inboxOf(service)));
    QVERIFY(xActivate(m));
    QVERIFY(waitForDocument(m->WebBrowser3, [&] { QVERIFY(clickTab(2)); }));
    QVERIFY(!formShown(m->WebBrowser3, service));

    // The fill waits inside the tick; Cancel is clicked from within that wait.
    bool cancelled = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!cancelled && m->PictureWait->isVisible()) {
            poll.stop();
            cancelled = xClick(m->CommandCancelWait);
        }
    });
    poll.start();
    handOver(QStringLiteral("mailto:late@w.test?subject=Late"));
    QVERIFY(waitUntil([&] { return cancelled && m->fills_running == 0; }, 10000));
    QVERIFY(m->PictureWait->isHidden());
    QVERIFY(!m->did_insert);
    QVERIFY(!m->to_retry);
    QVERIFY(!m->mailto_retry);

    FixtureServer::instance().resetRoutes();
    QVERIFY(clickTab(1));
    QVERIFY(waitForDocument(m->WebBrowser3, [&] { QVERIFY(clickTab(2)); }));
    QVERIFY(waitUntil([&] { return formShown(m->WebBrowser3, service); }));
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::to), QString());
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
}

void TestComposeFlowX11::replaysOnlyIntoComposeForm_data()
{
    QTest::addColumn<QString>("waiting"); // "insertion" or "mailto"
    QTest::addColumn<bool>("composePage");
    QTest::addColumn<bool>("merging");
    QTest::addColumn<bool>("replayed");
    for (const char *waiting : {"insertion", "mailto"}) {
        QTest::addRow("%s, the page that follows a sent message", waiting) << waiting << false << false << false;
        QTest::addRow("%s, a compose page", waiting) << waiting << true << false << true;
        QTest::addRow("%s, a compose page while a merge pass runs", waiting) << waiting << true << true << false;
    }
}

// The compose browser's finished document replays a waiting insertion or a
// waiting mailto fill only into a compose form no merge pass works on; until
// then it keeps waiting.
void TestComposeFlowX11::replaysOnlyIntoComposeForm()
{
    QFETCH(QString, waiting);
    QFETCH(bool, composePage);
    QFETCH(bool, merging);
    QFETCH(bool, replayed);
    const QString service = QStringLiteral("yahoo");
    const bool insertion = waiting == u"insertion";
    if (m->TabStrip2->SelectedIndex() != 1)
        m->TabStrip2->selectTab(1);
    QVERIFY(navigateAndWait(m->WebBrowser1, inboxOf(service)));
    QVERIFY(waitUntilIdle(m->WebBrowser3));
    m->TabStrip2->selectTab(2);
    QVERIFY(navigateAndWait(m->WebBrowser3, composePage ? composeOf(service) : sentPageOf(service)));
    m->MSFlexGrid1->setRow(1);
    m->MSFlexGrid1->setRowSel(1);
    m->to_retry = insertion;
    m->to_retry_which = 1;
    m->mailto_text = QStringLiteral("late@w.test?subject=Late");
    m->mailto_retry = !insertion;
    m->doing_merge = merging;
    m->WebBrowser3_DocumentComplete(m->WebBrowser3->LocationURL());
    const bool stillWaits = insertion ? m->to_retry : m->mailto_retry;
    m->to_retry = m->mailto_retry = m->doing_merge = false;
    QCOMPARE(stillWaits, !replayed);
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    if (!composePage)
        return;
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::cc),
             replayed && insertion ? QString("ann@x.test") : QString());
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::to),
             replayed && !insertion ? QString("late@w.test") : QString());
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::subject),
             replayed && !insertion ? QString("Late") : QString());
}

void TestComposeFlowX11::noFillEntersMergePass_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("mailto link") << 5;
    QTest::newRow("template inserted") << 10;
}

// While a merge pass runs, no compose fill writes into its form.
void TestComposeFlowX11::noFillEntersMergePass()
{
    QFETCH(int, mode);
    const QString service = QStringLiteral("hotmail");
    QVERIFY(composeTabClicked(service));
    setComposeField(m->WebBrowser3, service, &ComposeFormNames::subject, QStringLiteral("Hi <<First>>"));
    m->mailto_text = QStringLiteral("late@w.test?subject=Late");
    m->template_subj = QStringLiteral("Template subject");
    m->template_body = QStringLiteral("Template body");
    m->doing_merge = true;
    m->ReplyOrForward(mode);
    m->doing_merge = false;
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::subject), QString("Hi <<First>>"));
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::to), QString());
    QCOMPARE(m->fills_running, 0);
    // Once the pass has ended the same fill goes in.
    // The subject typed for the merge is the user's: the link asks first.
    msgbox_seam::setNextAnswers({MsgAnswer::Yes});
    m->ReplyOrForward(mode);
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::subject),
             mode == 5 ? QString("Late") : QString("Template subject"));
    QCOMPARE(msgbox_seam::shownTexts().size(), mode == 5 ? 1 : 0);
}

void TestComposeFlowX11::pickupLeavesHandOverWhileComposeIsBusy_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("a merge pass runs") << "merge";
    QTest::newRow("a fill waits") << "fill";
    QTest::newRow("a mailto fill waits for its page") << "retry";
    QTest::newRow("the compose tab loads a page without the form") << "loading";
}

// The hand-over stays in the settings file, untouched, while the compose
// form is not free for it; the first tick after takes it.
void TestComposeFlowX11::pickupLeavesHandOverWhileComposeIsBusy()
{
    QFETCH(QString, state);
    const QString service = QStringLiteral("yahoo");
    QVERIFY(composeTabClicked(service));
    m->Timer2->setEnabled(false);
    const auto restart = qScopeGuard([this] { m->Timer2->setEnabled(true); });
    if (state == u"loading")
        FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/fixture/later"), [](const FixtureRequest &) {
            FixtureResponse r = FixtureResponse::html("<html><body>later</body></html>");
            r.delayMs = 1500;
            return r;
        });
    handOver(QStringLiteral("mailto:kept@w.test?subject=Kept"));
    m_fixture->form()->SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QStringLiteral("0"));
    if (state == u"merge")
        m->doing_merge = true;
    else if (state == u"fill")
        ++m->fills_running;
    else if (state == u"retry")
        m->mailto_retry = true;
    else
        m->WebBrowser3->Navigate(QStringLiteral("http://mail.yahoo.test/fixture/later"));
    m->ProcessPendingMailto();
    const QString keptKey = mailtoKey();
    const QString bug = m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("bug"));
    m->doing_merge = m->mailto_retry = false;
    if (state == u"fill")
        --m->fills_running;
    QCOMPARE(keptKey, QString("kept@w.test?subject=Kept"));
    QCOMPARE(bug, QString("0"));

    // Free again: the pickup takes it (the loading page has come, without a
    // form, so a compose page is loaded for the fill).
    QVERIFY(waitUntilIdle(m->WebBrowser3));
    m->ProcessPendingMailto();
    QVERIFY(mailtoKey().isEmpty());
    QCOMPARE(m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("bug")), QString("8888"));
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::to), QString("kept@w.test"));
    QCOMPARE(m->WebBrowser3->LocationURL(), composeOf(service));
}

void TestComposeFlowX11::longLinkFillsWholeBody_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("yahoo") << "yahoo";
    QTest::newRow("hotmail") << "hotmail";
}

// A link of 14,000 characters, as a web page's "mail this article" link
// makes it, reaches the compose form whole: every recipient, the subject and
// the whole body, letters of two bytes included.
void TestComposeFlowX11::longLinkFillsWholeBody()
{
    QFETCH(QString, service);
    QStringList rcpts;
    for (int i = 1; i <= 30; ++i)
        rcpts << QStringLiteral("rcpt%1@w.test").arg(i);
    const QString head = QStringLiteral("mailto:") + rcpts.join(u',')
                         + QStringLiteral("?subject=Caf%C3%A9%20article&body=");
    QString link = head;
    QString body;
    for (int line = 1;; ++line) {
        const QString escaped = QStringLiteral("Line%20") + QString::number(line)
                                + QStringLiteral(":%20caf%C3%A9%20d%C3%A9j%C3%A0%20vu%20100%25%0D%0A");
        if (link.size() + escaped.size() > 14000)
            break;
        link += escaped;
        body += QStringLiteral("Line ") + QString::number(line) + QString::fromUtf8(": café déjà vu 100%\n");
    }
    body += QString(14000 - link.size(), u'x');
    link += QString(14000 - link.size(), u'x');
    QCOMPARE(link.size(), 14000);

    QVERIFY(composeTabClicked(service));
    m->SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QString());
    handOver(link);
    QVERIFY(waitUntil([&] { return m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("bug")) == u"8888"; },
                      5000));
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::to), rcpts.join(u','));
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::subject), QString::fromUtf8("Café article"));
    const QString filled = composeField(m->WebBrowser3, service, &ComposeFormNames::body);
    QCOMPARE(filled.size(), body.size());
    QCOMPARE(filled, body);
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
}

// A message typed by hand on the compose page, then a link: the question
// comes up; Enter keeps the message (No is the default), Y replaces it.
void TestComposeFlowX11::typedDraftIsAskedAbout()
{
    const QString service = QStringLiteral("hotmail");
    QVERIFY(composeTabClicked(service));
    const ComposeFormNames &n = ComposeFormFields(service);
    const auto typeInto = [&](QLatin1String name, const QString &text) {
        return xClickElement(m->WebBrowser3, m->WebBrowser3->Document().Forms(n.form).elements(name))
               && xType(text);
    };
    QVERIFY(typeInto(n.to, QStringLiteral("typed@w.test")));
    QVERIFY(typeInto(n.subject, QStringLiteral("Typed by hand")));
    QVERIFY(typeInto(n.body, QStringLiteral("Half a letter")));
    QVERIFY(waitUntil([&] { return composeField(m->WebBrowser3, service, &ComposeFormNames::body) == u"Half a letter"; }));
    // The user goes to the mail tab; the link brings the compose tab back.
    QVERIFY(clickTab(1));

    msgbox_seam::clear(); // real message boxes from here on
    MessageBoxSeen kept;
    m->SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QString());
    xPressOnNextMessageBox(Qt::Key_Return, &kept);
    handOver(QStringLiteral("mailto:link@w.test?subject=From%20the%20link"));
    QVERIFY(waitUntil([&] {
        return kept.shown && m->fills_running == 0
               && m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("bug")) == u"8888";
    }, 10000));
    QCOMPARE(kept.text, QString("Replace the message you are writing with the new message?"));
    QCOMPARE(kept.defaultButton, QString("No"));
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::to), QString("typed@w.test"));
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::subject), QString("Typed by hand"));
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::body), QString("Half a letter"));
    QVERIFY(mailtoKey().isEmpty());

    MessageBoxSeen replaced;
    xPressOnNextMessageBox(Qt::Key_Y, &replaced);
    handOver(QStringLiteral("mailto:link@w.test?subject=Second%20link"));
    QVERIFY(waitUntil([&] {
        return replaced.shown && composeField(m->WebBrowser3, service, &ComposeFormNames::to) == u"link@w.test";
    }, 10000));
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::subject), QString("Second link"));
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::body), QString());
    QVERIFY(sendByHand(service));
    QCOMPARE(postedTo(service), QStringList{"link@w.test"});
}

void TestComposeFlowX11::bareLinkOpensEmptyComposePage_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("yahoo") << "yahoo";
    QTest::newRow("hotmail") << "hotmail";
}

// A bare "mailto:" after a message was sent from the compose tab: an empty
// compose page takes the place of the page that follows the sent message.
void TestComposeFlowX11::bareLinkOpensEmptyComposePage()
{
    QFETCH(QString, service);
    QVERIFY(composeTabClicked(service));
    handOver(QStringLiteral("mailto:first@w.test?subject=One&body=Hello"));
    QVERIFY(waitUntil([&] {
        return composeField(m->WebBrowser3, service, &ComposeFormNames::to) == u"first@w.test";
    }, 5000));
    QVERIFY(sendByHand(service));
    QCOMPARE(m->WebBrowser3->LocationURL(), sentPageOf(service));

    m->SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QString());
    handOver(QStringLiteral("mailto:"));
    QVERIFY(waitUntil([&] {
        return formShown(m->WebBrowser3, service)
               && m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("bug")) == u"8888";
    }, 10000));
    QCOMPARE(m->WebBrowser3->LocationURL(), composeOf(service));
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    for (auto field : {&ComposeFormNames::to, &ComposeFormNames::cc, &ComposeFormNames::bcc,
                       &ComposeFormNames::subject, &ComposeFormNames::body})
        QCOMPARE(composeField(m->WebBrowser3, service, field), QString());
    QVERIFY(mailtoKey().isEmpty());
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
}

QM_X11_WEB_TEST_MAIN(TestComposeFlowX11)
#include "tst_composeflow_x11.moc"

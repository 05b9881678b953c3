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
#include "stores/addressbook.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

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
    void draftOnEveryRoad_data();
    void draftOnEveryRoad();
    // Closes the window: the last case.
    void closeRequestWhileAsked();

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
    // Types a message into the compose form by real keys; its To, Cc,
    // subject and body.
    bool typeDraft(const QString &service);
    QStringList draftFields(const QString &service);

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
    // A second click on the same tab soon after the first is a double
    // click, which selects nothing.
    static QElapsedTimer sinceLast;
    static int lastTab = 0;
    if (lastTab == index1 && sinceLast.isValid())
        spin(int(qMax<qint64>(0, QApplication::doubleClickInterval() + 100 - sinceLast.elapsed())));
    lastTab = index1;
    const bool ok = xClick(bar, bar->tabRect(index1 - 1).center())
                    && waitUntil([&] { return m->TabStrip2->SelectedIndex() == index1; });
    if (!ok)
        qWarning("tab %d not selected: selected %d, active window %s, focus %s, grabber %p, modal %p", index1,
                 m->TabStrip2->SelectedIndex(),
                 QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none",
                 QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none",
                 static_cast<void *>(QWidget::mouseGrabber()), static_cast<void *>(QApplication::activeModalWidget()));
    sinceLast.start();
    return ok;
}

bool TestComposeFlowX11::composeTabClicked(const QString &service)
{
    // What an earlier case left in the compose form is nobody's message.
    if (!navigateAndWait(m->WebBrowser3, QStringLiteral("about:blank"))) {
        qWarning("the compose browser did not leave its page");
        return false;
    }
    if (m->TabStrip2->SelectedIndex() != 1 && !clickTab(1)) {
        qWarning("the Inbox/Login tab did not come");
        return false;
    }
    if (!navigateAndWait(m->WebBrowser1, inboxOf(service)) || !waitUntilIdle(m->WebBrowser3)) {
        qWarning("the inbox or the preloaded compose page did not load");
        return false;
    }
    if (!xActivate(m))
        return false;
    if (!waitForDocument(m->WebBrowser3, [&] { QVERIFY(clickTab(2)); })) {
        qWarning("the compose tab loaded no page; it shows %s", qPrintable(m->WebBrowser3->LocationURL()));
        return false;
    }
    return waitUntil([&] { return formShown(m->WebBrowser3, service); });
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

const QStringList kDraft{"me@w.test", "cc@w.test", "Half done", "Dear Ann"};

bool TestComposeFlowX11::typeDraft(const QString &service)
{
    const ComposeFormNames &n = ComposeFormFields(service);
    const QList<QLatin1String> names{n.to, n.cc, n.subject, n.body};
    for (int i = 0; i < names.size(); ++i) {
        if (!xClickElement(m->WebBrowser3, m->WebBrowser3->Document().Forms(n.form).elements(names[i]))
            || !xType(kDraft[i]))
            return false;
    }
    return waitUntil([&] { return draftFields(service) == kDraft; });
}

QStringList TestComposeFlowX11::draftFields(const QString &service)
{
    QStringList out;
    for (auto field : {&ComposeFormNames::to, &ComposeFormNames::cc, &ComposeFormNames::subject,
                       &ComposeFormNames::body})
        out << composeField(m->WebBrowser3, service, field);
    return out;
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
    // The address the row before inserted is nobody's message.
    QVERIFY(navigateAndWait(m->WebBrowser3, QStringLiteral("about:blank")));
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

void TestComposeFlowX11::draftOnEveryRoad_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("noKey"); // the key that answers No first; 0: nothing typed, no question
    QTest::addColumn<QString>("to"); // what the road's own fill gives
    QTest::addColumn<QString>("subject");
    struct Road
    {
        const char *name;
        const char *yahooTo;
        const char *hotmailTo;
        const char *subject;
    };
    const Road roads[] = {
        {"compose tab clicked", "", "", ""},
        {"compose tab by key", "", "", ""},
        {"reply", "Ann Lee <ann@x.test>", "<ann@x.test>", "RE: Lunch"},
        {"reply blank", "Ann Lee <ann@x.test>", "<ann@x.test>", "RE: Lunch"},
        {"forward", "", "", "FWD: Lunch"},
        {"send again", "bob@y.test", "bob@y.test", "Lunch"},
        {"pending link", "link@w.test", "link@w.test", "Link"},
        {"address from the mail tab", "bob@y.test", "bob@y.test", ""},
    };
    const int noKeys[] = {Qt::Key_Return, Qt::Key_Escape, Qt::Key_N};
    int turn = 0;
    for (const char *service : {"yahoo", "hotmail"}) {
        const bool yahoo = QByteArray(service) == "yahoo";
        for (const Road &r : roads) {
            const QString to = QString::fromLatin1(yahoo ? r.yahooTo : r.hotmailTo);
            const int no = noKeys[turn % 3];
            const char *noName = no == Qt::Key_Return ? "Enter" : no == Qt::Key_Escape ? "Escape" : "N";
            QTest::addRow("%s, %s, %s keeps, Y replaces", service, r.name, noName)
                << service << r.name << no << to << r.subject;
            // A form nobody typed into, on one service for each road.
            if (turn++ % 2 == (yahoo ? 0 : 1))
                QTest::addRow("%s, %s, untouched form", service, r.name) << service << r.name << 0 << to << r.subject;
        }
    }
}

// A message typed by real keys, then a road that would put something else
// into the compose form: the question comes up; No (Enter, Escape, N) keeps
// every typed character and the page; the same road again, answered Y, gives
// what the road gives. A form nobody typed into asks nothing.
void TestComposeFlowX11::draftOnEveryRoad()
{
    QFETCH(QString, service);
    QFETCH(QString, road);
    QFETCH(int, noKey);
    QFETCH(QString, to);
    QFETCH(QString, subject);
    const StuckWaitGuard guard(m);
    const bool fromSaved = road == u"reply" || road == u"reply blank" || road == u"forward" || road == u"send again";
    if (fromSaved) {
        // Send Again is for a message of the sent folder.
        const QString folderName = road == u"send again" ? QStringLiteral("Sent") : QStringLiteral("Saved");
        const QString folder = m_fixture->progDir() + QStringLiteral("savedmgs/") + folderName + u'/';
        QVERIFY(putLunchMessage(folder));
        m->FillFolderLists();
        for (int i = 0; i < m->ComboFolders2->ListCount(); ++i) {
            if (m->ComboFolders2->List(i) == folderName)
                m->ComboFolders2->setListIndex(i);
        }
    }

    QVERIFY(composeTabClicked(service));
    const QString page = m->WebBrowser3->LocationURL();
    if (noKey != 0) {
        QVERIFY(typeDraft(service));
        msgbox_seam::clear(); // real message boxes from here on
    }

    // Takes the road once; the question, when it comes, gets key.
    const auto takeRoad = [&](int key, MessageBoxSeen *seen, QSignalSpy *loads) {
        if (key != 0)
            xPressOnNextMessageBox(key, seen);
        const bool replaces = key == 0 || key == Qt::Key_Y;
        if (road == u"compose tab clicked") {
            QVERIFY(clickTab(1));
            QVERIFY(xClick(m->TabStrip2->bar(), m->TabStrip2->bar()->tabRect(1).center()));
        } else if (road == u"compose tab by key") {
            // The arrow keys move along the tab row once it has the focus.
            if (QApplication::focusWidget() == m->TabStrip2->bar()) {
                QVERIFY(xKey(Qt::Key_Left));
                QVERIFY(waitUntil([&] { return m->TabStrip2->SelectedIndex() == 1; }));
            } else {
                QVERIFY(clickTab(1));
            }
            QVERIFY(xKey(Qt::Key_Right));
        }
        if (road.startsWith(u"compose tab")) {
            QVERIFY(waitUntil([&] {
                return (key == 0 || seen->shown) && !QApplication::activeModalWidget() && m->WebBrowser3->isVisible()
                       && (!replaces || (loads->count() > 0 && formShown(m->WebBrowser3, service)));
            }));
        } else if (fromSaved) {
            QVERIFY(clickTab(3));
            QCOMPARE(m->ListMsg->topLevelItemCount(), 1);
            QTreeWidgetItem *item = m->ListMsg->topLevelItem(0);
            QVERIFY(xClick(m->ListMsg->viewport(), QPoint(10, m->ListMsg->visualItemRect(item).center().y())));
            QPushButton *const button = road == u"reply"         ? m->CommandReplyText
                                        : road == u"reply blank" ? m->CommandReplyNoText
                                        : road == u"forward"     ? m->CommandForward
                                                                 : m->CommandSendAgain;
            QVERIFY(waitUntil([&] {
                return m->WebBrowser2->LocationURL().endsWith(QStringLiteral(".htm")) && !m->WebBrowser2->Busy()
                       && button->isEnabled() && button->isVisible();
            }));
            QVERIFY(xClick(button));
            QVERIFY(waitUntil([&] {
                return (replaces ? composeField(m->WebBrowser3, service, &ComposeFormNames::subject) == subject
                                 : seen->shown)
                       && !QApplication::activeModalWidget() && m->fills_running == 0;
            }));
        } else if (road == u"address from the mail tab") {
            // Ctrl+T inserts the grid's selected address; the compose tab
            // comes first.
            QVERIFY(clickTab(1));
            m->MSFlexGrid1->setRow(2);
            m->MSFlexGrid1->setRowSel(2);
            QVERIFY(xKey(Qt::Key_T, Qt::ControlModifier));
            QVERIFY(waitUntil([&] {
                return (key == 0 || seen->shown) && !QApplication::activeModalWidget() && !m->to_retry
                       && composeField(m->WebBrowser3, service, &ComposeFormNames::to).contains(to);
            }));
        } else {
            // Started for a link that had not come yet: the next link waits
            // for a fresh compose page.
            m->started_for_mailto = true;
            const auto reset = qScopeGuard([this] { m->started_for_mailto = false; });
            handOver(QStringLiteral("mailto:link@w.test?subject=Link"));
            QVERIFY(waitUntil([&] {
                return mailtoKey().isEmpty() && (key == 0 || seen->shown) && !QApplication::activeModalWidget()
                       && !m->mailto_retry && m->fills_running == 0
                       && (!replaces || composeField(m->WebBrowser3, service, &ComposeFormNames::to) == to);
            }, 10000));
            QVERIFY(!m->started_for_mailto);
        }
        QVERIFY2(!guard.fired, "a fill waited for a compose form that never came");
        QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
        QVERIFY(m->WebBrowser3->isVisible());
        if (key != 0) {
            QCOMPARE(seen->text, QString("Replace the message you are writing with the new message?"));
            QCOMPARE(seen->defaultButton, QString("No"));
        } else {
            QCOMPARE(msgbox_seam::shownTexts(), QStringList());
        }
    };

    if (noKey != 0) {
        MessageBoxSeen seen;
        QSignalSpy loads(m->WebBrowser3, &WebBrowser::DocumentComplete);
        takeRoad(noKey, &seen, &loads);
        if (QTest::currentTestFailed())
            return;
        QStringList kept = kDraft;
        if (road == u"address from the mail tab")
            kept[0] = joinAddress(kept[0], to); // added to the kept message
        QCOMPARE(draftFields(service), kept);
        QCOMPARE(m->WebBrowser3->LocationURL(), page);
        QCOMPARE(loads.count(), 0); // the page was not loaded again
        if (road == u"address from the mail tab")
            return; // what Y gives is the untouched row's
    }

    MessageBoxSeen seen;
    QSignalSpy loads(m->WebBrowser3, &WebBrowser::DocumentComplete);
    takeRoad(noKey == 0 ? 0 : int(Qt::Key_Y), &seen, &loads);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(waitUntil([&] { return formShown(m->WebBrowser3, service); }));
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::to), to);
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::cc), QString());
    QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::subject), subject);
    if (road.startsWith(u"compose tab") || road == u"reply blank" || road == u"pending link"
        || road == u"address from the mail tab")
        QCOMPARE(composeField(m->WebBrowser3, service, &ComposeFormNames::body), QString());
    else
        QVERIFY(composeField(m->WebBrowser3, service, &ComposeFormNames::body).contains(u"See you at noon."));
    if (road.startsWith(u"compose tab") || road == u"pending link" || road == u"address from the mail tab")
        QVERIFY(loads.count() > 0); // a fresh compose page
}

// The window manager's close while the question is up: once it has been
// answered, the program closes as a close does and writes its settings.
void TestComposeFlowX11::closeRequestWhileAsked()
{
    const QString service = QStringLiteral("yahoo");
    QVERIFY(composeTabClicked(service));
    QVERIFY(typeDraft(service));
    QVERIFY(clickTab(1));
    m->SetIni(QStringLiteral("Settings"), QStringLiteral("savesent"), QStringLiteral("unwritten"));
    m->SetIni(QStringLiteral("Settings"), QStringLiteral("hideaddr"), QStringLiteral("unwritten"));
    msgbox_seam::clear();

    bool asked = false;
    bool closeAsked = false;
    bool answered = false;
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!closeAsked) {
            if (!box || !box->isActiveWindow())
                return;
            asked = box->text() == u"Replace the message you are writing with the new message?";
            closeAsked = xRequestClose(m);
            return;
        }
        // The request has reached the program while the box is up.
        if (!answered && box && m->closeRequestPending()) {
            answered = true;
            driver.stop();
            xKey(Qt::Key_Return);
        }
    });
    driver.start();
    QVERIFY(xClick(m->TabStrip2->bar(), m->TabStrip2->bar()->tabRect(1).center()));
    QVERIFY(waitUntil([&] { return answered && m->unloaded() && !m->isVisible(); }, 10000));
    QVERIFY(asked);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("savesent")),
             m->CheckSaveSent->Value() ? QString("1") : QString("0"));
    QCOMPARE(m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("hideaddr")), QString("0"));
    QCOMPARE(m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("setmax")), QString("0"));
}

QM_X11_WEB_TEST_MAIN(TestComposeFlowX11)
#include "tst_composeflow_x11.moc"

// The compose-form filler against the fixture compose pages of both services,
// with saved messages shown in the preview.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"

#include "automation/composetext.h"
#include "automation/sentcopy.h"
#include "automation/sitepages.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/htmldom.h"
#include "platform/msgbox.h"
#include "platform/timer.h"
#include "platform/webbrowser.h"
#include "stores/savedmessage.h"
#include "stores/savedmessagelist.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTreeWidget>
#include <QFrame>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

using namespace qm;
using namespace qm::test;
namespace Mode = qm::ComposeFillMode;

namespace {

// Returns the markup of the Yahoo! compose page's message element, passed through lf; tests
// compare it only on yahoo rows, and the expected strings show what the fill wrote there.
QString messageArea(WebBrowser *b)
{
    return lf(b->Document().All(kYahooPlainMsgId).innerHTML());
}

const QString kNbsp(QChar(0x00A0));

// The fields of a posted compose form (application/x-www-form-urlencoded in
// the compose page's code page), decoded.
QHash<QString, QString> postedFields(const QByteArray &body)
{
    // QHash::insert replaces an existing key, so a repeated field name keeps its last value:
    // "to=a&to=b" yields to = "b".
    QHash<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        // A piece without '=' is skipped, such as an empty piece left by a trailing '&'.
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            continue;
        // '+' is turned into a space before percent-decoding, so an encoded plus survives:
        // "a+b%2Bc" becomes "a b+c".
        QByteArray value = pair.mid(eq + 1);
        value.replace('+', ' ');
        // Names are read as Latin-1; values are percent-decoded to bytes first and then go through
        // fromAnsi, so letters outside ASCII come back as text.
        fields.insert(QString::fromLatin1(pair.left(eq)), fromAnsi(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

// The exact text the fill shows before it replaces text already in the form; tests compare
// shownTexts() against it, so a change of wording must be made here too.
const QString kReplaceQuestion = QStringLiteral("Replace the message you are writing with the new message?");

// The launcher hands link over, without a display: only the settings file.
void startLauncher(QProcess &p, const QString &link)
{
    // A copy of this process's environment with DISPLAY removed; the link is the only argument,
    // and the program is looked up under the QM_BINDIR environment variable.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("QM_BINDIR") + QStringLiteral("/quillstart"), {link});
}

QString sendButton(const QString &service)
{
    // The submit element's name differs in case between the two fixture pages: "SEND" for yahoo,
    // "Send" for any other service string.
    return service == u"yahoo" ? QStringLiteral("SEND") : QStringLiteral("Send");
}

// Presses the compose form's Send button in b; the fields of the one post the
// services received, empty on failure.
QHash<QString, QString> sendAndRead(WebBrowser *b, const QString &service)
{
    // Earlier requests are dropped first, so the count below only sees posts made by this click.
    FixtureServer::instance().clearRequests();
    const QString form = ComposeFormFields(service).form;
    // The click happens inside waitForDocument, which waits up to 15000 ms for the page that
    // follows the submit.
    const bool sent = waitForDocument(b, [&] {
        QVERIFY(clickElement(b, b->Document().Forms(form).elements(sendButton(service))));
    }, 15000);
    const QList<FixtureRequest> posts = FixtureServer::instance().requests("POST");
    // Anything but exactly one post, none or a repeated one, gives an empty hash, so a caller's
    // value() comparison then fails against empty strings.
    if (!sent || posts.size() != 1) {
        qWarning("sending gave %d posts", int(posts.size()));
        return {};
    }
    return postedFields(posts.first().body);
}

} // namespace

// Each private slot is a Qt Test case, with a matching _data slot supplying rows; one MainForm is
// started in initTestCase and shared by every case, and cleanup() resets routes, flags and the
// message-box seam between them.
class TestComposeWeb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void fillFromSavedMessage_data();
    void fillFromSavedMessage();
    void fillFromMailto_data();
    void fillFromMailto();
    void typedDraftAndLink_data();
    void typedDraftAndLink();
    void twoLinksIntoUntouchedForm_data();
    void twoLinksIntoUntouchedForm();
    void addressListIsPostedWhole_data();
    void addressListIsPostedWhole();
    void mailtoLinkIsPosted_data();
    void mailtoLinkIsPosted();
    void sentCopySurvivesPreviewAndSendAgain_data();
    void sentCopySurvivesPreviewAndSendAgain();
    void templateIntoComposeTab_data();
    void templateIntoComposeTab();
    void templateIntoMailTabComposePage_data();
    void templateIntoMailTabComposePage();
    void readBackChangesNothing_data();
    void readBackChangesNothing();
    void messageAreaFallback();
    void latePageFillsTheNewPage();
    void cancelLeavesFormUntouched();
    void leftoverCancelDoesNotEndFill();
    void markupInSavedBodyLandsAsText();

private:
    // Mail tab on the service's inbox, compose tab on a fresh page at
    // composeAddress, saved-messages tab showing a file with this body.
    void prepare(const QString &service, const QString &composeAddress, const QString &savedBody);
    // Reads the "bug" key of the "Settings" section through the fixture; fills that succeed leave
    // "0", and a few tests expect other values there.
    QString bug() const { return m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("bug")); }

    // Owns the running application; m, taken from its start(), must not be used once it is reset.
    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
    // Holds message.htm, written again by each prepare() call.
    QTemporaryDir m_saved;
};

void TestComposeWeb::initTestCase()
{
    // The setting is stored before start() so the started form sees it.
    m_fixture = std::make_unique<MainFormFixture>();
    m_fixture->setSetting(QStringLiteral("gotoinbox"), QStringLiteral("0"));
    m = m_fixture->start();
    QVERIFY(m);
    // The form gets a fixed size, then the mail tab's browser is given time to finish its first
    // load.
    m->resize(1000, 700);
    QVERIFY(waitUntilIdle(m->WebBrowser1));
}

void TestComposeWeb::cleanupTestCase()
{
    // After this reset, m must not be used.
    m_fixture.reset();
}

void TestComposeWeb::cleanup()
{
    // Routes that a test adds, such as compose-noplain or the delayed compose page, would
    // otherwise keep serving the next test.
    FixtureServer::instance().resetRoutes();
    // A fill that did not switch tabs leaves the flag for the next switch.
    m->did_insert = false;
    // leftoverCancelDoesNotEndFill sets this flag on purpose, so it is cleared after each test;
    // the seam's queued answers and recorded texts are emptied the same way.
    m->user_clicked_cancel = false;
    msgbox_seam::clear();
}

void TestComposeWeb::prepare(const QString &service, const QString &composeAddress,
                             const QString &savedBody)
{
    // Fails the calling test at once if the two tabs cannot be shown.
    QVERIFY(showInboxAndCompose(m, inboxOf(service), composeAddress));

    // Fixed headers the fill tests rely on: From becomes the reply's To, To becomes Send Again's
    // To, and the subject gets the "RE: " or "FWD: " prefix.
    SavedMessage msg;
    msg.from = QStringLiteral("Ann Lee <ann@x.test>");
    msg.to = QStringLiteral("Bob <bob@y.test>");
    msg.subject = QStringLiteral("Re: lunch");
    msg.date = QStringLiteral("Mon, 9 Dec 2002 10:22:33 -0800");
    msg.body = savedBody;
    // Truncate matters because the same file is rewritten with each test's body; a shorter body
    // must not keep the tail of an earlier one.
    const QString path = m_saved.filePath(QStringLiteral("message.htm"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(SavedMessageContent(msg));
    file.close();

    // Opening the saved-messages tab sends the preview to the empty page.
    m->TabStrip2->selectTab(3);
    // The empty page sent to the preview must finish loading first; otherwise it could replace the
    // saved message navigated to next.
    QVERIFY(waitUntilIdle(m->WebBrowser2));
    QVERIFY(navigateAndWait(m->WebBrowser2, path));
    // As the list does when a message is picked.
    for (QPushButton *b : {m->CommandReplyText, m->CommandReplyNoText, m->CommandForward, m->CommandSendAgain})
        b->setEnabled(true);
    // Proves the preview shows this file: its Reply-to header carries the From address.
    QCOMPARE(m->WebBrowser2->Document().All(QStringLiteral("replyto")).innerText(),
             QString("Reply-to:" + kNbsp + "Ann Lee <ann@x.test>"));
}

// "which" holds a ComposeFillMode value; to, subject and body are the expected form fields after
// the fill, and area is the expected markup of the Yahoo! message element.
void TestComposeWeb::fillFromSavedMessage_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("area");

    // The saved body reads "See you at noon.\na>b"; reply and forward start with a newline and a
    // bare ">" line, and then put ">" before each of its lines.
    const QString quoted = QStringLiteral("\n>\n>See you at noon.\n>a>b");
    // In the expected area markup each newline stays and each '>' shows as "<br>&gt;", so the
    // quoted line ">a>b" becomes "<br>&gt;a<br>&gt;b".
    const QString quotedArea = QStringLiteral("\n<br>&gt;\n<br>&gt;See you at noon.\n<br>&gt;a<br>&gt;b");
    // Send Again puts two newlines before the body and quotes nothing.
    const QString again = QStringLiteral("\n\nSee you at noon.\na>b");
    const QString againArea = QStringLiteral("\n\nSee you at noon.\na<br>&gt;b");

    // Reply rows expect the saved From in To and one more "RE: " before the saved subject "Re:
    // lunch".
    QTest::newRow("yahoo reply with text") << "yahoo" << Mode::ReplyWithText << "Ann Lee <ann@x.test>"
                                           << "RE: Re: lunch" << quoted << quotedArea;
    // A blank reply fills To and subject but leaves the body and the area empty.
    QTest::newRow("yahoo reply blank") << "yahoo" << Mode::ReplyBlank << "Ann Lee <ann@x.test>"
                                       << "RE: Re: lunch" << "" << "";
    // Forward leaves To empty.
    QTest::newRow("yahoo forward") << "yahoo" << Mode::Forward << "" << "FWD: Re: lunch" << quoted
                                   << quotedArea;
    QTest::newRow("yahoo send again") << "yahoo" << Mode::SendAgain << "Bob <bob@y.test>"
                                      << "Re: lunch" << again << againArea;
    QTest::newRow("hotmail reply with text") << "hotmail" << Mode::ReplyWithText << "<ann@x.test>"
                                             << "RE: Re: lunch" << quoted << "";
    QTest::newRow("hotmail reply blank") << "hotmail" << Mode::ReplyBlank << "<ann@x.test>"
                                         << "RE: Re: lunch" << "" << "";
    QTest::newRow("hotmail forward") << "hotmail" << Mode::Forward << "" << "FWD: Re: lunch" << quoted
                                     << "";
    QTest::newRow("hotmail send again") << "hotmail" << Mode::SendAgain << "<bob@y.test>" << "Re: lunch"
                                        << again << "";
}

void TestComposeWeb::fillFromSavedMessage()
{
    QFETCH(QString, service);
    QFETCH(int, which);
    QFETCH(QString, to);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, area);

    // The saved body is stored as markup: "<br>" is a line break and "&gt;" a '>', which gives the
    // "a>b" in the expected fields.
    prepare(service, composeOf(service), QStringLiteral("See you at noon.<br>a&gt;b"));
    WebBrowser *c = m->WebBrowser3;
    // Left-overs in the form that every reply empties.
    setComposeField(c, service, &ComposeFormNames::cc, QStringLiteral("old cc"));
    setComposeField(c, service, &ComposeFormNames::bcc, QStringLiteral("old bcc"));
    setComposeField(c, service, &ComposeFormNames::body, QStringLiteral("old body"));
    // They are somebody's text: the fill asks before it replaces them.
    msgbox_seam::setNextAnswers({MsgAnswer::Yes});

    // Each mode is reached by pressing its button, the way the user does it.
    switch (which) {
    case Mode::ReplyWithText: m->CommandReplyText->click(); break;
    case Mode::ReplyBlank: m->CommandReplyNoText->click(); break;
    case Mode::Forward: m->CommandForward->click(); break;
    case Mode::SendAgain: m->CommandSendAgain->click(); break;
    }

    // Exactly one question, the replace question, answered Yes from the queue.
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kReplaceQuestion});
    // The fill lands on the compose tab (index 2), shows its browser, hides the preview and stays
    // on the same compose address.
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    QVERIFY(!c->isHidden());
    QVERIFY(m->WebBrowser2->isHidden());
    QCOMPARE(c->LocationURL(), composeOf(service));
    QCOMPARE(m->quillweb, service);
    QCOMPARE(composeField(c, service, &ComposeFormNames::to), to);
    QCOMPARE(composeField(c, service, &ComposeFormNames::subject), subject);
    // Cc and Bcc had old text and end up empty in every mode.
    QCOMPARE(composeField(c, service, &ComposeFormNames::cc), QString());
    QCOMPARE(composeField(c, service, &ComposeFormNames::bcc), QString());
    QCOMPARE(composeField(c, service, &ComposeFormNames::body), body);
    if (service == u"yahoo")
        QCOMPARE(messageArea(c), area);
    // The fill ended without an error value and took the wait panel down.
    QCOMPARE(bug(), QStringLiteral("0"));
    QVERIFY(m->PictureWait->isHidden());
    // The tab switch consumed the flag and kept the page.
    QVERIFY(!m->did_insert);
}

void TestComposeWeb::fillFromMailto_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("to");
    QTest::newRow("yahoo") << "yahoo" << "Ann Lee <ann@x.test>";
    QTest::newRow("hotmail") << "hotmail" << "<ann@x.test>";
}

void TestComposeWeb::fillFromMailto()
{
    QFETCH(QString, service);
    QFETCH(QString, to);
    prepare(service, composeOf(service), QStringLiteral("unused"));
    // Starting from the mail tab (index 1), so the fill itself has to switch to the compose tab
    // checked below.
    m->TabStrip2->selectTab(1);
    WebBrowser *c = m->WebBrowser3;
    setComposeField(c, service, &ComposeFormNames::body, QStringLiteral("old body"));

    // Text nobody filled in is asked about; Yes replaces it.
    msgbox_seam::setNextAnswers({MsgAnswer::Yes});
    // The link text is given without a "mailto:" prefix; its subject and body parameters go into
    // the form as they are.
    m->mailto_text = QStringLiteral("Ann Lee <ann@x.test>?subject=Hi&body=Yo");
    // Called directly, with the mode a handed-over link uses.
    m->ReplyOrForward(Mode::FromMailto);

    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kReplaceQuestion});
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    QCOMPARE(composeField(c, service, &ComposeFormNames::to), to);
    QCOMPARE(composeField(c, service, &ComposeFormNames::subject), QStringLiteral("Hi"));
    QCOMPARE(composeField(c, service, &ComposeFormNames::body), QStringLiteral("Yo"));
    if (service == u"yahoo")
        QCOMPARE(messageArea(c), QStringLiteral("Yo"));
    QCOMPARE(bug(), QStringLiteral("0"));
}

void TestComposeWeb::typedDraftAndLink_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("replace");
    // In the "other tab" rows the pickup has to bring the compose tab back itself.
    QTest::addColumn<bool>("otherTab"); // the user went to the Inbox/Login tab after typing
    QTest::newRow("yahoo, No") << "yahoo" << false << false;
    QTest::newRow("yahoo, No, from another tab") << "yahoo" << false << true;
    QTest::newRow("yahoo, Yes") << "yahoo" << true << false;
    QTest::newRow("hotmail, No") << "hotmail" << false << false;
    QTest::newRow("hotmail, No, from another tab") << "hotmail" << false << true;
    QTest::newRow("hotmail, Yes, from another tab") << "hotmail" << true << true;
}

// A message typed on the compose page and a link handed over meanwhile: the
// pickup asks; No keeps every typed field and drops the link, Yes fills.
void TestComposeWeb::typedDraftAndLink()
{
    QFETCH(QString, service);
    QFETCH(bool, replace);
    QFETCH(bool, otherTab);
    // Selecting the compose tab loads a fresh compose page; waiting for it keeps the typing below
    // from landing on a page about to be replaced.
    QVERIFY(showInboxAndCompose(m, inboxOf(service), composeOf(service)));
    m->TabStrip2->selectTab(1);
    QVERIFY(waitForDocument(m->WebBrowser3, [&] { m->TabStrip2->selectTab(2); }));
    // Both browsers must stop loading, or a late load could wipe the typed fields.
    QVERIFY(settleBrowsers({m->WebBrowser1, m->WebBrowser3}, 10000));
    WebBrowser *c = m->WebBrowser3;
    // typed and fields are parallel lists: typed[i] goes into the field that fields[i] names.
    const QStringList typed{"ann@x.test, bob@y.test", "cc@x.test", "bcc@x.test", "Draft subject",
                            "Dear Ann,\nhalf a letter"};
    const QList<QLatin1String ComposeFormNames::*> fields{&ComposeFormNames::to, &ComposeFormNames::cc,
                                                          &ComposeFormNames::bcc, &ComposeFormNames::subject,
                                                          &ComposeFormNames::body};
    for (int i = 0; i < fields.size(); ++i)
        setComposeField(c, service, fields[i], typed[i]);
    if (otherTab)
        m->TabStrip2->selectTab(1);

    // One queued answer, Yes or No, for the one question the pickup must ask.
    msgbox_seam::setNextAnswers({replace ? MsgAnswer::Yes : MsgAnswer::No});
    // bug is cleared so that the wait below only succeeds once this pickup has written to it; the
    // link is handed over by writing the "mailto" key.
    m->SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QString());
    m->SetIni(QStringLiteral("Settings"), QStringLiteral("mailto"),
              QStringLiteral("link@x.test?subject=From%20the%20link&body=Link%20body"));
    // The pickup is only observed through bug, waited for up to 5000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(bug(), QStringLiteral("8888"), 5000);
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kReplaceQuestion});
    // The handed-over link is removed from the settings whichever answer was given.
    QCOMPARE(m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("mailto")), QString());
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    QCOMPARE(c->LocationURL(), composeOf(service));
    // After Yes, Cc and Bcc are emptied and To, subject and body come from the link; after No all
    // five typed values stay.
    const QStringList filled{"link@x.test", "", "", "From the link", "Link body"};
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(composeField(c, service, fields[i]), replace ? filled[i] : typed[i]);
    if (service == u"yahoo")
        QCOMPARE(messageArea(c), replace ? QStringLiteral("Link body") : QString());

    // The next link finds the form as the user left it or as the link filled
    // it: asked again only about the kept draft.
    msgbox_seam::clear();
    // With an auto answer any number of questions gets Yes, so the recorded texts show whether one
    // was asked at all.
    msgbox_seam::setAutoAnswer(MsgAnswer::Yes);
    m->SetIni(QStringLiteral("Settings"), QStringLiteral("bug"), QString());
    m->SetIni(QStringLiteral("Settings"), QStringLiteral("mailto"), QStringLiteral("next@x.test?subject=Next"));
    QTRY_COMPARE_WITH_TIMEOUT(bug(), QStringLiteral("8888"), 5000);
    // After Yes the form holds the first link's own fill, which counts as untouched; after No it
    // still holds the typed draft, which is asked about again.
    QCOMPARE(msgbox_seam::shownTexts(), replace ? QStringList() : QStringList{kReplaceQuestion});
    QCOMPARE(composeField(c, service, &ComposeFormNames::to), QStringLiteral("next@x.test"));
    // The next link has no body, so the body is emptied, whatever the form held before.
    QCOMPARE(composeField(c, service, &ComposeFormNames::body), QString());
}

void TestComposeWeb::twoLinksIntoUntouchedForm_data()
{
    QTest::addColumn<QString>("service");
    // false sends the second link about 200 ms after the first; true waits until the first link's
    // To is in the form.
    QTest::addColumn<bool>("firstFilled"); // the second link comes once the first is in the form
    QTest::newRow("yahoo, 0.2 s apart") << "yahoo" << false;
    QTest::newRow("yahoo, after the first fill") << "yahoo" << true;
    QTest::newRow("hotmail, 0.2 s apart") << "hotmail" << false;
    QTest::newRow("hotmail, after the first fill") << "hotmail" << true;
}

// Two links clicked one after the other into a form nobody touched: no
// question, the later link stays in the form.
void TestComposeWeb::twoLinksIntoUntouchedForm()
{
    QFETCH(QString, service);
    QFETCH(bool, firstFilled);
    QVERIFY(showInboxAndCompose(m, inboxOf(service), composeOf(service)));
    QVERIFY(settleBrowsers({m->WebBrowser1, m->WebBrowser3}, 10000));
    WebBrowser *c = m->WebBrowser3;
    // Had it asked, the answer would keep the first link.
    msgbox_seam::setAutoAnswer(MsgAnswer::No);
    // The test needs Timer2 already running before either launcher starts.
    QVERIFY(m->Timer2->isEnabled());

    QProcess first;
    QProcess second;
    QElapsedTimer since;
    since.start();
    startLauncher(first, QStringLiteral("mailto:one@x.test?subject=One&body=First%20link"));
    // Each launcher is waited for in turn, at most 10000 ms, before anything else.
    QVERIFY(first.waitForFinished(10000));
    if (firstFilled)
        QTRY_COMPARE_WITH_TIMEOUT(composeField(c, service, &ComposeFormNames::to), QStringLiteral("one@x.test"), 5000);
    else
        QTest::qWait(int(qMax<qint64>(0, 200 - since.elapsed())));
    startLauncher(second, QStringLiteral("mailto:two@x.test?subject=Two"));
    QVERIFY(second.waitForFinished(10000));

    // The later link wins, the handed-over key ends empty, and the count of running fills returns
    // to 0.
    QTRY_COMPARE_WITH_TIMEOUT(composeField(c, service, &ComposeFormNames::to), QStringLiteral("two@x.test"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("mailto")), QString(), 5000);
    QTRY_COMPARE(m->fills_running, 0);
    QCOMPARE(composeField(c, service, &ComposeFormNames::subject), QStringLiteral("Two"));
    // The first link's body does not remain, because the second link has none.
    QCOMPARE(composeField(c, service, &ComposeFormNames::body), QString());
    // No question at all, so the No auto answer was never used.
    QCOMPARE(msgbox_seam::shownTexts(), QStringList());
}

void TestComposeWeb::addressListIsPostedWhole_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("to");
    const QString mixed = QStringLiteral("a@x.test,%22Bob%20C%22%20%3Cb@x.test%3E");
    QTest::newRow("yahoo keeps the names") << "yahoo" << mixed << "a@x.test,\"Bob C\" <b@x.test>";
    QTest::newRow("hotmail, every address") << "hotmail" << mixed << "a@x.test,<b@x.test>";
    // The quoted name "Lee, Ann" holds a comma without being split, and both to= parameters follow
    // the link's own address in order.
    QTest::newRow("hotmail, names with commas, in to fields")
        << "hotmail"
        << QStringLiteral("%22Lee,%20Ann%22%20%3Cann@x.test%3E?to=c@x.test,Dee%20%3Cd@x.test%3E&to=e@x.test")
        << "<ann@x.test>,c@x.test,<d@x.test>,e@x.test";
}

// A list of addresses, some with display names, reaches the service whole.
void TestComposeWeb::addressListIsPostedWhole()
{
    QFETCH(QString, service);
    QFETCH(QString, link);
    QFETCH(QString, to);
    QVERIFY(showInboxAndCompose(m, inboxOf(service), composeOf(service)));
    m->mailto_text = link;
    // The fill runs directly, without a question, because the form was not touched.
    m->ReplyOrForward(Mode::FromMailto);
    QCOMPARE(bug(), QStringLiteral("0"));
    // The posted To is compared, not the form field, so the test covers what the service receives.
    const QHash<QString, QString> posted = sendAndRead(m->WebBrowser3, service);
    QCOMPARE(posted.value(ComposeFormFields(service).to), to);
}

void TestComposeWeb::mailtoLinkIsPosted_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("fields"); // To, Cc, Bcc, subject, body as posted
    const QString utf8Link = QStringLiteral(
        "joe@example.com?cc=bob@example.com&subject=Gr%C3%BC%C3%9Fe%20%E2%82%ACuro%20%26%20more"
        "&body=Line%201%0D%0ALine%202");
    const QStringList utf8Fields{"joe@example.com", "bob@example.com", "", QString::fromUtf8("Grüße €uro & more"),
                                 "Line 1\r\nLine 2"};
    // As the launcher hands over a link typed with raw letters.
    const QString oldLink = QStringLiteral("?to=zo%EB@example.test&CC=a@x.test,b@x.test&bcc=c@x.test"
                                           "&SUBJECT=caf%E9&In-Reply-To=%3Cid@x%3E&body=d%E9j%E0%20vu");
    const QStringList oldFields{QString::fromUtf8("zoë@example.test"), "a@x.test,b@x.test", "c@x.test",
                                QString::fromUtf8("café"), QString::fromUtf8("déjà vu")};
    QTest::newRow("yahoo, UTF-8 link") << "yahoo" << utf8Link << utf8Fields;
    QTest::newRow("hotmail, UTF-8 link") << "hotmail" << utf8Link << utf8Fields;
    QTest::newRow("yahoo, old code-page link") << "yahoo" << oldLink << oldFields;
    QTest::newRow("hotmail, old code-page link") << "hotmail" << oldLink << oldFields;
}

// A link with subject, Cc and body fills the form, and the services receive
// those fields decoded.
void TestComposeWeb::mailtoLinkIsPosted()
{
    QFETCH(QString, service);
    QFETCH(QString, link);
    QFETCH(QStringList, fields);
    QVERIFY(showInboxAndCompose(m, inboxOf(service), composeOf(service)));
    m->TabStrip2->selectTab(1);
    WebBrowser *c = m->WebBrowser3;
    // Old Cc text makes the fill ask, and the link's Cc must replace it.
    setComposeField(c, service, &ComposeFormNames::cc, QStringLiteral("old cc"));

    msgbox_seam::setNextAnswers({MsgAnswer::Yes});
    m->mailto_text = link;
    m->ReplyOrForward(Mode::FromMailto);
    QCOMPARE(bug(), QStringLiteral("0"));
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kReplaceQuestion});

    const ComposeFormNames &n = ComposeFormFields(service);
    // fields lists To, Cc, Bcc, subject and body in that order, compared one by one with the
    // decoded post.
    const QHash<QString, QString> posted = sendAndRead(c, service);
    QCOMPARE(posted.value(n.to), fields[0]);
    QCOMPARE(posted.value(n.cc), fields[1]);
    QCOMPARE(posted.value(n.bcc), fields[2]);
    QCOMPARE(posted.value(n.subject), fields[3]);
    QCOMPARE(posted.value(n.body), fields[4]);
}

void TestComposeWeb::sentCopySurvivesPreviewAndSendAgain_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");
    const QString accents = QString::fromUtf8("Grüße €uro");
    const QString markup = QStringLiteral("Re: <<First Name>> x<y <b>bold</b> & <img src=x.png>");
    QTest::newRow("yahoo, letters above 127") << "yahoo" << QString::fromUtf8("zoë@example.test") << accents;
    QTest::newRow("hotmail, letters above 127") << "hotmail" << QString::fromUtf8("zoë@example.test") << accents;
    QTest::newRow("yahoo, brackets and ampersand") << "yahoo" << QStringLiteral("Ann & Bob <ab@example.test>")
                                                   << markup;
    QTest::newRow("hotmail, brackets and ampersand") << "hotmail" << QStringLiteral("a&b@example.test") << markup;
    // Letters the compose page's code page lacks: the page posts "&#321;".
    QTest::newRow("yahoo, letters outside the code page") << "yahoo" << QStringLiteral("lukasz@example.test")
                                                          << QStringLiteral("Cze\u015b\u0107 \u0141ukasz");
}

// A message sent by hand is kept in "Sent", shown in the preview as it was
// typed, and Send Again posts it unchanged.
void TestComposeWeb::sentCopySurvivesPreviewAndSendAgain()
{
    QFETCH(QString, service);
    QFETCH(QString, to);
    QFETCH(QString, subject);
    const ComposeFormNames &n = ComposeFormFields(service);
    // The Sent folder is emptied first, so the one copy saved by this send is the only file and
    // the list's first item.
    const QString sentDir = m_fixture->progDir() + QStringLiteral("savedmgs/Sent");
    for (const QString &old : QDir(sentDir).entryList(QDir::Files))
        QFile::remove(sentDir + u'/' + old);
    // Saving sent mail must be on for the copy to appear.
    m->CheckSaveSent->setValue(1);

    QVERIFY(showInboxAndCompose(m, inboxOf(service), composeOf(service)));
    WebBrowser *c = m->WebBrowser3;
    // Typed into the compose tab's page (the tab brings a fresh one).
    m->TabStrip2->selectTab(2);
    QVERIFY(settleBrowsers({m->WebBrowser1, c}, 10000));
    setComposeField(c, service, &ComposeFormNames::to, to);
    setComposeField(c, service, &ComposeFormNames::subject, subject);
    setComposeField(c, service, &ComposeFormNames::body, QStringLiteral("Hello"));
    // Read back before sending to show the typed To reached the page.
    QCOMPARE(composeField(c, service, &ComposeFormNames::to), to);
    const QHash<QString, QString> first = sendAndRead(c, service);
    QCOMPARE(first.value(n.to), to);
    // The subject is decoded with DecodeOutsideCodePage first, since letters the code page lacks
    // are posted as character references.
    QCOMPARE(DecodeOutsideCodePage(first.value(n.subject)), subject);
    QCOMPARE(QDir(sentDir).entryList(QDir::Files).size(), 1);
    // Both browsers settle before the tab changes, so a page loaded after the send cannot
    // interfere.
    QVERIFY(settleBrowsers({m->WebBrowser1, c}, 10000));

    // The saved-messages tab, the sent folder, the message.
    m->TabStrip2->selectTab(3);
    // The folder is found by its name "Sent"; -1 would fail the check below.
    const int folder = indexOf(m->ComboFolders2, QStringLiteral("Sent"));
    QVERIFY(folder >= 0);
    m->ComboFolders2->setListIndex(folder);
    QTRY_COMPARE(m->ListMsg->topLevelItemCount(), 1);
    QTreeWidgetItem *item = m->ListMsg->topLevelItem(0);
    m->ListMsg->setCurrentItem(item);
    // Selecting the item does not run the click handler, so it is called directly as a click
    // would.
    m->ListMsg_ItemClick(item);
    // The preview must end on this file, read back through its local path.
    const QString file = m->file1_path + u'/' + item->text(MsgColFile);
    QTRY_COMPARE(QUrl(m->WebBrowser2->LocationURL()).toLocalFile(), file);
    QVERIFY(waitUntilIdle(m->WebBrowser2));
    const HtmlDocument preview = m->WebBrowser2->Document();
    QCOMPARE(preview.All(QStringLiteral("to")).innerText(), QString("To:" + kNbsp + to));
    QCOMPARE(preview.All(QStringLiteral("subject")).innerText(), QString("Subject:" + kNbsp + subject));
    // Nothing of the subject became an element of the page.
    const QString subjectHtml = preview.All(QStringLiteral("subject")).innerHTML();
    // Neither the image tag nor the bold tag of the subject may show up in the header's markup.
    QVERIFY2(!subjectHtml.contains(QLatin1String("<img")) && !subjectHtml.contains(QLatin1String("<b>bold")),
             qPrintable(subjectHtml));

    QVERIFY(m->CommandSendAgain->isEnabled());
    m->CommandSendAgain->click();
    QCOMPARE(bug(), QStringLiteral("0"));
    // A late preload of the compose page would replace the filled one.
    QVERIFY(settleBrowsers({m->WebBrowser1, c}, 10000));
    // Send Again gives Hotmail the address as HotmailTo produces it; Yahoo gets it unchanged.
    const QString expectedTo = service == u"hotmail" ? HotmailTo(to) : to;
    QCOMPARE(composeField(c, service, &ComposeFormNames::to), expectedTo);
    QCOMPARE(composeField(c, service, &ComposeFormNames::subject), subject);
    // A second post from the filled form must carry the same To and subject.
    const QHash<QString, QString> again = sendAndRead(c, service);
    QCOMPARE(again.value(n.to), expectedTo);
    QCOMPARE(DecodeOutsideCodePage(again.value(n.subject)), subject);
}

void TestComposeWeb::templateIntoComposeTab_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("yahoo") << "yahoo";
    QTest::newRow("hotmail") << "hotmail";
}

void TestComposeWeb::templateIntoComposeTab()
{
    QFETCH(QString, service);
    prepare(service, composeOf(service), QStringLiteral("unused"));
    // The template dialog is opened from the saved-messages tab here.
    WebBrowser *c = m->WebBrowser3;
    // To, Cc and Bcc must survive a template insert; only the subject and body are replaced.
    setComposeField(c, service, &ComposeFormNames::to, QStringLiteral("kept to"));
    setComposeField(c, service, &ComposeFormNames::cc, QStringLiteral("kept cc"));
    setComposeField(c, service, &ComposeFormNames::bcc, QStringLiteral("kept bcc"));
    setComposeField(c, service, &ComposeFormNames::body, QStringLiteral("replaced"));

    m->template_subj = QStringLiteral("Party");
    // The template body has markup-like text, '&' and a CR LF.
    m->template_body = QStringLiteral("Dear <<First>>,\r\nBye & thanks");
    m->ReplyOrForward(Mode::InsertTemplate);

    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    QCOMPARE(composeField(c, service, &ComposeFormNames::to), QStringLiteral("kept to"));
    QCOMPARE(composeField(c, service, &ComposeFormNames::cc), QStringLiteral("kept cc"));
    QCOMPARE(composeField(c, service, &ComposeFormNames::bcc), QStringLiteral("kept bcc"));
    QCOMPARE(composeField(c, service, &ComposeFormNames::subject), QStringLiteral("Party"));
    // The field reads back with "\n" in place of "\r\n", and the text is otherwise unchanged.
    QCOMPARE(composeField(c, service, &ComposeFormNames::body), QStringLiteral("Dear <<First>>,\nBye & thanks"));
    if (service == u"yahoo")
        QCOMPARE(messageArea(c), QStringLiteral("Dear &lt;&lt;First<br>&gt;<br>&gt;,\nBye &amp; thanks"));
    QCOMPARE(bug(), QStringLiteral("0"));
}

void TestComposeWeb::templateIntoMailTabComposePage_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("yahoo") << "yahoo";
    QTest::newRow("hotmail") << "hotmail";
}

void TestComposeWeb::templateIntoMailTabComposePage()
{
    QFETCH(QString, service);
    m->TabStrip2->selectTab(1);
    // The compose page opens in the mail tab this time, while the compose tab's own browser is
    // only left to settle.
    QVERIFY(navigateAndWait(m->WebBrowser1, composeOf(service)));
    QVERIFY(waitUntilIdle(m->WebBrowser3));
    WebBrowser *mail = m->WebBrowser1;
    setComposeField(mail, service, &ComposeFormNames::to, QStringLiteral("typed to"));
    setComposeField(mail, service, &ComposeFormNames::body, QStringLiteral("typed\r\nbody"));

    m->template_subj = QStringLiteral("Party");
    m->template_body = QStringLiteral("Template");
    m->ReplyOrForward(Mode::InsertTemplate);

    // The fill stays on the mail tab and writes into its compose page.
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
    QCOMPARE(composeField(mail, service, &ComposeFormNames::to), QStringLiteral("typed to"));
    QCOMPARE(composeField(mail, service, &ComposeFormNames::subject), QStringLiteral("Party"));
    // The template text goes before the typed body, with a blank line between them, and the typed
    // "\r\n" reads back as "\n".
    QCOMPARE(composeField(mail, service, &ComposeFormNames::body), QStringLiteral("Template\n\ntyped\nbody"));
    if (service == u"yahoo")
        QCOMPARE(messageArea(mail), QStringLiteral("Template"));
    QCOMPARE(bug(), QStringLiteral("0"));
}

void TestComposeWeb::readBackChangesNothing_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("lastBug");
    // The bug value expected after a read-back differs by service.
    QTest::newRow("yahoo") << "yahoo" << "6";
    QTest::newRow("hotmail") << "hotmail" << "5";
}

void TestComposeWeb::readBackChangesNothing()
{
    QFETCH(QString, service);
    QFETCH(QString, lastBug);
    prepare(service, composeOf(service), QStringLiteral("unused"));
    WebBrowser *c = m->WebBrowser3;
    // Selecting the compose tab loads a fresh compose page.
    QVERIFY(waitForDocument(c, [&] { m->TabStrip2->selectTab(2); }));
    setComposeField(c, service, &ComposeFormNames::to, QStringLiteral("t@x.test"));
    setComposeField(c, service, &ComposeFormNames::cc, QStringLiteral("c@x.test"));
    setComposeField(c, service, &ComposeFormNames::bcc, QStringLiteral("b@x.test"));
    setComposeField(c, service, &ComposeFormNames::subject, QStringLiteral("Typed subject"));
    setComposeField(c, service, &ComposeFormNames::body, QStringLiteral("line one\r\nline > two"));
    if (service == u"yahoo")
        c->Document().All(kYahooPlainMsgId).setInnerHTML(QStringLiteral("area"));

    // Both values are set to "before" so the check below proves ReadTemplate overwrote them.
    m->template_subj = QStringLiteral("before");
    m->template_body = QStringLiteral("before");
    m->ReplyOrForward(Mode::ReadTemplate);

    QCOMPARE(m->template_subj, QStringLiteral("Typed subject"));
    // The read-back gives the body with "\r\n" line ends, though the field itself reads back with
    // "\n".
    QCOMPARE(m->template_body, QStringLiteral("line one\r\nline > two"));
    // Reading never writes: every field and the area keep what was typed.
    QCOMPARE(composeField(c, service, &ComposeFormNames::to), QStringLiteral("t@x.test"));
    QCOMPARE(composeField(c, service, &ComposeFormNames::cc), QStringLiteral("c@x.test"));
    QCOMPARE(composeField(c, service, &ComposeFormNames::bcc), QStringLiteral("b@x.test"));
    QCOMPARE(composeField(c, service, &ComposeFormNames::subject), QStringLiteral("Typed subject"));
    QCOMPARE(composeField(c, service, &ComposeFormNames::body), QStringLiteral("line one\nline > two"));
    if (service == u"yahoo")
        QCOMPARE(messageArea(c), QStringLiteral("area"));
    QCOMPARE(bug(), lastBug);
}

void TestComposeWeb::messageAreaFallback()
{
    // A Yahoo! Mail compose page without the "plainmsg" element: its form
    // field "PlainMsg" takes the text.
    const QString address = QStringLiteral("http://mail.yahoo.test/ym/compose-noplain");
    // Served from a separate fixture file, so this page lacks the element messageArea reads.
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose-noplain"),
                                    FixtureResponse::file(QStringLiteral("yahoo/compose-noplain.htm")));
    prepare(QStringLiteral("yahoo"), address, QStringLiteral("a&gt;b"));

    m->CommandForward->click();

    WebBrowser *c = m->WebBrowser3;
    QCOMPARE(c->LocationURL(), address);
    // The form field gets the quoted text just as on the usual page.
    QCOMPARE(composeField(c, QStringLiteral("yahoo"), &ComposeFormNames::body), QStringLiteral("\n>\n>a>b"));
    // The fallback field gets the markup, written with upper-case "<BR>".
    QCOMPARE(lf(c->Document().Member(kYahooComposeMember).Member(kYahooPlainMsgField).value()),
             QStringLiteral("\n<BR>&gt;\n<BR>&gt;a<BR>&gt;b"));
    QCOMPARE(composeField(c, QStringLiteral("yahoo"), &ComposeFormNames::subject), QStringLiteral("FWD: Re: lunch"));
    QCOMPARE(bug(), QStringLiteral("0"));
}

void TestComposeWeb::latePageFillsTheNewPage()
{
    // The compose tab still shows an older compose page (the tab switch does
    // not count "Compose" as one) while the fresh one arrives late: the fill
    // waits for the fresh page and writes there.
    const QString old = QStringLiteral("http://mail.yahoo.test/ym/Compose");
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/Compose"),
                                    FixtureResponse::file(QStringLiteral("yahoo/compose.htm")));
    prepare(QStringLiteral("yahoo"), old, QStringLiteral("hello"));
    // The lower-case compose address is answered only after 1200 ms, so the fill must wait for it.
    FixtureResponse slow = FixtureResponse::file(QStringLiteral("yahoo/compose.htm"));
    slow.delayMs = 1200;
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose"), slow);

    bool panelDuringWait = false;
    // Looks at the wait panel 700 ms into the wait, inside the 1200 ms delay; the check below
    // needs the event loop to run while the click is handled.
    QTimer::singleShot(700, m, [&] { panelDuringWait = !m->PictureWait->isHidden(); });
    m->CommandReplyText->click();

    WebBrowser *c = m->WebBrowser3;
    QVERIFY(panelDuringWait);
    QVERIFY(m->PictureWait->isHidden());
    // The fill ends on the fresh page, not the older one it started on.
    QCOMPARE(c->LocationURL(), kYahooCompose);
    QCOMPARE(composeField(c, QStringLiteral("yahoo"), &ComposeFormNames::to), QStringLiteral("Ann Lee <ann@x.test>"));
    QCOMPARE(composeField(c, QStringLiteral("yahoo"), &ComposeFormNames::body), QStringLiteral("\n>\n>hello"));
    QCOMPARE(bug(), QStringLiteral("0"));
}

void TestComposeWeb::cancelLeavesFormUntouched()
{
    // The mail tab is on Yahoo! Mail, the compose tab on Hotmail's compose
    // page: the Yahoo! form never appears and the wait goes on until Cancel.
    prepare(QStringLiteral("yahoo"), kHotmailCompose, QStringLiteral("hello"));
    WebBrowser *c = m->WebBrowser3;
    setComposeField(c, QStringLiteral("hotmail"), &ComposeFormNames::to, QStringLiteral("keep"));
    setComposeField(c, QStringLiteral("hotmail"), &ComposeFormNames::body, QStringLiteral("keep body"));

    bool panelBeforeCancel = false;
    // After 400 ms of waiting the panel must be up, and Cancel is pressed from inside the wait.
    QTimer::singleShot(400, m, [&] {
        panelBeforeCancel = !m->PictureWait->isHidden();
        m->CommandCancelWait->click();
    });
    m->CommandReplyText->click();

    QVERIFY(panelBeforeCancel);
    QVERIFY(m->PictureWait->isHidden());
    // The cancel flag is cleared again once the fill has stopped.
    QVERIFY(!m->user_clicked_cancel);
    // A cancelled fill leaves bug at "5", not "0".
    QCOMPARE(bug(), QStringLiteral("5"));
    QCOMPARE(c->LocationURL(), kHotmailCompose);
    QCOMPARE(composeField(c, QStringLiteral("hotmail"), &ComposeFormNames::to), QStringLiteral("keep"));
    QCOMPARE(composeField(c, QStringLiteral("hotmail"), &ComposeFormNames::body), QStringLiteral("keep body"));

    // The next fill starts normally.
    QVERIFY(navigateAndWait(c, kYahooCompose));
    m->ReplyOrForward(Mode::ReplyBlank);
    QCOMPARE(composeField(c, QStringLiteral("yahoo"), &ComposeFormNames::to), QStringLiteral("Ann Lee <ann@x.test>"));
    QCOMPARE(bug(), QStringLiteral("0"));
}

void TestComposeWeb::leftoverCancelDoesNotEndFill()
{
    // A Cancel that came after the last wait had already succeeded.
    prepare(QStringLiteral("hotmail"), kHotmailCompose, QStringLiteral("hello"));
    // A Cancel flag already set before the fill begins.
    m->user_clicked_cancel = true;
    m->CommandReplyNoText->click();
    // The fill still completes and writes To.
    QCOMPARE(composeField(m->WebBrowser3, QStringLiteral("hotmail"), &ComposeFormNames::to),
             QStringLiteral("<ann@x.test>"));
    QCOMPARE(bug(), QStringLiteral("0"));
}

void TestComposeWeb::markupInSavedBodyLandsAsText()
{
    // The saved message shows markup as text; forwarded, it stays text in
    // the message area and its handler never runs.
    prepare(QStringLiteral("yahoo"), kYahooCompose,
            QStringLiteral("&lt;img src=x onerror=&quot;document.title='hit'&quot;&gt;"));
    WebBrowser *c = m->WebBrowser3;
    // The title is kept so the check below can show the handler did not run.
    const QString title = c->page()->title();

    m->CommandForward->click();

    // The form field gets the markup as plain text, after the forward's quote.
    QCOMPARE(composeField(c, QStringLiteral("yahoo"), &ComposeFormNames::body),
             QStringLiteral("\n>\n><img src=x onerror=\"document.title='hit'\">"));
    const QString area = messageArea(c);
    // The area holds the tag escaped ("&lt;img"), never as an element.
    QVERIFY2(!area.contains(QStringLiteral("<img"), Qt::CaseInsensitive), qPrintable(area));
    QVERIFY(area.contains(QStringLiteral("&lt;img src=x")));
    // The image would have 300 ms to fail its load and run its handler; the title must still be
    // the same.
    QTest::qWait(300);
    QCOMPARE(c->page()->title(), title);

    // The same markup written as markup does run here, so the check above means something.
    c->Document().All(kYahooPlainMsgId).setInnerHTML(QStringLiteral("<img src=x onerror=\"document.title='hit'\">"));
    QTRY_COMPARE(c->page()->title(), QStringLiteral("hit"));
}

QM_WEB_TEST_MAIN(TestComposeWeb)
#include "tst_compose_web.moc"

// Mail merge against the fixture compose pages of both services: what is
// posted for each row, the test and undo passes, Stop, failures, error pages
// and closing windows while a pass waits; no sent copy of a merged message,
// one of a message sent by hand afterwards; and the window driven by real
// clicks and keys under an X server with a window manager.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/sentcopies.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "automation/sitepages.h"
#include "mainwindow/dialogmerge.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/helpviewer.h"
#include "platform/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

using namespace qm;
using namespace qm::test;

namespace {

const QString kSubject = QStringLiteral("Hello <<First>>");
const QString kBody = QStringLiteral("Dear <<first>> <<LAST>>,\nNotes: <<Notes>>\nBye");

struct Sent {
    QString to, cc, bcc, subject, body;
    QString query;
};

// The fields of an application/x-www-form-urlencoded body, in the code page
// the compose pages declare.
QHash<QString, QString> formFields(const QByteArray &body)
{
    QHash<QString, QString> fields;
    for (QByteArray part : body.split('&')) {
        part.replace('+', ' ');
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            continue;
        fields.insert(fromAnsi(QByteArray::fromPercentEncoding(part.left(eq))),
                      fromAnsi(QByteArray::fromPercentEncoding(part.mid(eq + 1))).replace("\r\n", "\n"));
    }
    return fields;
}

// A posted text with the numeric character references a page in a
// single-byte code page posts for characters outside it ("&#304;") resolved.
QString resolveCharacterReferences(QString text)
{
    static const QRegularExpression ref(QStringLiteral("&#([0-9]+);"));
    QRegularExpressionMatch m;
    qsizetype from = 0;
    while ((m = ref.match(text, from)).hasMatch()) {
        const char32_t code = m.captured(1).toUInt();
        const QString ch = QString::fromUcs4(&code, 1);
        text.replace(m.capturedStart(), m.capturedLength(), ch);
        from = m.capturedStart() + ch.size();
    }
    return text;
}

QList<Sent> sentMessages(const QString &service)
{
    const ComposeFormNames &n = ComposeFormFields(service);
    QList<Sent> out;
    for (const FixtureRequest &r : FixtureServer::instance().requests("POST", sendPathOf(service))) {
        const auto f = formFields(r.body);
        out.append({f.value(n.to), f.value(n.cc), f.value(n.bcc), f.value(n.subject), f.value(n.body), r.query});
    }
    return out;
}

int postCount(const QString &service)
{
    return int(FixtureServer::instance().requests("POST", sendPathOf(service)).size());
}

// Serves the service's compose page with html added behind its form.
void routeComposePage(const QString &service, const QByteArray &html)
{
    const bool yahoo = service == u"yahoo";
    QFile file(FixtureServer::fixturePath(yahoo ? QStringLiteral("yahoo/compose.htm")
                                                : QStringLiteral("hotmail/compose.htm")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray page = file.readAll();
    page.replace("</form>", "</form>" + html);
    FixtureResponse r = FixtureResponse::html(page);
    r.contentType = "text/html; charset=windows-1252";
    FixtureServer::instance().route(yahoo ? QStringLiteral("mail.yahoo.test/ym/compose")
                                          : QStringLiteral("www.hotmail.test/cgi-bin/compose"),
                                    r);
}

// A compose page that shows at once but is busy for a while longer.
const QByteArray kSlowPicture = "<img src=\"/fixture/slow?ms=1500\">";
// A compose page that holds its departure back for a while and says when it
// starts leaving: a submitted message is on its way, not yet posted.
const QByteArray kSlowDeparture = "<script>addEventListener('beforeunload', function () {"
                                  "navigator.sendBeacon('/fixture/echo?leaving=1', 'x');"
                                  "var t = Date.now(); while (Date.now() - t < 1500) {} });</script>";

bool leaving()
{
    return !FixtureServer::instance().requests("POST", "/fixture/echo").isEmpty();
}

// Runs action once cond holds, polling from the event loop (also inside a pass's waits).
void whenTrue(std::function<bool()> cond, std::function<void()> action)
{
    auto *poll = new QTimer;
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, [poll, cond, action] {
        if (cond()) {
            poll->stop();
            poll->deleteLater();
            action();
        }
    });
    poll->start();
}

} // namespace

class TestMergeWeb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void mergeSendsOnePerRow_data();
    void mergeSendsOnePerRow();
    void utf8BookLettersReachThePost_data();
    void utf8BookLettersReachThePost();
    void lettersOutsideTheCodePageInTheSentCopy();
    void testPassAndUndoPass_data();
    void testPassAndUndoPass();
    void stopSendsNothingMore_data();
    void stopSendsNothingMore();
    void pageWithoutForm_data();
    void pageWithoutForm();
    void errorPageLoggedAsFailed_data();
    void errorPageLoggedAsFailed();
    void closeMergeWindowDuringPass_data();
    void closeMergeWindowDuringPass();
    void openingAndLogButtons();
    void userDrivesMerge();
    void userStopsOrClosesDuringPass_data();
    void userStopsOrClosesDuringPass();
    // Last: it closes the main window.
    void closeMainWindowDuringPass();

private:
    // The mail tab on the service's inbox, the compose tab on its compose
    // page, the merge window open and the compose form holding the start
    // subject, body, Cc and Bcc.
    bool prepare(const QString &service);
    HtmlElement field(const QString &service, QLatin1String ComposeFormNames::*name) const;
    QString value(const QString &service, QLatin1String ComposeFormNames::*name) const;
    void selectRows(int row, int rowSel);
    QString buttons() const;
    QString sentDir() const { return f->progDir() + QStringLiteral("savedmgs/Sent"); }
    // Sends a message by hand from a fresh compose page and checks that
    // exactly this one copy is in "Sent" afterwards.
    void sendByHandKeepsOneCopy(const QString &service);

    MainFormFixture *f = nullptr;
    MainForm *m = nullptr;
    QPointer<DialogMerge> d;
    // doing_merge as each post of the compose browser found it.
    QList<bool> mergeFlagAtPost;
};

void TestMergeWeb::initTestCase()
{
    f = new MainFormFixture;
    f->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f->setSetting(QStringLiteral("savesent"), QStringLiteral("1"));
    m = f->start();
    // The start page and the inbox it leads to have come: no load of the start-up
    // takes the place of a page a test goes to.
    QVERIFY(waitForMailTab(m, {kYahooInbox}));
    const QString book = f->progDir() + QStringLiteral("addrbooks/merge.csv");
    QVERIFY(writeFile(book, "\"First\",\"Last\",\"Email\",\"Notes\",\"\"\r\n"
                            "\"Ann\",\"Lee\",\"ann@x.test\",\"<<Last>>\",\"\"\r\n"
                            "\"Bob\",\"Ray\",\"bob@y.test\",\"\",\"\"\r\n"
                            "\"Cy\",\"Ko\",\"\",\"no address\",\"\"\r\n"
                            "\"Dee\",\"Fox\",\"dee@z.test\",\"Gr\xfc\xdf" "e\",\"\"\r\n"));
    openAddressBook(m, book);
    QCOMPARE(m->email_col, 2);
    QCOMPARE(m->MSFlexGrid1->Rows(), 5);
    connect(m->WebBrowser3, &WebBrowser::BeforeNavigate2, this, [this](const QString &, const QByteArray &post) {
        if (!post.isEmpty())
            mergeFlagAtPost.append(m->doing_merge);
    });
}

void TestMergeWeb::init()
{
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    FixtureServer::instance().clearRequests();
    mergeFlagAtPost.clear();
    QDir(sentDir()).removeRecursively();
    QVERIFY(QDir().mkpath(sentDir()));
}

void TestMergeWeb::cleanup()
{
    DialogMerge::unload();
    FixtureServer::instance().resetRoutes();
    msgbox_seam::clear();
    if (m)
        m->did_insert = false;
}

void TestMergeWeb::cleanupTestCase()
{
    delete f;
}

HtmlElement TestMergeWeb::field(const QString &service, QLatin1String ComposeFormNames::*name) const
{
    const ComposeFormNames &n = ComposeFormFields(service);
    return m->WebBrowser3->Document().Forms(n.form).elements(n.*name);
}

QString TestMergeWeb::value(const QString &service, QLatin1String ComposeFormNames::*name) const
{
    return field(service, name).value().replace("\r\n", "\n");
}

bool TestMergeWeb::prepare(const QString &service)
{
    const auto failed = [](const char *step) {
        qWarning("merge set-up: %s", step);
        return false;
    };
    // Loads still under way (the start-up's, an earlier case's) end first.
    if (!settleBrowsers({m->WebBrowser1, m->WebBrowser3}, 30000))
        return failed("the browsers did not settle");
    // The merge text an earlier case left in the compose form goes first:
    // opening the compose tab over it would ask.
    if (!navigateAndWait(m->WebBrowser3, QStringLiteral("about:blank")))
        return failed("the compose browser did not load an empty page");
    if (m->TabStrip2->SelectedIndex() != 1)
        m->TabStrip2->selectTab(1);
    if (!navigateAndWait(m->WebBrowser1, inboxOf(service)))
        return failed("the mail tab did not load the inbox");
    // The inbox's arrival preloads a compose page from the event loop: let
    // that load come and go before the button starts another.
    if (!settleBrowsers({m->WebBrowser1, m->WebBrowser3}, 30000))
        return failed("the browsers did not settle after the inbox");
    // The button opens the compose tab, which loads a fresh compose page.
    if (!waitForDocument(m->WebBrowser3, [&] { m->Command5_Click(); }))
        return failed("the compose tab loaded no page");
    if (!waitUntilIdle(m->WebBrowser3))
        return failed("the compose page did not finish");
    if (m->WebBrowser3->LocationURL() != composeOf(service)) {
        qWarning("merge set-up: the compose tab shows %s", qPrintable(m->WebBrowser3->LocationURL()));
        return false;
    }
    d = DialogMerge::instance();
    if (!d || !d->isVisible())
        return failed("no Mail Merge window");
    field(service, &ComposeFormNames::to).setValue(QStringLiteral("typed@x.test"));
    field(service, &ComposeFormNames::cc).setValue(QStringLiteral("boss@x.test"));
    field(service, &ComposeFormNames::bcc).setValue(QStringLiteral("arch@x.test"));
    field(service, &ComposeFormNames::subject).setValue(kSubject);
    field(service, &ComposeFormNames::body).setValue(kBody);
    return true;
}

void TestMergeWeb::selectRows(int row, int rowSel)
{
    m->MSFlexGrid1->setRow(row);
    m->MSFlexGrid1->setRowSel(rowSel);
}

// Test, Stop Test, Start, Stop: 1 enabled, 0 not.
QString TestMergeWeb::buttons() const
{
    QString s;
    for (QPushButton *b : {d->CommandTest, d->CommandUndoTest, d->CommandStart, d->CommandStop})
        s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

void TestMergeWeb::sendByHandKeepsOneCopy(const QString &service)
{
    QCOMPARE(m->CheckSaveSent->Value(), 1);
    QVERIFY(navigateAndWait(m->WebBrowser3, service == u"yahoo" ? kYahooCompose : kHotmailCompose));
    const QStringList typed{"hand@x.test", "", "", "By hand", "Sent by hand\n"};
    const QList<QLatin1String ComposeFormNames::*> names{&ComposeFormNames::to, &ComposeFormNames::cc,
                                                          &ComposeFormNames::bcc, &ComposeFormNames::subject,
                                                          &ComposeFormNames::body};
    for (int i = 0; i < names.size(); ++i)
        field(service, names[i]).setValue(typed[i]);
    const int posts = postCount(service);
    const QString send = service == u"yahoo" ? QStringLiteral("SEND") : QStringLiteral("Send");
    const HtmlElement sendButton = m->WebBrowser3->Document().Forms(ComposeFormFields(service).form).elements(send);
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(waitForDocument(m->WebBrowser3, [&] { QVERIFY(clickElement(m->WebBrowser3, sendButton)); }));
    QVERIFY(waitUntilIdle(m->WebBrowser3));
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(postCount(service), posts + 1);
    QCOMPARE(sentMessages(service).constLast().to, QString("hand@x.test"));
    QCOMPARE(mergeFlagAtPost.value(mergeFlagAtPost.size() - 1, true), false);
    const QStringList files = sentCopyFiles(sentDir());
    QCOMPARE(files.size(), 1);
    verifySentCopy(sentDir(), files[0], typed, QStringLiteral("Sent by hand<br>\r\n"), before, after);
}

void TestMergeWeb::mergeSendsOnePerRow_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("rowSel");
    QTest::addColumn<QStringList>("to");

    const QStringList every{"ann@x.test", "bob@y.test", "dee@z.test"};
    QTest::newRow("yahoo, all addresses") << "yahoo" << true << 2 << 2 << every;
    QTest::newRow("hotmail, all addresses") << "hotmail" << true << 2 << 2 << every;
    QTest::newRow("yahoo, selected bottom up") << "yahoo" << false << 4 << 2 << QStringList{"bob@y.test", "dee@z.test"};
    QTest::newRow("hotmail, one selected row") << "hotmail" << false << 1 << 1 << QStringList{"ann@x.test"};
}

void TestMergeWeb::mergeSendsOnePerRow()
{
    QFETCH(QString, service);
    QFETCH(bool, all);
    QFETCH(int, row);
    QFETCH(int, rowSel);
    QFETCH(QStringList, to);

    QVERIFY(prepare(service));
    QCOMPARE(m->CheckSaveSent->Value(), 1);
    selectRows(row, rowSel);
    (all ? d->Option2 : d->Option1)->setValue(true);

    d->CommandStart->click();

    const QHash<QString, QStringList> expected{
        {"ann@x.test", {"Hello Ann", "Dear Ann Lee,\nNotes: <<Last>>\nBye"}},
        {"bob@y.test", {"Hello Bob", "Dear Bob Ray,\nNotes: \nBye"}},
        {"dee@z.test", {"Hello Dee", QString::fromUtf8("Dear Dee Fox,\nNotes: Grüße\nBye")}},
    };
    const QList<Sent> sent = sentMessages(service);
    QCOMPARE(sent.size(), to.size());
    const QString suffix = QString(ComposeFormFields(service).sendSuffix).mid(1);
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(sent[i].to, to[i]);
        QCOMPARE(sent[i].subject, expected[to[i]][0]);
        QCOMPARE(sent[i].body, expected[to[i]][1]);
        QCOMPARE(sent[i].cc, QString("boss@x.test"));
        QCOMPARE(sent[i].bcc, QString("arch@x.test"));
        QVERIFY2(sent[i].query.endsWith(suffix), qPrintable(sent[i].query));
    }
    // Every post went out while the merge ran, so none left a sent copy.
    QCOMPARE(mergeFlagAtPost, QList<bool>(to.size(), true));
    QCOMPARE(sentCopyFiles(sentDir()), QStringList());
    QVERIFY(!m->doing_merge);

    QCOMPARE(d->LabelNumSent->text(), QString("Emails Sent:  %1").arg(to.size()));
    QCOMPARE(d->TextSent->Text(), to.join("\r\n"));
    QVERIFY(!d->TextSent->isHidden());
    QCOMPARE(d->FrameTest->title(), QString("Emails have been sent to:"));

    // The closing undo pass: the start subject and body again, To empty.
    QCOMPARE(m->WebBrowser3->LocationURL(), composeOf(service));
    QCOMPARE(value(service, &ComposeFormNames::to), QString());
    QCOMPARE(value(service, &ComposeFormNames::subject), kSubject);
    QCOMPARE(value(service, &ComposeFormNames::body), kBody);
    QCOMPARE(buttons(), QString("1010"));
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
}

void TestMergeWeb::utf8BookLettersReachThePost_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("yahoo") << "yahoo";
    QTest::newRow("hotmail") << "hotmail";
}

// A UTF-8 book with letters outside Latin-1: the grid shows them, a merge
// started by a click posts them in its To, subject and body, and addresses
// put into To by clicks and Ctrl+T and sent with Return are posted as they
// stand in the book.
void TestMergeWeb::utf8BookLettersReachThePost()
{
    QFETCH(QString, service);
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    const QString mergeBook = m->open_address_book;
    auto reopen = qScopeGuard([&] { openAddressBook(m, mergeBook); });
    const QString book = f->progDir() + QStringLiteral("addrbooks/letters.csv");
    QVERIFY(writeFile(book, "\xEF\xBB\xBF"
                            + QStringLiteral("Name,Given Name,E-mail Address,City\r\n"
                                             "Ayşe Öztürk,Ayşe,ayşe@örnek.test,İstanbul\r\n"
                                             "Åsa Åkerström,Åsa,\"Åsa Åkerström <asa@example.se>\",Łódź\r\n")
                                  .toUtf8()));
    openAddressBook(m, book);
    QCOMPARE(m->open_book_encoding, BookEncoding::Utf8Bom);
    QCOMPARE(m->email_col, 2);
    QCOMPARE(m->MSFlexGrid1->TextMatrix(0, 0), QString("Name"));
    QCOMPARE(m->MSFlexGrid1->TextMatrix(1, 0), QString("Ayşe Öztürk"));
    const QStringList to{"ayşe@örnek.test", "Åsa Åkerström <asa@example.se>"};

    m->setGeometry(60, 40, 1100, 760);
    QVERIFY(prepare(service));
    field(service, &ComposeFormNames::subject).setValue(QStringLiteral("Merhaba <<Given Name>>"));
    field(service, &ComposeFormNames::body).setValue(QStringLiteral("<<Name>> from <<City>>"));
    QVERIFY(xActivate(d));
    QVERIFY(xClick(d->Option2));
    QVERIFY(d->Option2->isChecked());
    QVERIFY(xClick(d->CommandStart));
    QVERIFY(waitUntil([&] { return postCount(service) == 2 && !m->doing_merge; }));

    const QList<Sent> sent = sentMessages(service);
    QCOMPARE(sent.size(), 2);
    const QStringList subjects{"Merhaba Ayşe", "Merhaba Åsa"};
    const QStringList bodies{"Ayşe Öztürk from İstanbul", "Åsa Åkerström from Łódź"};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(resolveCharacterReferences(sent[i].to), to[i]);
        QCOMPARE(resolveCharacterReferences(sent[i].subject), subjects[i]);
        QCOMPARE(resolveCharacterReferences(sent[i].body), bodies[i]);
    }
    QVERIFY(msgbox_seam::shownTexts().isEmpty());

    // Each row clicked in the grid and put into To of a fresh compose page by
    // Ctrl+T, then the form sent. The merge window, which
    // stays in front of the main window, is closed first.
    DialogMerge::unload();
    QVERIFY(navigateAndWait(m->WebBrowser3, composeOf(service)));
    field(service, &ComposeFormNames::to).setValue(QString());
    FlexGrid *g = m->MSFlexGrid1;
    for (int r = 1; r <= 2; ++r) {
        QVERIFY(xActivate(m));
        QVERIFY(xClick(g->viewport(), g->visualRect(g->model()->index(r - 1, 0)).center()));
        QVERIFY(waitUntil([&] { return g->Row() == r && m->TextEdit->hasFocus(); }));
        QVERIFY(xKey(Qt::Key_T, Qt::ControlModifier));
        QVERIFY(waitUntil([&] { return value(service, &ComposeFormNames::to) == to.mid(0, r).join(u','); }));
    }
    // Return in the To field sends the form by its first button, Send.
    QVERIFY(xClickElement(m->WebBrowser3, field(service, &ComposeFormNames::to)));
    QVERIFY(waitForDocument(m->WebBrowser3, [&] { QVERIFY(xKey(Qt::Key_Return)); }));
    QVERIFY(waitUntilIdle(m->WebBrowser3));
    QCOMPARE(postCount(service), 3);
    QCOMPARE(resolveCharacterReferences(sentMessages(service).constLast().to), to.join(u','));
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
}

// A test pass over a UTF-8 book fills the compose page, whose code page lacks
// "Ł", "ż" and "ć"; the message then sent by hand is kept under its letters
// (the page posts them as "&#321;" and so on).
void TestMergeWeb::lettersOutsideTheCodePageInTheSentCopy()
{
    const QString mergeBook = m->open_address_book;
    auto reopen = qScopeGuard([&] { openAddressBook(m, mergeBook); });
    const QString book = f->progDir() + QStringLiteral("addrbooks/polish.csv");
    QVERIFY(writeFile(book, QStringLiteral("First,Last,Email\r\n\u0141ukasz,\u017b\u00f3\u0142\u0107,lukasz@x.test\r\n")
                                .toUtf8()));
    openAddressBook(m, book);
    QCOMPARE(m->open_book_encoding, BookEncoding::Utf8);
    QCOMPARE(m->MSFlexGrid1->TextMatrix(1, 0), QStringLiteral("\u0141ukasz"));

    const QString service = QStringLiteral("yahoo");
    QVERIFY(prepare(service));
    field(service, &ComposeFormNames::cc).setValue(QString());
    field(service, &ComposeFormNames::bcc).setValue(QString());
    field(service, &ComposeFormNames::body).setValue(QStringLiteral("Drogi <<First>> <<Last>>,\ncze\u015b\u0107!"));
    selectRows(1, 1);
    d->CommandTest->click();
    QCOMPARE(value(service, &ComposeFormNames::subject), QStringLiteral("Hello \u0141ukasz"));
    QVERIFY(!m->doing_merge);
    // The merge window stays in front of the page: it is closed first.
    DialogMerge::unload();

    const HtmlElement send = m->WebBrowser3->Document().Forms(ComposeFormFields(service).form).elements("SEND");
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(waitForDocument(m->WebBrowser3, [&] { QVERIFY(clickElement(m->WebBrowser3, send)); }));
    QVERIFY(waitUntilIdle(m->WebBrowser3));
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(postCount(service), 1);
    QVERIFY2(sentMessages(service).constLast().subject.contains(u"&#321;"),
             qPrintable(sentMessages(service).constLast().subject));

    const QStringList files = sentCopyFiles(sentDir());
    QCOMPARE(files.size(), 1);
    QVERIFY2(files[0].startsWith(QStringLiteral("lukasz@x.test&&Hello \u0141ukasz&&")), qPrintable(files[0]));
    verifySentCopy(sentDir(), files[0], {"lukasz@x.test", "", "", QStringLiteral("Hello \u0141ukasz")},
                   QStringLiteral("Drogi \u0141ukasz \u017b\u00f3\u0142\u0107,<br>\r\ncze\u015b\u0107!"), before, after);
}

void TestMergeWeb::testPassAndUndoPass_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("rowSel");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");

    QTest::newRow("yahoo, all: first row") << "yahoo" << true << 3 << 4 << "ann@x.test" << "Hello Ann";
    QTest::newRow("hotmail, bottom-up selection: its top row") << "hotmail" << false << 4 << 2 << "bob@y.test"
                                                               << "Hello Bob";
    QTest::newRow("yahoo, first row without address") << "yahoo" << false << 3 << 4 << "typed@x.test" << kSubject;
}

void TestMergeWeb::testPassAndUndoPass()
{
    QFETCH(QString, service);
    QFETCH(bool, all);
    QFETCH(int, row);
    QFETCH(int, rowSel);
    QFETCH(QString, to);
    QFETCH(QString, subject);

    QVERIFY(prepare(service));
    selectRows(row, rowSel);
    (all ? d->Option2 : d->Option1)->setValue(true);

    d->CommandTest->click();
    QCOMPARE(buttons(), QString("0100"));
    QVERIFY(d->test_mode);
    QCOMPARE(value(service, &ComposeFormNames::to), to);
    QCOMPARE(value(service, &ComposeFormNames::subject), subject);
    QCOMPARE(value(service, &ComposeFormNames::cc), QString("boss@x.test"));
    QVERIFY(!m->doing_merge);

    d->CommandUndoTest->click();
    QCOMPARE(buttons(), QString("1010"));
    QVERIFY(!d->test_mode);
    const bool filled = to != u"typed@x.test";
    // The undo pass writes only where the test pass did.
    QCOMPARE(value(service, &ComposeFormNames::to), filled ? QString() : to);
    QCOMPARE(value(service, &ComposeFormNames::subject), kSubject);
    QCOMPARE(value(service, &ComposeFormNames::body), kBody);

    QCOMPARE(postCount(service), 0);
    QVERIFY(!m->doing_merge);
    QCOMPARE(d->LabelNumSent->text(), QString("Emails Sent: 0"));
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
}

void TestMergeWeb::stopSendsNothingMore_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("Stop after the first submit") << "sent";
    QTest::newRow("Stop while the compose page loads again") << "loading";
    QTest::newRow("Stop while the first message is on its way") << "leaving";
}

void TestMergeWeb::stopSendsNothingMore()
{
    QFETCH(QString, when);
    const bool whileLoading = when == u"loading";
    const bool onItsWay = when == u"leaving";
    const QString service = QStringLiteral("yahoo");
    if (whileLoading || onItsWay)
        routeComposePage(service, whileLoading ? kSlowPicture : kSlowDeparture);
    QVERIFY(prepare(service));
    d->Option2->setValue(true);
    FixtureServer::instance().clearRequests();

    WebBrowser *c = m->WebBrowser3;
    bool stopped = false;
    whenTrue(
        [&] {
            if (onItsWay)
                return leaving();
            if (postCount(service) < 1)
                return false;
            // The compose page is back and shown, its picture still loading.
            return !whileLoading || FixtureServer::instance().requests("GET", "/fixture/slow").size() >= 1;
        },
        [&] {
            stopped = true;
            d->CommandStop->click();
        });
    d->CommandStart->click();
    QVERIFY(stopped);
    QVERIFY(waitUntil([&] { return postCount(service) >= 1; }));
    QVERIFY(waitUntilIdle(c));

    QCOMPARE(postCount(service), 1);
    // The message that went out before Stop is counted once the service has it.
    QCOMPARE(d->TextSent->Text(), QString("ann@x.test"));
    QCOMPARE(d->LabelNumSent->text(), QString("Emails Sent:  1"));
    QCOMPARE(buttons(), QString("1010"));
    QVERIFY(d->stop_requested);
    QVERIFY(!m->doing_merge);
    // Stop's undo pass brought the compose page back and restored it.
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    QCOMPARE(c->LocationURL(), composeOf(service));
    QCOMPARE(value(service, &ComposeFormNames::to), QString());
    QCOMPARE(value(service, &ComposeFormNames::subject), kSubject);
    QCOMPARE(value(service, &ComposeFormNames::body), kBody);
    // The merged message kept no copy; one sent by hand afterwards does.
    QCOMPARE(mergeFlagAtPost, QList<bool>{true});
    QCOMPARE(sentCopyFiles(sentDir()), QStringList());
    sendByHandKeepsOneCopy(service);
}

void TestMergeWeb::pageWithoutForm_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("page");
    QTest::newRow("yahoo list page") << "yahoo" << kYahooInbox;
    QTest::newRow("hotmail list page") << "hotmail" << kHotmailInbox;
}

void TestMergeWeb::pageWithoutForm()
{
    QFETCH(QString, service);
    QFETCH(QString, page);
    QVERIFY(prepare(service));
    QVERIFY(navigateAndWait(m->WebBrowser3, page));
    d->Option2->setValue(true);

    d->CommandStart->click();
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{DialogMerge::failureText()});
    // The pass has ended: nothing was sent, later mail is recorded again.
    QVERIFY(!m->doing_merge);
    QCOMPARE(postCount(service), 0);
    QCOMPARE(buttons(), QString("0001"));

    // Stop's undo pass fails as well, and the buttons go back to idle.
    d->CommandStop->click();
    QCOMPARE(msgbox_seam::shownTexts(), QStringList(2, DialogMerge::failureText()));
    QCOMPARE(buttons(), QString("1010"));
    QVERIFY(!m->doing_merge);

    // A message sent by hand now is kept in "Sent".
    sendByHandKeepsOneCopy(service);
    QCOMPARE(mergeFlagAtPost, QList<bool>{false});
}

void TestMergeWeb::errorPageLoggedAsFailed_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("answer");
    QTest::newRow("yahoo, server error") << "yahoo" << "500";
    QTest::newRow("hotmail, not found") << "hotmail" << "404";
    QTest::newRow("yahoo, connection closed") << "yahoo" << "closed";
}

void TestMergeWeb::errorPageLoggedAsFailed()
{
    QFETCH(QString, service);
    QFETCH(QString, answer);
    const QString next = service == u"yahoo" ? QStringLiteral("http://mail.yahoo.test/ym/ShowFolder?sent=1")
                                             : QStringLiteral("http://www.hotmail.test/cgi-bin/HoTMail?sent=1");
    // The second message is refused.
    auto count = std::make_shared<QAtomicInt>(0);
    FixtureServer::instance().route(sendPathOf(service), [count, answer, next](const FixtureRequest &) {
        if (count->fetchAndAddOrdered(1) != 1)
            return FixtureResponse::redirect(next);
        return answer == u"closed" ? FixtureResponse::closed() : FixtureResponse::error(answer.toInt());
    });
    QVERIFY(prepare(service));
    d->Option2->setValue(true);

    d->CommandStart->click();
    QCOMPARE(postCount(service), 3);
    QCOMPARE(d->TextSent->Text(), QString("ann@x.test\r\nbob@y.test (failed, not sent)\r\ndee@z.test"));
    QCOMPARE(d->LabelNumSent->text(), QString("Emails Sent:  2"));
    QCOMPARE(buttons(), QString("1010"));
    QVERIFY(!m->doing_merge);
    QCOMPARE(value(service, &ComposeFormNames::subject), kSubject);
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    QCOMPARE(sentCopyFiles(sentDir()), QStringList());
}

void TestMergeWeb::closeMergeWindowDuringPass_data()
{
    QTest::addColumn<bool>("onItsWay");
    QTest::newRow("closed once the service has the first message") << false;
    QTest::newRow("closed while the first message is on its way") << true;
}

void TestMergeWeb::closeMergeWindowDuringPass()
{
    QFETCH(bool, onItsWay);
    const QString service = QStringLiteral("hotmail");
    if (onItsWay)
        routeComposePage(service, kSlowDeparture);
    QVERIFY(prepare(service));
    d->Option2->setValue(true);
    FixtureServer::instance().clearRequests();
    whenTrue([&] { return onItsWay ? leaving() : postCount(service) >= 1; }, [&] { d->CancelButton->click(); });
    d->CommandStart->click();

    QVERIFY(!DialogMerge::isOpen());
    QVERIFY(waitUntil([&] { return d.isNull(); }));
    QVERIFY(waitUntil([&] { return postCount(service) >= 1; }));
    QVERIFY(waitUntilIdle(m->WebBrowser3));
    QVERIFY(!m->doing_merge);
    QCOMPARE(postCount(service), 1);
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    // Closing stopped the pass as Stop does: the compose page is back with
    // the subject and body the pass started from.
    QCOMPARE(m->WebBrowser3->LocationURL(), composeOf(service));
    QCOMPARE(value(service, &ComposeFormNames::to), QString());
    QCOMPARE(value(service, &ComposeFormNames::subject), kSubject);
    QCOMPARE(value(service, &ComposeFormNames::body), kBody);

    // The merged message kept no copy; one sent by hand afterwards does.
    QCOMPARE(mergeFlagAtPost, QList<bool>{true});
    QCOMPARE(sentCopyFiles(sentDir()), QStringList());
    sendByHandKeepsOneCopy(service);
}

void TestMergeWeb::openingAndLogButtons()
{
    // From the mail tab the button opens the compose tab as well; the menu
    // item does what the button does, and a second call keeps the window.
    m->TabStrip2->selectTab(1);
    m->menuItem(QStringLiteral("mailmerge"))->trigger();
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    d = DialogMerge::instance();
    QVERIFY(d && d->isVisible());
    QCOMPARE(d->windowTitle(), QString("Mail Merge"));
    QCOMPARE(d->LabelNumSent->text(), QString("Emails Sent: 0"));
    QCOMPARE(buttons(), QString("1010"));
    QVERIFY(d->Option1->isChecked());
    m->Command5_Click();
    QCOMPARE(DialogMerge::instance(), d.data());

    d->Command1->click();
    QVERIFY(!d->TextSent->isHidden());
    QVERIFY(!d->CommandHide->isHidden());
    QCOMPARE(d->FrameTest->title(), QString("Emails have been sent to:"));
    d->CommandHide->click();
    QVERIFY(d->TextSent->isHidden());
    QVERIFY(d->CommandHide->isHidden());
    QCOMPARE(d->FrameTest->title(), QString("Test"));

    help_seam::clear();
    d->Command5->click();
    QCOMPARE(help_seam::calls().size(), 1);
    QCOMPARE(help_seam::calls()[0].topic, 5000);
    QCOMPARE(help_seam::calls()[0].window, QString("proc1"));

    // Closed and opened again: a fresh window.
    d->CancelButton->click();
    QVERIFY(waitUntil([&] { return d.isNull(); }));
    m->Command5_Click();
    QVERIFY(DialogMerge::instance());
    QVERIFY(!DialogMerge::instance()->test_mode);
}

void TestMergeWeb::closeMainWindowDuringPass()
{
    const QString service = QStringLiteral("yahoo");
    QVERIFY(prepare(service));
    d->Option2->setValue(true);
    whenTrue([&] { return postCount(service) >= 1; }, [&] {
        f->close();
        m = nullptr;
    });
    d->CommandStart->click();

    QVERIFY(!m);
    QVERIFY(!DialogMerge::isOpen());
    QVERIFY(waitUntil([&] { return d.isNull(); }));
    spin(300);
    QCOMPARE(postCount(service), 1);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
}

void TestMergeWeb::userDrivesMerge()
{
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    m->setGeometry(60, 40, 1100, 760);
    if (m->TabStrip2->SelectedIndex() != 1)
        m->TabStrip2->selectTab(1);
    QVERIFY(navigateAndWait(m->WebBrowser1, kYahooInbox));
    QVERIFY(waitUntilIdle(m->WebBrowser3));
    QVERIFY(xActivate(m));
    // The focus in the cell editor, away from the page.
    QVERIFY(xClick(m->TextEdit));

    // Tools, then Mail Merge... by its access key: the compose tab opens with the window.
    QAction *tools = nullptr;
    for (QAction *a : m->menuBar()->actions())
        if (a->text() == QLatin1String("&Tools"))
            tools = a;
    QVERIFY(tools && tools->menu());
    QVERIFY(waitForDocument(m->WebBrowser3, [&] {
        QVERIFY(xClick(m->menuBar(), m->menuBar()->actionGeometry(tools).center()));
        QVERIFY(waitUntil([&] { return tools->menu()->isVisible(); }));
        QVERIFY(xKey(Qt::Key_M));
    }));
    QVERIFY(waitUntilIdle(m->WebBrowser3));
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    d = DialogMerge::instance();
    QVERIFY(d);
    QVERIFY(waitUntil([&] { return d->isVisible(); }));
    xSettle(100);

    // The main window in front does not cover the merge window.
    QVERIFY(xActivate(m));
    QVERIFY(m->isActiveWindow());
    QVERIFY(d->frameGeometry().intersects(m->frameGeometry()));
    QVERIFY(xClickAt(d->Command1->mapToGlobal(d->Command1->rect().center())));
    QVERIFY(!d->TextSent->isHidden());
    QCOMPARE(d->FrameTest->title(), QString("Emails have been sent to:"));
    QVERIFY(xClick(d->CommandHide));
    QVERIFY(d->TextSent->isHidden());

    // Subject and body typed into the service's page.
    const ComposeFormNames &n = ComposeFormFields(QStringLiteral("yahoo"));
    const HtmlElement form = m->WebBrowser3->Document().Forms(n.form);
    QVERIFY(xClickElement(m->WebBrowser3, form.elements(n.subject)));
    QVERIFY(xType(QStringLiteral("Hi <<First>>")));
    QVERIFY(xClickElement(m->WebBrowser3, form.elements(n.body)));
    QVERIFY(xType(QStringLiteral("Dear <<Last>>")));
    QTRY_COMPARE(value("yahoo", &ComposeFormNames::body), QString("Dear <<Last>>"));

    // Test and Stop Test.
    QVERIFY(xClick(d->Option2));
    QVERIFY(d->Option2->isChecked());
    QVERIFY(xClick(d->CommandTest));
    QCOMPARE(value("yahoo", &ComposeFormNames::to), QString("ann@x.test"));
    QCOMPARE(value("yahoo", &ComposeFormNames::subject), QString("Hi Ann"));
    QVERIFY(xClick(d->CommandUndoTest));
    QCOMPARE(value("yahoo", &ComposeFormNames::subject), QString("Hi <<First>>"));
    QCOMPARE(postCount("yahoo"), 0);

    // Start: one message per address, the form as it was afterwards.
    QVERIFY(xClick(d->CommandStart));
    QVERIFY(waitUntil([&] { return d->CommandStart->isEnabled(); }));
    const QList<Sent> sent = sentMessages("yahoo");
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent[2].to, QString("dee@z.test"));
    QCOMPARE(sent[2].subject, QString("Hi Dee"));
    QCOMPARE(sent[2].body, QString("Dear Fox"));
    QCOMPARE(d->LabelNumSent->text(), QString("Emails Sent:  3"));
    QCOMPARE(value("yahoo", &ComposeFormNames::subject), QString("Hi <<First>>"));

    QVERIFY(xClick(d->Command5));
    QCOMPARE(help_seam::calls().value(help_seam::calls().size() - 1).topic, 5000);

    // Enter presses Close while no button has the focus.
    QVERIFY(xClick(d->Option1));
    QVERIFY(xKey(Qt::Key_Return));
    QVERIFY(waitUntil([&] { return d.isNull(); }));
}

void TestMergeWeb::userStopsOrClosesDuringPass_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("Stop") << false;
    QTest::newRow("Close") << true;
}

void TestMergeWeb::userStopsOrClosesDuringPass()
{
    QFETCH(bool, close);
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    QVERIFY(prepare(QStringLiteral("hotmail")));
    QVERIFY(xActivate(d));
    QVERIFY(xClick(d->Option2));
    QPushButton *target = close ? d->CancelButton : d->CommandStop;
    bool clicked = false;
    whenTrue([&] { return postCount("hotmail") >= 1; }, [&] { clicked = xClick(target); });
    QVERIFY(xClick(d->CommandStart));
    QVERIFY(waitUntil([&] { return clicked; }));
    QVERIFY(waitUntil([&] { return close ? d.isNull() : d->CommandStart->isEnabled(); }));
    QVERIFY(waitUntilIdle(m->WebBrowser3));
    QCOMPARE(postCount("hotmail"), 1);
    QVERIFY(!m->doing_merge);
    QCOMPARE(DialogMerge::isOpen(), !close);
    // Either way the compose page comes back with the start subject and body.
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    QCOMPARE(m->WebBrowser3->LocationURL(), composeOf("hotmail"));
    QCOMPARE(value("hotmail", &ComposeFormNames::to), QString());
    QCOMPARE(value("hotmail", &ComposeFormNames::subject), kSubject);
    QCOMPARE(value("hotmail", &ComposeFormNames::body), kBody);
    if (!close)
        QCOMPARE(d->LabelNumSent->text(), QString("Emails Sent:  1"));
    QCOMPARE(sentCopyFiles(sentDir()), QStringList());
    sendByHandKeepsOneCopy(QStringLiteral("hotmail"));
}

QM_X11_WEB_TEST_MAIN(TestMergeWeb)
#include "tst_merge_web.moc"

// Inserting address-book addresses into the compose pages of both services:
// To, Cc and Bcc from the grid's selected rows, a pick in the palette, the
// deferral while no compose page is in view, and the failure message.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"

#include "automation/sitepages.h"
#include "mainwindow/formemail.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/msgbox.h"

#include <QtTest>

using namespace qm;
using qm::test::MainFormFixture;

namespace {

const QString kFailure =
    QStringLiteral("Unable to insert address. Are you sure the Compose screen is displayed in your browser?");

} // namespace

class TestInsert : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void fromSelectedRows_data();
    void fromSelectedRows();
    void paletteIntoTo();
    void deferredWhileNoComposePage();
    void composePageInTheMailTab();
    void failures_data();
    void failures();

private:
    // The mail tab on a page of the service, the compose tab showing its compose page.
    bool showCompose(const QString &service);
    HtmlElement field(WebBrowser *browser, const QString &service, int which) const;

    MainFormFixture *f = nullptr;
    MainForm *m = nullptr;
    QString shown; // the service whose compose page the compose tab shows
};

void TestInsert::initTestCase()
{
    f = new MainFormFixture;
    f->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    m = f->start();
    // The start page and the inbox it leads to have come: no load of the start-up
    // takes the place of a page a test goes to.
    QVERIFY(qm::test::waitForMailTab(m, {qm::test::kYahooInbox}));
    const QString book = f->progDir() + QStringLiteral("addrbooks/insert.csv");
    QVERIFY(qm::test::writeFile(book, "\"First\",\"Last\",\"Email\",\"\"\r\n"
                                      "\"Ann\",\"\",\"ann@x.org\",\"\"\r\n"
                                      "\"Bo\",\"\",\"bo@y.net\",\"\"\r\n"
                                      "\"Cy\",\"\",\"\",\"\"\r\n"
                                      "\"Jo\",\"\",\"joann@x.org\",\"\"\r\n"
                                      "\"Eve\",\"\",\"cy@z.com\",\"\"\r\n"));
    qm::test::openAddressBook(m, book);
    QCOMPARE(m->email_col, 2);
}

void TestInsert::init()
{
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    FormEmail::unload();
}

void TestInsert::cleanupTestCase()
{
    msgbox_seam::clear();
    delete f;
}

bool TestInsert::showCompose(const QString &service)
{
    const bool yahoo = service == u"yahoo";
    if (shown == service && m->TabStrip2->SelectedIndex() == 2)
        return true;
    shown.clear();
    if (!qm::test::navigateAndWait(m->WebBrowser1, yahoo ? qm::test::kYahooInbox : qm::test::kHotmailInbox))
        return false;
    if (!qm::test::waitForDocument(m->WebBrowser3, [&] { m->TabStrip2->selectTab(2); }))
        return false;
    if (!qm::test::waitUntilIdle(m->WebBrowser3))
        return false;
    const QString expected = yahoo ? qm::test::kYahooCompose : qm::test::kHotmailCompose;
    if (m->WebBrowser3->LocationURL() != expected)
        return false;
    shown = service;
    return true;
}

HtmlElement TestInsert::field(WebBrowser *browser, const QString &service, int which) const
{
    const ComposeFormNames &names = ComposeFormFields(service);
    const QString name = which == 1 ? names.cc : which == 2 ? names.bcc : names.to;
    return browser->Document().Forms(names.form).elements(name);
}

void TestInsert::fromSelectedRows_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("rowSel");
    QTest::addColumn<QString>("after");
    for (const char *service : {"yahoo", "hotmail"}) {
        QTest::addRow("%s: To from one row", service) << service << 0 << "" << 2 << 2 << "bo@y.net";
        QTest::addRow("%s: Cc appended", service) << service << 1 << "a@b.c" << 1 << 1 << "a@b.c,ann@x.org";
        QTest::addRow("%s: Bcc from rows 4 up to 1", service)
            << service << 2 << "" << 4 << 1 << "ann@x.org,bo@y.net,joann@x.org";
        QTest::addRow("%s: already in the field", service)
            << service << 0 << "x@y.z,bo@y.net" << 2 << 2 << "x@y.z,bo@y.net";
        QTest::addRow("%s: a longer address is not this one", service)
            << service << 0 << "joann@x.org" << 1 << 1 << "joann@x.org,ann@x.org";
        QTest::addRow("%s: an empty cell adds nothing", service) << service << 1 << "x@y.z" << 3 << 3 << "x@y.z";
        QTest::addRow("%s: block ending on the last row", service)
            << service << 2 << "q@r.s" << 3 << 5 << "q@r.s,joann@x.org,cy@z.com";
    }
}

void TestInsert::fromSelectedRows()
{
    QFETCH(QString, service);
    QFETCH(int, which);
    QFETCH(QString, before);
    QFETCH(int, row);
    QFETCH(int, rowSel);
    QFETCH(QString, after);
    QVERIFY(showCompose(service));
    for (int w = 0; w < 3; ++w)
        field(m->WebBrowser3, service, w).setValue(w == which ? before : QString());
    m->MSFlexGrid1->setRow(row);
    m->MSFlexGrid1->setRowSel(rowSel);
    m->to_retry = true;

    switch (which) {
    case 0: m->menuItem(QStringLiteral("inserto"))->trigger(); break;
    case 1: m->menuItem(QStringLiteral("insertcc"))->trigger(); break;
    default: m->Toolbar2_ButtonClick(QStringLiteral("setbcc")); break;
    }

    QCOMPARE(msgbox_seam::shownTexts(), QStringList{});
    QCOMPARE(field(m->WebBrowser3, service, which).value(), after);
    for (int w = 0; w < 3; ++w)
        if (w != which)
            QCOMPARE(field(m->WebBrowser3, service, w).value(), QString());
    QVERIFY(!m->to_retry);
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    QCOMPARE(m->quillweb, service);
}

void TestInsert::paletteIntoTo()
{
    QVERIFY(showCompose(QStringLiteral("yahoo")));
    FlexGrid *g = m->MSFlexGrid1;
    g->setTextMatrix(3, 2, QStringLiteral("dee@w.org"));
    auto restore = qScopeGuard([&] { g->setTextMatrix(3, 2, QString()); });
    HtmlElement to = field(m->WebBrowser3, QStringLiteral("yahoo"), 0);
    HtmlElement cc = field(m->WebBrowser3, QStringLiteral("yahoo"), 1);
    to.setValue(QString());
    cc.setValue(QString());
    m->emailaddress_Click();
    FormEmail *p = FormEmail::instance();
    QVERIFY(p);

    // The user's first pick may be the first entry.
    QTest::keyClick(p->Combo1, Qt::Key_Down);
    QCOMPARE(p->Combo1->ListIndex(), 0);
    QCOMPARE(to.value(), QStringLiteral("ann@x.org"));
    p->Combo1->setListIndex(2);
    QCOMPARE(to.value(), QStringLiteral("ann@x.org,cy@z.com"));
    p->Combo1->setListIndex(2); // the same pick again adds nothing
    QCOMPARE(to.value(), QStringLiteral("ann@x.org,cy@z.com"));
    QCOMPARE(cc.value(), QString());
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{});

    // Opening the palette puts nothing anywhere.
    FormEmail::unload();
    to.setValue(QString());
    m->emailaddress_Click();
    QCOMPARE(to.value(), QString());
}

void TestInsert::deferredWhileNoComposePage()
{
    QVERIFY(qm::test::navigateAndWait(m->WebBrowser1, qm::test::kYahooInbox));
    shown.clear();
    m->TabStrip2->selectTab(1);
    m->to_retry = false;
    m->to_retry_which = 0;

    m->insertcc_Click();
    QVERIFY(m->to_retry);
    QCOMPARE(m->to_retry_which, 1);
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{});

    // A palette pick while the saved messages show is kept as 10; a later
    // deferral replaces it.
    m->TabStrip2->selectTab(3);
    m->emailaddress_Click();
    FormEmail::instance()->Combo1->setListIndex(1);
    QVERIFY(m->to_retry);
    QCOMPARE(m->to_retry_which, 10);
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    m->TabStrip2->selectTab(4);
    m->Web_InsertField(2);
    QCOMPARE(m->to_retry_which, 2);
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{});
    QVERIFY(qm::test::waitUntilIdle(m->WebBrowser3));
    m->to_retry = false;
}

void TestInsert::composePageInTheMailTab()
{
    QVERIFY(qm::test::navigateAndWait(m->WebBrowser1, qm::test::kHotmailCompose));
    shown.clear();
    m->TabStrip2->selectTab(1);
    field(m->WebBrowser1, QStringLiteral("hotmail"), 0).setValue(QStringLiteral("me@x.org"));
    m->MSFlexGrid1->setRow(1);
    m->MSFlexGrid1_DblClick();
    QCOMPARE(field(m->WebBrowser1, QStringLiteral("hotmail"), 0).value(), QStringLiteral("me@x.org,ann@x.org"));
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
    QVERIFY(!m->to_retry);
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{});
}

void TestInsert::failures_data()
{
    QTest::addColumn<QString>("case_");
    QTest::newRow("compose tab on another page") << "other page";
    QTest::newRow("compose page of the other service") << "other service";
    QTest::newRow("e-mail column past the grid") << "stale column";
    QTest::newRow("no e-mail column") << "no column";
    QTest::newRow("target without a field") << "bad target";
}

void TestInsert::failures()
{
    QFETCH(QString, case_);
    QVERIFY(showCompose(QStringLiteral("yahoo")));
    const auto savedCol = m->email_col;
    auto restore = qScopeGuard([&] { m->email_col = savedCol; });
    int which = 0;
    if (case_ == u"other page") {
        QVERIFY(qm::test::navigateAndWait(m->WebBrowser3, QStringLiteral("http://mail.yahoo.test/fixture/echo")));
        shown.clear();
    } else if (case_ == u"other service") {
        QVERIFY(qm::test::navigateAndWait(m->WebBrowser3, qm::test::kHotmailCompose));
        shown.clear();
    } else if (case_ == u"stale column") {
        m->email_col = 42;
    } else if (case_ == u"no column") {
        m->email_col.reset();
    } else {
        which = 7;
    }
    const bool composeShown = !shown.isEmpty();
    if (composeShown)
        field(m->WebBrowser3, QStringLiteral("yahoo"), 0).setValue(QStringLiteral("keep@x.org"));
    m->MSFlexGrid1->setRow(1);
    m->to_retry = true;

    m->Web_InsertField(which);

    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kFailure});
    QVERIFY(!m->to_retry);
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    if (composeShown)
        QCOMPARE(field(m->WebBrowser3, QStringLiteral("yahoo"), 0).value(), QStringLiteral("keep@x.org"));

    // The palette over a stale column lists nothing and a pick cannot fail.
    if (case_ == u"stale column") {
        m->emailaddress_Click();
        QCOMPARE(FormEmail::instance()->Combo1->ListCount(), 0);
    }
}

QM_WEB_TEST_MAIN(TestInsert)
#include "tst_insert.moc"

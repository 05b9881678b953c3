// The compose fills reached as a user reaches them under a real X server: a
// saved message picked in the list, its button clicked, then typing. What is
// typed next must not land in the address bar.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "automation/sitepages.h"
#include "platform/controls.h"
#include "platform/htmldom.h"
#include "platform/webbrowser.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

QString composeSubject(WebBrowser *b, const QString &service)
{
    const ComposeFormNames &n = ComposeFormFields(service);
    return b->Document().Forms(n.form).elements(n.subject).value();
}

} // namespace

class TestComposeX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void typingAfterFillStaysOutOfAddressBar_data();
    void typingAfterFillStaysOutOfAddressBar();

private:
    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
};

void TestComposeX11::initTestCase()
{
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    m_fixture = std::make_unique<MainFormFixture>();
    m = m_fixture->start();
    QVERIFY(m);
    // The start page's inbox has come: no load of the start-up writes the address bar later.
    QVERIFY(waitForMailTab(m, {kYahooInbox}));
    QVERIFY(xActivate(m));
}

void TestComposeX11::cleanupTestCase()
{
    m_fixture.reset();
}

void TestComposeX11::typingAfterFillStaysOutOfAddressBar_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("subject");
    QTest::newRow("yahoo, Reply (with original text)") << "yahoo" << "reply" << "RE: Lunch";
    QTest::newRow("yahoo, Forward") << "yahoo" << "forward" << "FWD: Lunch";
    QTest::newRow("hotmail, Reply (blank)") << "hotmail" << "blank" << "RE: Lunch";
    QTest::newRow("hotmail, Forward") << "hotmail" << "forward" << "FWD: Lunch";
}

void TestComposeX11::typingAfterFillStaysOutOfAddressBar()
{
    QFETCH(QString, service);
    QFETCH(QString, button);
    QFETCH(QString, subject);

    if (m->TabStrip2->SelectedIndex() != 1)
        m->TabStrip2->selectTab(1);
    QVERIFY(navigateAndWait(m->WebBrowser1, inboxOf(service)));
    QVERIFY(waitUntilIdle(m->WebBrowser3));
    const QString address = m->AddressCombo->Text();

    const QString folder = m_fixture->progDir() + QStringLiteral("savedmgs/Saved/");
    QVERIFY(putLunchMessage(folder));

    // The user's way: the tab, the message, the button.
    QVERIFY(xClick(m->TabStrip2->bar(), m->TabStrip2->bar()->tabRect(2).center()));
    QVERIFY(waitUntil([&] { return m->TabStrip2->SelectedIndex() == 3; }));
    for (int i = 0; i < m->ComboFolders2->ListCount(); ++i) {
        if (m->ComboFolders2->List(i) == u"Saved")
            m->ComboFolders2->setListIndex(i);
    }
    QCOMPARE(m->ListMsg->topLevelItemCount(), 1);
    QTreeWidgetItem *item = m->ListMsg->topLevelItem(0);
    QVERIFY(xClick(m->ListMsg->viewport(), QPoint(10, m->ListMsg->visualItemRect(item).center().y())));
    QVERIFY(waitUntil([&] {
        return m->WebBrowser2->LocationURL().endsWith(QStringLiteral(".htm")) && !m->WebBrowser2->Busy()
            && m->CommandForward->isEnabled();
    }));
    QPushButton *const b = button == u"reply" ? m->CommandReplyText
                         : button == u"blank" ? m->CommandReplyNoText
                                              : m->CommandForward;
    QVERIFY(xClick(b));
    QVERIFY(waitUntil([&] {
        return m->TabStrip2->SelectedIndex() == 2 && composeSubject(m->WebBrowser3, service) == subject;
    }));

    // The compose page holds the focus, and typing leaves the address alone.
    QVERIFY(m->WebBrowser3->isAncestorOf(QApplication::focusWidget()));
    QVERIFY(xType(QStringLiteral("zz")));
    xSettle(200);
    QCOMPARE(m->AddressCombo->Text(), address);
}

QM_X11_WEB_TEST_MAIN(TestComposeX11)
#include "tst_compose_x11.moc"

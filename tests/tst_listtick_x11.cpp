// The ticking commands reached as a user reaches them under a real X server:
// F4, F2, F3 and Ctrl+U (also with the focus in the address bar), the pane's
// two buttons and a click on the window's free surface.
#include "support/composepage.h"
#include "support/listtickpages.h"
#include "support/mainformfixture.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "platform/controls.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

const QString kYahooList = QStringLiteral("http://mail.yahoo.test/ym/ticklist");

} // namespace

class TestListTickX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keys_data();
    void keys();
    void buttonsAndSurface();

private:
    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
};

void TestListTickX11::initTestCase()
{
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/ticklist"),
                                    FixtureResponse::file(QStringLiteral("listtick/yahoo.htm")));
    m_fixture = std::make_unique<MainFormFixture>();
    m = m_fixture->start();
    QVERIFY(m);
    // The start page's inbox first, so that no load of the start-up takes the list's place.
    QVERIFY(waitForMailTab(m, {kYahooInbox}));
    QVERIFY(navigateAndWait(m->WebBrowser1, kYahooList));
    m->TextSpam->setText(QStringLiteral("pills,prize,"));
    m->CheckSpamUnread->setValue(0);
    m->CheckNonEnglish->setValue(0);
    m->ComboUnread->setListIndex(0);
    QVERIFY(xActivate(m));
}

void TestListTickX11::cleanupTestCase()
{
    m_fixture.reset();
}

void TestListTickX11::keys_data()
{
    QTest::addColumn<bool>("inAddressBar");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    for (const bool bar : {false, true}) {
        const QByteArray where = bar ? " in the address bar" : " in the page";
        QTest::newRow("F4 checks spam" + where) << bar << int(Qt::Key_F4) << 0 << "FFFFFFFFFFFF" << "FTFFFTFFFFFF";
        QTest::newRow("F2 checks a group" + where) << bar << int(Qt::Key_F2) << 0 << "TFFTFFFFFFFF" << "TTTTFFFFFFFF";
        QTest::newRow("F3 unchecks all" + where) << bar << int(Qt::Key_F3) << 0 << "TFTFTTFFTTFT" << "FFFFFFFFFFFF";
        QTest::newRow("Ctrl+U checks unread" + where)
            << bar << int(Qt::Key_U) << int(Qt::ControlModifier) << "FFFFFFFFFFFF" << "TFTFFTFFTTTT";
    }
}

void TestListTickX11::keys()
{
    QFETCH(bool, inAddressBar);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, before);
    QFETCH(QString, after);

    QVERIFY(setListStates(m->WebBrowser1, before));
    m->TabStrip2->selectTab(1);
    if (inAddressBar) {
        QVERIFY(xClick(m->AddressCombo->lineEdit()));
        QVERIFY(waitUntil([&] { return m->AddressCombo->lineEdit()->hasFocus(); }));
    } else {
        // The page's margin: no link, no box.
        QVERIFY(xClick(m->WebBrowser1, QPoint(4, 4)));
        QVERIFY(waitUntil([&] { return m->WebBrowser1->isAncestorOf(QApplication::focusWidget()); }));
    }
    const QString address = m->AddressCombo->Text();
    QVERIFY(xKey(key, Qt::KeyboardModifiers(modifiers)));
    QVERIFY(waitUntil([&] { return listStates(m->WebBrowser1) == after; }, 5000));
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
    // The key went to the command, not into the address.
    QCOMPARE(m->AddressCombo->Text(), address);
}

void TestListTickX11::buttonsAndSurface()
{
    // "Check Spam" and "Check Unread" in the pane.
    QVERIFY(setListStates(m->WebBrowser1, "FFFFFFFFFFFF"));
    m->TabStrip2->selectTab(3);
    QVERIFY(xClick(m->Command2));
    QVERIFY(waitUntil([&] { return listStates(m->WebBrowser1) == "FTFFFTFFFFFF"; }, 5000));
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
    QVERIFY(setListStates(m->WebBrowser1, "FFFFFFFFFFFF"));
    QVERIFY(xClick(m->Command1));
    QVERIFY(waitUntil([&] { return listStates(m->WebBrowser1) == "TFTFFTFFTTTT"; }, 5000));

    // A click where no control covers the window's surface runs Check Group.
    QWidget *surface = m->clientArea();
    const std::optional<QPoint> free = freeSurfacePoint(surface);
    QVERIFY(free);
    QVERIFY(setListStates(m->WebBrowser1, "FFFFFFFFFTFF"));
    m->TabStrip2->selectTab(4);
    QVERIFY(xClick(surface, *free, Qt::RightButton));
    QVERIFY(waitUntil([&] { return listStates(m->WebBrowser1) == "FFFFFFFFFTTT"; }, 5000));
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
}

QM_X11_WEB_TEST_MAIN(TestListTickX11)
#include "tst_listtick_x11.moc"

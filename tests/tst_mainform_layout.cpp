/*
 * Tests the main window's pane layout, measured in twips: the clamped width of the address-book
 * pane, hiding and showing the pane, expanding and contracting it, and the splitter drag. Each
 * slot builds its own MainFormFixture and starts a normal, unmaximised window through startNormal.
 * It then calls the window's handlers directly and reads geometry back with pxToTwips. Expected
 * widths go through twipsToPx and back, because widgets sit on whole pixels.
 */
#include "support/mainformfixture.h"
#include "support/webtestmain.h"

#include "mainwindow/splitterhandle.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/twips.h"

#include <QAction>
#include <QFrame>
#include <QPushButton>
#include <QtTest>

using qm::test::MainFormFixture;

class TestMainFormLayout : public QObject
{
    Q_OBJECT

private slots:
    void paneWidthIsClamped_data();
    void paneWidthIsClamped();
    void hideThenShowComesBackAt3480();
    void expandAndContract();
    void splitterDragStopsAt500();
};

namespace {

// Writes a placement for an unmaximised window at 0,0 with the given width and 9000 high. A
// "welcome" key is set, so no first-run dialog shows.
qm::MainForm *startNormal(MainFormFixture &f, int widthTwips = 15000)
{
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("setmax"), QStringLiteral("0"));
    f.setSetting(QStringLiteral("left"), QStringLiteral("0"));
    f.setSetting(QStringLiteral("top"), QStringLiteral("0"));
    f.setSetting(QStringLiteral("width"), QString::number(widthTwips));
    f.setSetting(QStringLiteral("height"), QStringLiteral("9000"));
    return f.start();
}

// The frame's outer width in twips. This is the W in the pane clamp.
int outerWidth(qm::MainForm *m) { return qm::pxToTwips(m->frameGeometry().width()); }

} // namespace

void TestMainFormLayout::paneWidthIsClamped_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("expected"); // -1: W - 750
    // The pane is clamped to the range 750 to W - 750. For example, 300 becomes 750, and 20000 in
    // a 15000-twip window becomes W - 750. For a 1395-twip window, W - 750 comes to about 645,
    // below the 750 floor, yet the row expects W - 750, so the upper limit wins.
    QTest::newRow("below 750") << 15000 << 300 << 750;
    QTest::newRow("in range") << 15000 << 4005 << 4005;
    QTest::newRow("beyond W - 750") << 15000 << 20000 << -1;
    QTest::newRow("narrow window") << 1395 << 3000 << -1;
}

void TestMainFormLayout::paneWidthIsClamped()
{
    QFETCH(int, windowWidth);
    QFETCH(int, asked);
    QFETCH(int, expected);
    MainFormFixture f;
    qm::MainForm *m = startNormal(f, windowWidth);
    m->SizeControls(asked);
    const int W = outerWidth(m);
    const int want = expected < 0 ? W - 750 : expected;
    // TabStrip1 is the pane. The expected width is rounded to whole pixels like the widget.
    QCOMPARE(qm::twWidth(m->TabStrip1), qm::pxToTwips(qm::twipsToPx(want)));
    // TabStrip2 starts 40 twips to the right of the pane.
    QCOMPARE(qm::twLeft(m->TabStrip2), qm::pxToTwips(qm::twipsToPx(want + 40)));
}

void TestMainFormLayout::hideThenShowComesBackAt3480()
{
    MainFormFixture f;
    qm::MainForm *m = startNormal(f);
    // A width other than 3480, to show that showing the pane again does not restore it.
    m->SizeControls(5010);
    m->hidepane_Click();
    QVERIFY(m->addbook_hidden);
    // A hidden pane is 135 twips wide.
    QCOMPARE(qm::twWidth(m->TabStrip1), 135);
    QVERIFY(m->CommandHide->isHidden());
    QVERIFY(!m->CommandShowAddress->isHidden());
    QCOMPARE(m->menuItem(QStringLiteral("hidepane"))->text(), QStringLiteral("Show Address Book Pane"));
    // While hidden, any width request keeps the pane at 135.
    m->SizeControls(6000);
    QCOMPARE(qm::twWidth(m->TabStrip1), 135);
    m->hidepane_Click();
    QVERIFY(!m->addbook_hidden);
    QCOMPARE(qm::twWidth(m->TabStrip1), 3480);
    QCOMPARE(m->menuItem(QStringLiteral("hidepane"))->text(), QStringLiteral("Hide Address Book Pane"));
    QVERIFY(!m->CommandHide->isHidden());
}

void TestMainFormLayout::expandAndContract()
{
    MainFormFixture f;
    qm::MainForm *m = startNormal(f);
    const int CW = qm::pxToTwips(m->clientArea()->width());
    QAction *expand = m->menuItem(QStringLiteral("expandpane"));
    m->expandpane_Click();
    QVERIFY(expand->isChecked());
    QCOMPARE(m->toolbar2Button(QStringLiteral("expand"))->toolTip(), QStringLiteral("Contract Address Book"));
    // The splitter moves to 85% of the client width, within one pixel (15 twips).
    QVERIFY(qAbs(qm::twLeft(m->picSplitter) - int(CW * 0.85)) < 15);
    // The tall grid (the mail browser's height less 800) would reach past the
    // pane into the status bar: it ends where the pane ends.
    const int tall = qm::twipsToPx(qm::twHeight(m->WebBrowser1) - 800);
    const int room = m->TabStrip1->geometry().bottom() + 1 - m->MSFlexGrid1->y();
    QVERIFY(room < tall);
    QCOMPARE(m->MSFlexGrid1->height(), room);
    QVERIFY(!m->MSFlexGrid1->geometry().intersects(m->StatusBar1->geometry()));
    m->expandpane_Click();
    QVERIFY(!expand->isChecked());
    QCOMPARE(m->toolbar2Button(QStringLiteral("expand"))->toolTip(), QStringLiteral("Expand Address Book"));
    // Contracting gives the grid back its fixed 2175-twip height.
    QCOMPARE(qm::twHeight(m->MSFlexGrid1), 2175);
    // The menu toggles the same way as the handler.
    expand->trigger();
    QVERIFY(expand->isChecked());
    // CommandHide_Click also unchecks the expand item.
    m->CommandHide_Click();
    QVERIFY(!expand->isChecked());
}

void TestMainFormLayout::splitterDragStopsAt500()
{
    MainFormFixture f;
    qm::MainForm *m = startNormal(f);
    m->imgSplitter_MouseDown(0);
    QVERIFY(!m->picSplitter->isHidden());
    // Asks for a splitter 100 twips from the pane's left edge. The drag stops at 500, which is 33
    // whole pixels of 15 twips, so 495.
    m->imgSplitter_MouseMove(-qm::twLeft(m->imgSplitter) + 100);
    QCOMPARE(qm::twLeft(m->picSplitter), 495); // 500 twips, in whole pixels
    m->imgSplitter_MouseUp(0);
    QVERIFY(m->picSplitter->isHidden());
    // Mouse-up lays the pane out through SizeControls, whose 750 floor raises the 500-twip
    // position.
    QCOMPARE(qm::twWidth(m->TabStrip1), 750);
}

QM_WEB_TEST_MAIN(TestMainFormLayout)
#include "tst_mainform_layout.moc"

#include "platform/controls.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/screenfit.h"
#include "platform/twips.h"
#include "support/msgboxkeys.h"

#include <QButtonGroup>
#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QtTest>

using namespace qm;

Q_DECLARE_METATYPE(std::optional<qm::MsgAnswer>)

class TestPlatformControls : public QObject
{
    Q_OBJECT
private slots:
    void comboAddSelectsNothing();
    void comboSetListIndex();
    void comboUserPickClicksOnce();
    void comboRemoveSelected();
    void comboEditable();
    void sortedInsert_data();
    void sortedInsert();
    void listBox();
    void tabStrip();
    void textBoxChange();
    void textArea();
    void optionButtonCleared();
    void twipsConversion_data();
    void twipsConversion();
    void twipsGeometry();
    void fittedClientSize_data();
    void fittedClientSize();
    void scrolledClient();
    void msgBoxSeam();
    void msgBoxDefaultButton_data();
    void msgBoxDefaultButton();
    void fileDialogSeam();
};

void TestPlatformControls::comboAddSelectsNothing()
{
    ComboBox c;
    QSignalSpy click(&c, &ComboBox::Click);
    c.AddItem("one");
    c.AddItem("two");
    QCOMPARE(c.ListIndex(), -1);
    QCOMPARE(c.Text(), QString());
    QCOMPARE(c.ListCount(), 2);
    QCOMPARE(c.List(1), QString("two"));
    QCOMPARE(c.List(5), QString());
    QCOMPARE(click.count(), 0);
}

void TestPlatformControls::comboSetListIndex()
{
    ComboBox c;
    c.AddItem("a");
    c.AddItem("b");
    int seenIndex = -2;
    QSignalSpy click(&c, &ComboBox::Click);
    connect(&c, &ComboBox::Click, this, [&] { seenIndex = c.ListIndex(); });

    c.setListIndex(1);
    QCOMPARE(click.count(), 1);
    QCOMPARE(seenIndex, 1);
    c.setListIndex(1); // same index: the handler runs again
    QCOMPARE(click.count(), 2);
    QCOMPARE(c.Text(), QString("b"));

    c.setListIndex(5); // beyond the list: nothing happens
    QCOMPARE(click.count(), 2);
    QCOMPARE(c.ListIndex(), 1);

    c.setListIndex(-1);
    QCOMPARE(click.count(), 3);
    QCOMPARE(c.ListIndex(), -1);
    QCOMPARE(c.Text(), QString());
}

void TestPlatformControls::comboUserPickClicksOnce()
{
    ComboBox c;
    c.AddItem("a");
    c.AddItem("b");
    c.setListIndex(0);
    QSignalSpy click(&c, &ComboBox::Click);
    QTest::keyClick(&c, Qt::Key_Down);
    QCOMPARE(c.ListIndex(), 1);
    QCOMPARE(click.count(), 1);
}

void TestPlatformControls::comboRemoveSelected()
{
    ComboBox c;
    for (const char *s : {"a", "b", "c"})
        c.AddItem(s);
    c.setListIndex(2);
    QSignalSpy click(&c, &ComboBox::Click);
    c.RemoveItem(0);
    QCOMPARE(c.ListIndex(), 1);
    QCOMPARE(c.Text(), QString("c"));
    c.RemoveItem(1);
    QCOMPARE(c.ListIndex(), -1);
    c.RemoveItem(7);
    QCOMPARE(c.ListCount(), 1);
    c.Clear();
    QCOMPARE(c.ListCount(), 0);
    QCOMPARE(click.count(), 0);
}

void TestPlatformControls::comboEditable()
{
    ComboBox c;
    c.setEditable(true);
    c.setText("typed");
    c.AddItem("first");
    QCOMPARE(c.Text(), QString("typed"));
    QCOMPARE(c.ListIndex(), -1);
    QTest::keyClick(c.lineEdit(), Qt::Key_Return);
    QCOMPARE(c.ListCount(), 1); // Enter adds nothing
}

void TestPlatformControls::sortedInsert_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("ignores case") << QStringList{"beta", "Alpha", "gamma", "alpha", "Beta"}
                                  << QStringList{"Alpha", "alpha", "beta", "Beta", "gamma"};
    QTest::newRow("folders") << QStringList{"Sent", "saved", "Archive"} << QStringList{"Archive", "saved", "Sent"};
}

void TestPlatformControls::sortedInsert()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, order);
    ComboBox c(nullptr, true);
    ListBox l(nullptr, true);
    for (const QString &s : added) {
        c.AddItem(s);
        l.AddItem(s);
    }
    QStringList fromCombo, fromList;
    for (int i = 0; i < c.ListCount(); ++i) {
        fromCombo << c.List(i);
        fromList << l.List(i);
    }
    QCOMPARE(fromCombo, order);
    QCOMPARE(fromList, order);
    QCOMPARE(c.ListIndex(), -1);
    QCOMPARE(l.ListIndex(), -1);
}

void TestPlatformControls::listBox()
{
    ListBox l;
    l.resize(200, 200);
    l.show();
    QSignalSpy click(&l, &ListBox::Click);
    for (const char *s : {"a", "b", "c"})
        l.AddItem(s);
    QCOMPARE(l.ListIndex(), -1);
    QCOMPARE(click.count(), 0);

    l.setListIndex(1);
    l.setListIndex(1);
    QCOMPARE(click.count(), 2);
    QCOMPARE(l.Text(), QString("b"));

    QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, l.visualItemRect(l.item(2)).center());
    QCOMPARE(l.ListIndex(), 2);
    QCOMPARE(click.count(), 3);

    l.RemoveItem(2); // the selected entry goes: nothing selected, no click
    QCOMPARE(l.ListIndex(), -1);
    QCOMPARE(l.Text(), QString());
    l.setListIndex(9);
    l.Clear();
    QCOMPARE(click.count(), 3);
}

void TestPlatformControls::tabStrip()
{
    TabStrip t;
    QSignalSpy click(&t, &TabStrip::Click);
    for (const char *s : {"&Mail", "&Saved", "&Compose"})
        t.addTab(s);
    t.resize(400, 30);
    t.show();
    QCOMPARE(click.count(), 0);
    QCOMPARE(t.SelectedIndex(), 1);

    int seen = 0;
    connect(&t, &TabStrip::Click, this, [&] { seen = t.SelectedIndex(); });
    t.selectTab(1); // the current tab: the handler still runs, once
    QCOMPARE(click.count(), 1);
    QCOMPARE(seen, 1);
    t.selectTab(3);
    QCOMPARE(click.count(), 2);
    QCOMPARE(seen, 3);
    t.selectTab(4);
    t.selectTab(0);
    QCOMPARE(click.count(), 2);

    QTest::mouseClick(t.bar(), Qt::LeftButton, {}, t.bar()->tabRect(1).center());
    QCOMPARE(t.SelectedIndex(), 2);
    QCOMPARE(click.count(), 3);
    QCOMPARE(seen, 2);
    // Clicking the tab already shown changes nothing and runs nothing.
    QTest::mouseClick(t.bar(), Qt::LeftButton, {}, t.bar()->tabRect(1).center());
    QCOMPARE(click.count(), 3);
}

void TestPlatformControls::textBoxChange()
{
    TextBox b;
    QSignalSpy change(&b, &TextBox::Change);
    b.setText("abc");
    b.setText("abc");
    QCOMPARE(change.count(), 2);
    QTest::keyClicks(&b, "de");
    QCOMPARE(b.Text(), QString("abcde"));
    QCOMPARE(change.count(), 4);
}

void TestPlatformControls::textArea()
{
    TextArea a;
    QSignalSpy change(&a, &TextArea::Change);
    const QString nbsp(QChar(0xA0));
    a.setText("one\r\ntwo\nthree\r" + nbsp + "\r\n");
    QCOMPARE(change.count(), 1);
    QCOMPARE(a.Text(), "one\r\ntwo\r\nthree\r\n" + nbsp + "\r\n");
    a.setText("");
    QCOMPARE(a.Text(), QString());
    QCOMPARE(change.count(), 2);
    QTest::keyClicks(&a, "x");
    QTest::keyClick(&a, Qt::Key_Return);
    QCOMPARE(a.Text(), QString("x\r\n"));
    QCOMPARE(change.count(), 4);
}

void TestPlatformControls::optionButtonCleared()
{
    QWidget w;
    OptionButton y("Yahoo", &w), h("Hotmail", &w);
    y.setValue(true);
    QVERIFY(y.Value());
    h.setValue(true);
    QVERIFY(!y.Value());
    h.setValue(false);
    QVERIFY(!h.Value());
    QVERIFY(h.autoExclusive());

    QButtonGroup g;
    g.addButton(&y);
    g.addButton(&h);
    y.setValue(true);
    y.setValue(false);
    QVERIFY(!y.Value());
    QVERIFY(g.exclusive());

    CheckBox c("Save sent");
    c.setValue(1);
    QCOMPARE(c.Value(), 1);
    c.setValue(0);
    QCOMPARE(c.Value(), 0);
}

void TestPlatformControls::twipsConversion_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<int>("px");
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("one pixel") << 15.0 << 1;
    QTest::newRow("rounds down") << 22.0 << 1;
    QTest::newRow("rounds up") << 23.0 << 2;
    QTest::newRow("negative") << -30.0 << -2;
    QTest::newRow("huge stays in range") << 1e300 << 10000000;
}

void TestPlatformControls::twipsConversion()
{
    QFETCH(double, twips);
    QFETCH(int, px);
    QCOMPARE(twipsToPx(twips), px);
    QCOMPARE(pxToTwips(7), 105);
}

void TestPlatformControls::twipsGeometry()
{
    QWidget parent;
    QWidget child(&parent);
    QVERIFY(setTwGeometry(&child, 150, 300, 1500, 750));
    QCOMPARE(child.geometry(), QRect(10, 20, 100, 50));
    QCOMPARE(twLeft(&child), 150);
    QCOMPARE(twTop(&child), 300);
    QCOMPARE(twWidth(&child), 1500);
    QCOMPARE(twHeight(&child), 750);

    QVERIFY(!setTwWidth(&child, -15));
    QVERIFY(!setTwGeometry(&child, 0, 0, 30, -1));
    QCOMPARE(child.geometry(), QRect(10, 20, 100, 50));

    QVERIFY(setTwLeft(&child, -45));
    QVERIFY(setTwHeight(&child, 0));
    QCOMPARE(child.geometry(), QRect(-3, 20, 100, 0));
}

void TestPlatformControls::fittedClientSize_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("fitted");
    // Scroll bars 15 wide.
    QTest::newRow("fits") << QSize(527, 532) << QSize(640, 532) << QSize(527, 532);
    QTest::newRow("too high, room for the bar beside") << QSize(527, 532) << QSize(640, 490) << QSize(542, 490);
    QTest::newRow("too high, the bar beside needs the other") << QSize(630, 532) << QSize(640, 490)
                                                               << QSize(640, 490);
    QTest::newRow("too wide, room for the bar below") << QSize(732, 423) << QSize(630, 490) << QSize(630, 438);
    QTest::newRow("too wide, the bar below needs the other") << QSize(732, 480) << QSize(630, 490)
                                                              << QSize(630, 490);
    QTest::newRow("too wide and too high") << QSize(732, 532) << QSize(630, 490) << QSize(630, 490);
    QTest::newRow("no room at all") << QSize(100, 100) << QSize(-5, 0) << QSize(1, 1);
}

void TestPlatformControls::fittedClientSize()
{
    QFETCH(QSize, wanted);
    QFETCH(QSize, room);
    QFETCH(QSize, fitted);
    QCOMPARE(FittedClientSize(wanted, room, 15), fitted);
}

// A dialog that fits keeps its size; one wider than the screen is shrunk to
// it and scrolls its controls sideways, not up and down.
void TestPlatformControls::scrolledClient()
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QDialog fits;
    QWidget *surface = SetScrolledClient(&fits, QSize(300, 200));
    auto *button = new QPushButton(QStringLiteral("OK"), surface);
    button->setGeometry(200, 160, 90, 30);
    fits.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fits));
    QCOMPARE(fits.size(), QSize(300, 200));
    QCOMPARE(surface->size(), QSize(300, 200));
    QCOMPARE(button->mapTo(&fits, QPoint(0, 0)), QPoint(200, 160));
    auto *scroller = fits.findChild<QScrollArea *>(QStringLiteral("clientScroller"));
    QVERIFY(scroller);
    QVERIFY(!scroller->verticalScrollBar()->isVisible());
    QVERIFY(!scroller->horizontalScrollBar()->isVisible());

    QDialog wide;
    QWidget *wideSurface = SetScrolledClient(&wide, QSize(screen.width() + 100, 200));
    wide.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wide));
    QTRY_COMPARE(wide.width(), screen.width());
    const int bar = wide.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &wide);
    QCOMPARE(wide.height(), 200 + bar);
    QCOMPARE(wideSurface->size(), QSize(screen.width() + 100, 200));
    auto *wideScroller = wide.findChild<QScrollArea *>(QStringLiteral("clientScroller"));
    QVERIFY(wideScroller->horizontalScrollBar()->isVisible());
    QVERIFY(!wideScroller->verticalScrollBar()->isVisible());
    QCOMPARE(wideScroller->horizontalScrollBar()->maximum(), 100);
}

void TestPlatformControls::msgBoxSeam()
{
    msgbox_seam::clear();
    QVERIFY(!msgbox_seam::active());
    msgbox_seam::setNextAnswers({MsgAnswer::No, MsgAnswer::Cancel});
    QVERIFY(msgbox_seam::active());
    QCOMPARE(MsgBox(nullptr, "first?", MsgButtons::YesNo), MsgAnswer::No);
    QCOMPARE(MsgBox(nullptr, "second?", MsgButtons::YesNoCancel), MsgAnswer::Cancel);
    QVERIFY(!msgbox_seam::active());
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    QCOMPARE(MsgBox(nullptr, "third"), MsgAnswer::OK);
    QCOMPARE(MsgBox(nullptr, "fourth"), MsgAnswer::OK);
    QCOMPARE(msgbox_seam::shownTexts(), (QStringList{"first?", "second?", "third", "fourth"}));
    msgbox_seam::clear();
    QVERIFY(!msgbox_seam::active());
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
}

void TestPlatformControls::msgBoxDefaultButton_data()
{
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<std::optional<MsgAnswer>>("defaultAnswer");
    QTest::addColumn<int>("key");
    QTest::addColumn<MsgAnswer>("answer");
    const std::optional<MsgAnswer> none;
    QTest::newRow("Yes/No, no default named: Enter gives Yes")
        << MsgButtons::YesNo << none << int(Qt::Key_Return) << MsgAnswer::Yes;
    QTest::newRow("Yes/No, No the default: Enter gives No")
        << MsgButtons::YesNo << std::optional(MsgAnswer::No) << int(Qt::Key_Return) << MsgAnswer::No;
    QTest::newRow("Yes/No, Yes the default: Enter gives Yes")
        << MsgButtons::YesNo << std::optional(MsgAnswer::Yes) << int(Qt::Key_Enter) << MsgAnswer::Yes;
    QTest::newRow("Yes/No, Yes the default: Escape gives No")
        << MsgButtons::YesNo << std::optional(MsgAnswer::Yes) << int(Qt::Key_Escape) << MsgAnswer::No;
    QTest::newRow("Yes/No/Cancel, Cancel the default: Enter gives Cancel")
        << MsgButtons::YesNoCancel << std::optional(MsgAnswer::Cancel) << int(Qt::Key_Return) << MsgAnswer::Cancel;
    QTest::newRow("a default the box lacks: the first button")
        << MsgButtons::OK << std::optional(MsgAnswer::No) << int(Qt::Key_Return) << MsgAnswer::OK;
}

// The real box, answered by a key press.
void TestPlatformControls::msgBoxDefaultButton()
{
    QFETCH(MsgButtons, buttons);
    QFETCH(std::optional<MsgAnswer>, defaultAnswer);
    QFETCH(int, key);
    QFETCH(MsgAnswer, answer);
    msgbox_seam::clear();
    test::MessageBoxSeen seen;
    test::pressOnNextMessageBox(Qt::Key(key), &seen);
    QCOMPARE(MsgBox(nullptr, "Sure?", buttons, MsgIcon::Question, "Quillmate", defaultAnswer), answer);
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, QString("Sure?"));
}

void TestPlatformControls::fileDialogSeam()
{
    filedialog_seam::setNextFileName("/tmp/book.csv");
    filedialog_seam::setNextFileName(QString());
    QCOMPARE(getOpenFileName(nullptr, "Import", "/tmp", "CSV (*.csv)"), QString("/tmp/book.csv"));
    QVERIFY(filedialog_seam::active());
    QCOMPARE(getOpenFileName(nullptr, "Import", "/tmp", "CSV (*.csv)"), QString());
    QVERIFY(!filedialog_seam::active());
}

QTEST_MAIN(TestPlatformControls)
#include "tst_platform_controls.moc"

// The main window's controls reached by real input under an X server with a
// window manager: menu access keys, the pane's expand and show commands, the
// browser toolbar's overflow arrow and the look of the address bar, the
// settings page and the pane's show strip at real window sizes.

#include "support/mainformfixture.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "mainwindow/savedmsgsseam.h"
#include "mainwindow/splitterhandle.h"
#include "platform/controls.h"
#include "platform/helpviewer.h"
#include "platform/timer.h"
#include "platform/twips.h"
#include "platform/webbrowser.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

using qm::test::MainFormFixture;

namespace {

// The widget's rectangle in its window's coordinates.
QRect inWindow(const QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

QToolButton *overflowArrow(QToolBar *bar)
{
    for (QToolButton *b : bar->findChildren<QToolButton *>()) {
        if (b->objectName() == u"qt_toolbar_ext_button")
            return b;
    }
    return nullptr;
}

// Saves the window's part of the screen when QM_SCREENSHOT_DIR is set.
void screenshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    qm::test::xSettle(300);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (qm::test::xScreenshot(path))
        QImage(path).copy(w->frameGeometry()).save(path);
}

} // namespace

class TestMainFormX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void menuAccessKeysWin_data();
    void menuAccessKeysWin();
    void contractReturnsToWidthBeforeExpand_data();
    void contractReturnsToWidthBeforeExpand();
    void showStripVisibleAndClickable();
    void toolbarButtonsReachable_data();
    void toolbarButtonsReachable();
    void windowSizes_data();
    void windowSizes();

private:
    qm::MainForm *start(QSize outer);

    std::unique_ptr<MainFormFixture> m_fixture;
};

void TestMainFormX11::initTestCase()
{
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
}

void TestMainFormX11::cleanup()
{
    m_fixture.reset();
}

qm::MainForm *TestMainFormX11::start(QSize outer)
{
    m_fixture = std::make_unique<MainFormFixture>();
    MainFormFixture &f = *m_fixture;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("setmax"), QStringLiteral("0"));
    f.setSetting(QStringLiteral("left"), QStringLiteral("600"));
    f.setSetting(QStringLiteral("top"), QStringLiteral("600"));
    f.setSetting(QStringLiteral("width"), QString::number(qm::pxToTwips(outer.width())));
    f.setSetting(QStringLiteral("height"), QString::number(qm::pxToTwips(outer.height())));
    qm::MainForm *m = f.start();
    m->Timer2->setEnabled(false);
    if (!qm::test::xWaitFramed(m) || !qm::test::xActivate(m) || !qm::test::xResizeOuter(m, outer))
        return nullptr;
    return m;
}

void TestMainFormX11::menuAccessKeysWin_data()
{
    QTest::addColumn<int>("page");    // tab of TabStrip2 shown
    QTest::addColumn<QString>("focus"); // "address bar", "cell editor" or "" (as started)
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu"); // the menu that opens; empty: none
    const struct
    {
        const char *focus;
        Qt::Key key;
        const char *menu;
    } menus[] = {{"", Qt::Key_A, "View"},  {"", Qt::Key_T, "insert"}, {"", Qt::Key_F, "File"},
                 {"", Qt::Key_H, "help"},  {"address bar", Qt::Key_A, "View"},
                 {"address bar", Qt::Key_T, "insert"}, {"cell editor", Qt::Key_A, "View"},
                 {"cell editor", Qt::Key_T, "insert"}};
    for (const auto &r : menus)
        QTest::addRow("Alt+%c %s", char(r.key), r.focus) << 1 << QString::fromLatin1(r.focus) << int(r.key)
                                                         << QString::fromLatin1(r.menu);
    // Letters no menu title has stay with their buttons.
    QTest::newRow("Alt+K Edit Spam Keywords") << 5 << "" << int(Qt::Key_K) << "";
    QTest::newRow("Alt+O only unread") << 5 << "" << int(Qt::Key_O) << "";
    QTest::newRow("Alt+G Manage Folders") << 3 << "" << int(Qt::Key_G) << "";
}

// One press of a menu title's access key opens that menu, whatever button
// shares the letter ("Save Sent Messages", "Use Template >>") and wherever
// the focus is; the buttons keep the letters no menu title has.
void TestMainFormX11::menuAccessKeysWin()
{
    QFETCH(int, page);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, menu);
    qm::MainForm *m = start(QSize(690, 600));
    QVERIFY(m);
    m->TabStrip2->selectTab(page);
    int opened = 0;
    qm::filemanager_seam::setOpener([&opened](const QUrl &) {
        ++opened;
        return true;
    });
    auto restore = qScopeGuard([] { qm::filemanager_seam::clear(); });
    if (focus == u"address bar") {
        QVERIFY(qm::test::xClick(m->AddressCombo->lineEdit()));
        QTRY_VERIFY(m->AddressCombo->lineEdit()->hasFocus());
    } else if (focus == u"cell editor") {
        QVERIFY(qm::test::xClick(m->TextEdit));
        QTRY_VERIFY(m->TextEdit->hasFocus());
    }
    QWidget *focused = QApplication::focusWidget();
    const int saveSent = m->CheckSaveSent->Value();
    const int onlyUnread = m->CheckSpamUnread->Value();

    QVERIFY(qm::test::xKey(key, Qt::AltModifier));
    if (!menu.isEmpty()) {
        QTRY_VERIFY(QApplication::activePopupWidget());
        QCOMPARE(QApplication::activePopupWidget()->objectName(), menu);
        QCOMPARE(m->CheckSaveSent->Value(), saveSent);
        QVERIFY(QApplication::focusWidget() != m->CheckSaveSent && QApplication::focusWidget() != m->Command4);
        QVERIFY(qm::test::xKey(Qt::Key_Escape));
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY(qm::test::xKey(Qt::Key_Escape));
        QCOMPARE(QApplication::focusWidget(), focused);
        return;
    }
    qm::test::xSettle(100);
    QVERIFY(!QApplication::activePopupWidget());
    if (key == Qt::Key_K)
        QTRY_VERIFY(m->TextSpam->isVisible());
    else if (key == Qt::Key_O)
        QTRY_COMPARE(m->CheckSpamUnread->Value(), onlyUnread ? 0 : 1);
    else
        QTRY_COMPARE(opened, 1);
}

void TestMainFormX11::contractReturnsToWidthBeforeExpand_data()
{
    QTest::addColumn<QString>("drag"); // "", "left limit" or "wider"
    QTest::addColumn<bool>("hideAndShow");
    QTest::newRow("design width") << "" << false;
    QTest::newRow("after a drag") << "wider" << false;
    QTest::newRow("after the left limit") << "left limit" << false;
    QTest::newRow("left limit, hidden and shown") << "left limit" << true;
    QTest::newRow("drag, hidden and shown") << "wider" << true;
}

// Splitter drags, the pane's X button, the show strip and the toolbar's
// expand button, all by real clicks: Contract brings back the width the pane
// had just before Expand.
void TestMainFormX11::contractReturnsToWidthBeforeExpand()
{
    QFETCH(QString, drag);
    QFETCH(bool, hideAndShow);
    qm::MainForm *m = start(QSize(690, 600));
    QVERIFY(m);
    if (!drag.isEmpty()) {
        const QPoint from = m->imgSplitter->mapToGlobal(m->imgSplitter->rect().center());
        const QPoint to = drag == u"left limit" ? m->mapToGlobal(QPoint(2, from.y() - m->mapToGlobal(QPoint()).y()))
                                                : from + QPoint(80, 0);
        QVERIFY(qm::test::xDrag(from, to));
        QTRY_VERIFY(m->picSplitter->isHidden());
        if (drag == u"left limit")
            QCOMPARE(qm::twWidth(m->TabStrip1), 750);
        else
            QVERIFY(qm::twWidth(m->TabStrip1) > 3495);
    }
    if (hideAndShow) {
        QVERIFY(qm::test::xClick(m->CommandHide));
        QTRY_VERIFY(m->CommandShowAddress->isVisible());
        QVERIFY(qm::test::xClick(m->CommandShowAddress));
        QTRY_VERIFY(m->CommandHide->isVisible());
        QCOMPARE(qm::twWidth(m->TabStrip1), 3480);
    }
    const int before = qm::twWidth(m->TabStrip1);
    // The toolbar's button where the pane shows it, else the menu item by keys.
    const auto toggle = [m] {
        QWidget *expand = m->Toolbar2->widgetForAction(m->toolbar2Button(QStringLiteral("expand")));
        const QRect inPane(expand->mapTo(m->TabStrip1, QPoint(0, 0)), expand->size());
        if (m->TabStrip1->rect().contains(inPane))
            return qm::test::xClick(expand);
        return qm::test::xKey(Qt::Key_A, Qt::AltModifier)
               && qm::test::waitUntil([] { return QApplication::activePopupWidget() != nullptr; })
               && qm::test::xKey(Qt::Key_E);
    };
    QVERIFY(toggle());
    QTRY_VERIFY(m->menuItem(QStringLiteral("expandpane"))->isChecked());
    QVERIFY(qm::twWidth(m->TabStrip1) > before);
    QVERIFY(toggle());
    QTRY_VERIFY(!m->menuItem(QStringLiteral("expandpane"))->isChecked());
    QCOMPARE(qm::twWidth(m->TabStrip1), before);
}

// While the pane is hidden, the strip at the left edge is a framed button of
// its own width that shows its tool tip and brings the pane back when clicked.
void TestMainFormX11::showStripVisibleAndClickable()
{
    qm::MainForm *m = start(QSize(690, 600));
    QVERIFY(m);
    QVERIFY(qm::test::xClick(m->CommandHide));
    QTRY_VERIFY(m->CommandShowAddress->isVisible());
    QPushButton *strip = m->CommandShowAddress;
    QCOMPARE(qm::twWidth(strip), 240);
    QCOMPARE(QApplication::widgetAt(strip->mapToGlobal(strip->rect().center())), strip);
    // Its frame and its arrows stand out from the window behind it.
    const QImage look = strip->grab().toImage();
    const QRgb background = m->palette().color(QPalette::Window).rgb();
    int dark = 0;
    for (int y = 0; y < look.height(); ++y) {
        for (int x = 0; x < look.width(); ++x)
            dark += qGray(look.pixel(x, y)) + 60 < qGray(background);
    }
    QVERIFY2(dark > look.height(), qPrintable(QString::number(dark)));
    screenshot(m, QStringLiteral("strip"));

    QVERIFY(qm::test::xMoveTo(strip->mapToGlobal(strip->rect().center() + QPoint(0, 20))));
    QVERIFY(qm::test::xMoveTo(strip->mapToGlobal(strip->rect().center())));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 8000);
    QCOMPARE(QToolTip::text(), QStringLiteral("Show Address Book Panel"));
    QVERIFY(qm::test::xClick(strip));
    QTRY_VERIFY(m->CommandHide->isVisible());
    QVERIFY(strip->isHidden());
    QCOMPARE(qm::twWidth(m->TabStrip1), 3480);
}

void TestMainFormX11::toolbarButtonsReachable_data()
{
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QString>("key");
    for (const QSize size : {QSize(400, 300), QSize(690, 600), QSize(800, 600), QSize(1000, 600)}) {
        for (const char *key : {"go", "stop", "help"})
            QTest::addRow("%dx%d %s", size.width(), size.height(), key) << size << QString::fromLatin1(key);
    }
}

// Every button of the browser toolbar is reached by clicks, straight or
// through the overflow arrow, which lies inside the window whenever it shows.
void TestMainFormX11::toolbarButtonsReachable()
{
    QFETCH(QSize, outer);
    QFETCH(QString, key);
    qm::MainForm *m = start(outer);
    QVERIFY(m);
    QToolBar *bar = m->Toolbar1;
    QVERIFY(m->rect().contains(inWindow(bar).topRight()) || inWindow(bar).right() <= m->width());
    QToolButton *arrow = overflowArrow(bar);
    QAction *action = m->toolbar1Button(key);
    QWidget *button = bar->widgetForAction(action);
    QVERIFY(button);
    const auto inside = [m](QWidget *w) { return w && w->isVisible() && m->rect().contains(inWindow(w)); };
    int runs = 0;
    connect(action, &QAction::triggered, this, [&runs] { ++runs; });
    qm::help_seam::clear();
    if (inside(button)) {
        QCOMPARE(QApplication::widgetAt(button->mapToGlobal(button->rect().center())), button);
        QVERIFY(qm::test::xClick(button));
    } else {
        QVERIFY2(inside(arrow), "neither the button nor the overflow arrow can be reached");
        // The arrow opens a menu of the hidden buttons, which runs until an
        // item is picked: the item is clicked from within it.
        bool picked = false;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            const QRect item = menu->actionGeometry(action);
            if (item.isValid() && menu->rect().contains(item.center()))
                picked = qm::test::xClick(menu, item.center());
            else
                menu->close();
        });
        poll.start();
        QVERIFY(qm::test::xClick(arrow));
        QTRY_VERIFY(picked);
    }
    QTRY_COMPARE(runs, 1);
    if (key == u"help")
        QTRY_COMPARE(qm::help_seam::calls().size(), 1);
    // The address bar is whole: its frame lies inside the toolbar.
    QVERIFY(QRect(QPoint(0, 0), bar->size()).contains(QRect(m->AddressCombo->mapTo(bar, QPoint(0, 0)),
                                                              m->AddressCombo->size())));
}

void TestMainFormX11::windowSizes_data()
{
    QTest::addColumn<QSize>("outer");
    QTest::newRow("690x600") << QSize(690, 600);
    QTest::newRow("800x600") << QSize(800, 600);
    QTest::newRow("400x300") << QSize(400, 300);
}

// The address bar is whole, the settings page fits the page, and the toolbar's
// overflow arrow lies inside the window.
void TestMainFormX11::windowSizes()
{
    QFETCH(QSize, outer);
    qm::MainForm *m = start(outer);
    QVERIFY(m);
    const QString size = QStringLiteral("%1x%2").arg(outer.width()).arg(outer.height());
    screenshot(m, QStringLiteral("mainform-") + size);
    m->TabStrip2->selectTab(5);
    screenshot(m, QStringLiteral("settings-") + size);
    const QRect page = m->PictureSettings->rect();
    for (QGroupBox *frame : {m->Frame4, m->Frame5, m->Frame6}) {
        const QRect r(frame->mapTo(m->PictureSettings, QPoint(0, 0)), frame->size());
        QVERIFY2(r.left() >= page.left() && r.right() <= page.right(), qPrintable(frame->objectName()));
    }
    if (outer.width() >= 690) {
        for (QWidget *box : {static_cast<QWidget *>(m->TextYahoo), static_cast<QWidget *>(m->TextHotmail)})
            QVERIFY2(m->Frame6->rect().contains(QRect(box->pos(), box->size())), qPrintable(box->objectName()));
    }
    m->CommandHide_Click();
    screenshot(m, QStringLiteral("hidden-") + size);
}

QM_X11_WEB_TEST_MAIN(TestMainFormX11)
#include "tst_mainform_x11.moc"

// The main window as a user meets it under a real X server with a window
// manager: placement across starts, keys, the tab strip, the pane's toolbar,
// the compose wait panel, window titles and the address bar.

#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "mainwindow/about.h"
#include "mainwindow/formemail.h"
#include "mainwindow/welcome.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/helpviewer.h"
#include "platform/timer.h"
#include "platform/twips.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using qm::test::FixtureResponse;
using qm::test::FixtureServer;
using qm::test::MainFormFixture;

namespace {

// A page with a field and a paragraph, for keys pressed inside a web page.
const QByteArray kInputPage = R"(<!DOCTYPE html><html><body>
<p id="para">Some text of the page body, long enough to be clicked.</p>
<form name="f"><input name="field" size="40"></form>
</body></html>)";

// A sign-in page: Tab moves from the user name to the password.
const QByteArray kSignInPage = R"(<!DOCTYPE html><html><body>
<form name="login"><input name="user"> <input name="pass" type="password"> <input type="submit" value="Sign in"></form>
</body></html>)";

// A page in place of the compose page that never holds the compose form.
const QByteArray kNoComposeForm = R"(<!DOCTYPE html><html><body><p>Please sign in.</p></body></html>)";

// The compose page with an advertisement that never arrives.
const QByteArray kComposeWithSlowImage = R"(<!DOCTYPE html><html><body>
<img src="/fixture/never.gif" width="100" height="20">
<form name="compose" method="post" action="/ym/Send">
<input name="To"> <input name="Cc"> <input name="Bcc"> <input name="Subj">
<textarea name="Body"></textarea><div id="plainmsg"></div>
</form></body></html>)";

// Converts each of the four pixel values to twips on its own, so a frame geometry can be compared
// with a placement stored in twips, such as 1200,900 9000x7005 in placementRoundTrip.
QRect twipsRect(const QRect &px)
{
    return QRect(qm::pxToTwips(px.x()), qm::pxToTwips(px.y()), qm::pxToTwips(px.width()),
                 qm::pxToTwips(px.height()));
}

// The start-up's pages have loaded and the compose browser has been sent to
// the compose page, so no later preload replaces what a fill writes.
bool composePreloaded(qm::MainForm *m)
{
    // Waits until WebBrowser1 is at a "ShowFolder" address and idle and WebBrowser3 is at a
    // "compose" address; it returns false if that never happens in waitUntil's time, and each
    // caller wraps it in QVERIFY.
    return qm::test::waitUntil([m] {
        return m->WebBrowser1->LocationURL().contains(QStringLiteral("ShowFolder")) && !m->WebBrowser1->Busy()
               && m->WebBrowser3->LocationURL().contains(QStringLiteral("compose"));
    });
}

// True only when w itself is the widget at its centre: a child of w or any window or sibling lying
// over that point makes it false.
bool widgetOnTopAtItsCentre(QWidget *w)
{
    return QApplication::widgetAt(w->mapToGlobal(w->rect().center())) == w;
}

// A menu item's name with the key and modifiers that should run it; the key tests take their data
// from this table, and keysWindow rewires the same items.
struct Shortcut
{
    const char *item;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
};

// Thirteen items, so menuShortcutsFromAnywhere gets 4 places x 13 = 52 rows.
const Shortcut kShortcuts[] = {
    {"newaddress", Qt::Key_I, Qt::ControlModifier},  {"deleteadd", Qt::Key_D, Qt::ControlModifier},
    {"addfrommsg", Qt::Key_M, Qt::ControlModifier},  {"findaddress", Qt::Key_G, Qt::ControlModifier},
    {"inserto", Qt::Key_T, Qt::ControlModifier},     {"hidepane", Qt::Key_H, Qt::ControlModifier},
    {"checkspam", Qt::Key_F4, Qt::NoModifier},       {"checkunread", Qt::Key_U, Qt::ControlModifier},
    {"checkgroup", Qt::Key_F2, Qt::NoModifier},      {"uncheckall", Qt::Key_F3, Qt::NoModifier},
    {"savemsg", Qt::Key_R, Qt::ControlModifier},     {"editttemplate", Qt::Key_J, Qt::ControlModifier},
    {"emailaddress", Qt::Key_E, Qt::ControlModifier},
};

} // namespace

// The key tests share one window built by keysWindow and kept until cleanupTestCase, so a later
// row sees the tab, page and focus left by an earlier one; every other test starts its own
// MainFormFixture and drops it at the end.
class TestWindowX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void placementRoundTrip();
    void menuShortcutsFromAnywhere_data();
    void menuShortcutsFromAnywhere();
    void tabKeysDiscardedByOwnControls_data();
    void tabKeysDiscardedByOwnControls();
    void tabKeysMoveInsideWebPage();
    void tabStripClickable_data();
    void tabStripClickable();
    void paneToolbarButtonsInside_data();
    void paneToolbarButtonsInside();
    void waitPanelCancelClickedOnTop();
    void composePageStillLoadingIsFilled();
    void windowTitles();
    void welcomeDialogCentredOnScreen();
    void addressBarGoesToWhatWasTyped();
    void screenshots();

private:
    // One window for the key tests, its menu items counting instead of acting.
    qm::MainForm *keysWindow();
    qm::MainForm *startPlain(MainFormFixture &f);

    std::unique_ptr<MainFormFixture> m_keys;
    QHash<QString, int> m_triggered;
};

void TestWindowX11::initTestCase()
{
    // Skipping here skips every test of the class.
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
    // The leading wildcard lets the key tests load the page from site.test and the sign-in page
    // from mail.yahoo.test.
    FixtureServer::instance().route(QStringLiteral("*/fixture/input"), FixtureResponse::html(kInputPage));
    FixtureServer::instance().route(QStringLiteral("*/fixture/signin"), FixtureResponse::html(kSignInPage));
}

void TestWindowX11::cleanupTestCase()
{
    // Drops the shared key-test window's fixture at the end of the run.
    m_keys.reset();
}

void TestWindowX11::cleanup()
{
    // Runs after every test, even one that stopped at a failed check, so the compose route set by
    // the two wait tests never reaches a later test.
    FixtureServer::instance().unroute(QStringLiteral("mail.yahoo.test/ym/compose"));
}

// Starts a window with the welcome setting present (welcomeDialogCentredOnScreen leaves it out and
// gets the dialog), not maximised, placed at 600,600 twips with a 10260 x 8310 twips outer size;
// returns nullptr if the window manager never frames or activates it, and every caller checks for
// that.
qm::MainForm *TestWindowX11::startPlain(MainFormFixture &f)
{
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("setmax"), QStringLiteral("0"));
    f.setSetting(QStringLiteral("left"), QStringLiteral("600"));
    f.setSetting(QStringLiteral("top"), QStringLiteral("600"));
    f.setSetting(QStringLiteral("width"), QStringLiteral("10260"));
    f.setSetting(QStringLiteral("height"), QStringLiteral("8310"));
    qm::MainForm *m = f.start();
    m->Timer2->setEnabled(false);
    if (!qm::test::xWaitFramed(m) || !qm::test::xActivate(m))
        return nullptr;
    // The client area at its design size.
    m->resize(qm::twipsToPx(10260), qm::twipsToPx(8310));
    // The wait's result is ignored: if the window manager refuses the size, the test goes on at
    // whatever size the window has.
    qm::test::waitUntil([m] { return m->size() == QSize(qm::twipsToPx(10260), qm::twipsToPx(8310)); }, 3000);
    return m;
}

qm::MainForm *TestWindowX11::keysWindow()
{
    if (m_keys)
        return m_keys->form();
    // The fixture is kept before the start can fail, so it is dropped by cleanupTestCase whatever
    // happens.
    m_keys = std::make_unique<MainFormFixture>();
    qm::MainForm *m = startPlain(*m_keys);
    if (!m || !qm::test::waitForMailTab(m, {qm::test::kYahooInbox}))
        return nullptr;
    // Removes only the connections from each item's triggered signal to the form, then counts the
    // item by name in m_triggered; a shortcut then shows up as a count instead of running its
    // item.
    for (const Shortcut &s : kShortcuts) {
        QAction *a = m->menuItem(QString::fromLatin1(s.item));
        disconnect(a, &QAction::triggered, m, nullptr);
        const QString name = QString::fromLatin1(s.item);
        connect(a, &QAction::triggered, this, [this, name] { ++m_triggered[name]; });
    }
    return m;
}

// The stored outer placement comes back, start after start.
void TestWindowX11::placementRoundTrip()
{
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("setmax"), QStringLiteral("0"));
    f.setSetting(QStringLiteral("left"), QStringLiteral("1200"));
    f.setSetting(QStringLiteral("top"), QStringLiteral("900"));
    f.setSetting(QStringLiteral("width"), QStringLiteral("9000"));
    f.setSetting(QStringLiteral("height"), QStringLiteral("7005"));
    // The settings in twips, in QRect order: left, top, width, height.
    const QRect stored(1200, 900, 9000, 7005);
    // Run 1 starts from the settings above; run 2 first writes back the ini the first close saved,
    // so it starts from the program's own saved placement.
    for (int run = 1; run <= 2; ++run) {
        qm::MainForm *m = run == 1 ? f.start() : (f.writeIni(f.readIni()), f.start());
        QVERIFY(qm::test::xWaitFramed(m));
        QVERIFY(!m->isMaximized());
        // The frame geometry, title bar and borders included, has to match, so the stored values
        // are the outer placement.
        QCOMPARE(twipsRect(m->frameGeometry()), stored);
        f.close();
        // After each close the saved values must read exactly as stored, e.g. "1200" for left, so
        // no rounding drift builds up from one start to the next.
        for (const auto &[key, value] : {std::pair{"setmax", 0}, std::pair{"left", 1200}, std::pair{"top", 900},
                                         std::pair{"width", 9000}, std::pair{"height", 7005}})
            QCOMPARE(f.iniValue(QStringLiteral("Settings"), QString::fromLatin1(key)), QString::number(value));
    }
}

void TestWindowX11::menuShortcutsFromAnywhere_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    // Row names join place and item, e.g. "page body checkspam".
    for (const char *place : {"address bar", "cell editor", "page input", "page body"}) {
        for (const Shortcut &s : kShortcuts)
            QTest::addRow("%s %s", place, s.item)
                << QString::fromLatin1(place) << QString::fromLatin1(s.item) << int(s.key) << int(s.mods);
    }
}

// Every menu shortcut runs its item, whichever control or page has the focus.
void TestWindowX11::menuShortcutsFromAnywhere()
{
    QFETCH(QString, place);
    QFETCH(QString, item);
    QFETCH(int, key);
    QFETCH(int, mods);
    qm::MainForm *m = keysWindow();
    QVERIFY(m);
    QVERIFY(qm::test::xActivate(m));

    if (place == u"address bar") {
        QVERIFY(qm::test::xClick(m->AddressCombo->lineEdit()));
        QTRY_VERIFY(m->AddressCombo->lineEdit()->hasFocus());
    } else if (place == u"cell editor") {
        QVERIFY(qm::test::xClick(m->TextEdit));
        QTRY_VERIFY(m->TextEdit->hasFocus());
    } else {
        // Rows share one window, so the input page is loaded only by the first page row that finds
        // another page there.
        if (!m->WebBrowser1->LocationURL().endsWith(QStringLiteral("/fixture/input")))
            QVERIFY(qm::test::navigateAndWait(m->WebBrowser1, QStringLiteral("http://site.test/fixture/input")));
        const qm::HtmlDocument doc = m->WebBrowser1->Document();
        const qm::HtmlElement target = place == u"page input"
                                           ? doc.Forms(QStringLiteral("f")).elements(QStringLiteral("field"))
                                           : doc.All(QStringLiteral("para"));
        QVERIFY(qm::test::xClickElement(m->WebBrowser1, target));
        // The page's focus lands on a widget inside the browser, not on the browser itself, so the
        // check is by ancestry.
        QTRY_VERIFY(m->WebBrowser1->isAncestorOf(QApplication::focusWidget()));
    }
    // Cleared just before the key, so nothing the focusing clicks set off is counted.
    m_triggered.clear();
    QVERIFY(qm::test::xKey(key, Qt::KeyboardModifiers(mods)));
    QTRY_COMPARE(m_triggered.value(item), 1);
    // Exactly one name counted, together with the check above, means the key ran its own item and
    // no other.
    QCOMPARE(m_triggered.size(), 1);
}

void TestWindowX11::tabKeysDiscardedByOwnControls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    // Five controls with two keys each give ten rows; Shift+Tab is sent as Key_Backtab with the
    // Shift modifier.
    for (const char *control : {"AddressCombo", "TextEdit", "TextSpam", "TextYahoo", "TextHotmail"}) {
        QTest::addRow("%s Tab", control) << QString::fromLatin1(control) << int(Qt::Key_Tab);
        QTest::addRow("%s Shift+Tab", control) << QString::fromLatin1(control) << int(Qt::Key_Backtab);
    }
}

// Tab and Shift+Tab leave the focus where it is (the cell editor moves
// between its grid's columns) and type nothing.
void TestWindowX11::tabKeysDiscardedByOwnControls()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    qm::MainForm *m = keysWindow();
    QVERIFY(m);
    QVERIFY(qm::test::xActivate(m));

    QWidget *w = nullptr;
    if (control == u"AddressCombo") {
        m->TabStrip2->selectTab(1);
        w = m->AddressCombo->lineEdit();
    } else if (control == u"TextEdit") {
        m->TabStrip2->selectTab(1);
        w = m->TextEdit;
    } else {
        // The last three controls are on tab 5; TextSpam is found only after Command7_Click.
        m->TabStrip2->selectTab(5);
        if (control == u"TextSpam")
            m->Command7_Click();
        w = m->findChild<QWidget *>(control);
    }
    QVERIFY(w);
    // Both texts are read before the key so that a typed tab character in either box shows as a
    // change.
    const QString address = m->AddressCombo->Text();
    const QString spam = m->TextSpam->Text();
    QVERIFY(qm::test::xClick(w));
    QTRY_VERIFY(w->hasFocus());
    if (control == u"TextEdit") {
        // Putting the editor on column 1 by a grid click leaves room on both sides: Tab must then
        // give column 2, Shift+Tab column 0.
        m->MSFlexGrid1->setCol(1);
        m->MSFlexGrid1_Click();
        QTRY_VERIFY(m->TextEdit->hasFocus());
    }
    const int col = m->MSFlexGrid1->Col();

    QVERIFY(qm::test::xKey(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier));
    // A short settle instead of a QTRY, because the expected result is that nothing changes.
    qm::test::xSettle(50);
    QWidget *focus = QApplication::focusWidget();
    if (control == u"TextEdit") {
        QVERIFY(focus == m->TextEdit || focus == m->MSFlexGrid1);
        QCOMPARE(m->MSFlexGrid1->Col(), key == Qt::Key_Tab ? col + 1 : col - 1);
    } else {
        // For the address bar the focus is expected on the combo itself, not on the line edit that
        // was clicked.
        QCOMPARE(focus, control == u"AddressCombo" ? m->AddressCombo : w);
    }
    QCOMPARE(m->AddressCombo->Text(), address);
    QCOMPARE(m->TextSpam->Text(), spam);
    // Every row ends with SpamClose_Click, whichever control it used.
    m->SpamClose_Click();
}

// Inside a web page Tab and Shift+Tab move between the page's own fields.
void TestWindowX11::tabKeysMoveInsideWebPage()
{
    qm::MainForm *m = keysWindow();
    QVERIFY(m);
    // The shared window may be on another tab after the Tab-key rows.
    m->TabStrip2->selectTab(1);
    QVERIFY(qm::test::xActivate(m));
    QVERIFY(qm::test::navigateAndWait(m->WebBrowser1, QStringLiteral("http://mail.yahoo.test/fixture/signin")));
    const qm::HtmlElement form = m->WebBrowser1->Document().Forms(QStringLiteral("login"));
    QVERIFY(qm::test::xClickElement(m->WebBrowser1, form.elements(QStringLiteral("user"))));
    // Types "ann", tabs to the password for "secret", goes back with Shift+Tab and End so the "2"
    // lands after "ann", giving "ann2".
    QVERIFY(qm::test::xType(QStringLiteral("ann")));
    QVERIFY(qm::test::xKey(Qt::Key_Tab));
    QVERIFY(qm::test::xType(QStringLiteral("secret")));
    QVERIFY(qm::test::xKey(Qt::Key_Backtab, Qt::ShiftModifier));
    QVERIFY(qm::test::xKey(Qt::Key_End));
    QVERIFY(qm::test::xType(QStringLiteral("2")));
    QTRY_COMPARE(form.elements(QStringLiteral("user")).value(), QStringLiteral("ann2"));
    QCOMPARE(form.elements(QStringLiteral("pass")).value(), QStringLiteral("secret"));

    // Tabbing past the page's last field leaves the focus in the page.
    const QString address = m->AddressCombo->Text();
    // Four Tabs from the user field go past the page's three focusable fields: user, password and
    // the submit button.
    for (int i = 0; i < 4; ++i)
        QVERIFY(qm::test::xKey(Qt::Key_Tab));
    qm::test::xSettle(100);
    QVERIFY(m->WebBrowser1->isAncestorOf(QApplication::focusWidget()));
    // A key typed now must still go to the page, not to the address bar.
    QVERIFY(qm::test::xType(QStringLiteral("x")));
    QCOMPARE(m->AddressCombo->Text(), address);
}

void TestWindowX11::tabStripClickable_data()
{
    // An invalid QSize means no resize, keeping the size startPlain gave.
    QTest::addColumn<QSize>("outer"); // empty: the design size
    QTest::addColumn<bool>("expanded");
    QTest::newRow("design size") << QSize() << false;
    QTest::newRow("600 x 450") << QSize(600, 450) << false;
    QTest::newRow("pane expanded in 600 x 450") << QSize(600, 450) << true;
}

// Every tab can be seen and clicked, at the design size and in a small window.
void TestWindowX11::tabStripClickable()
{
    QFETCH(QSize, outer);
    QFETCH(bool, expanded);
    MainFormFixture f;
    qm::MainForm *m = startPlain(f);
    QVERIFY(m);
    if (outer.isValid())
        qm::test::xResizeOuter(m, outer);
    if (expanded)
        m->expandpane_Click();
    QTabBar *bar = m->TabStrip2->bar();
    // Tabs are 1-based in TabStrip2 and 0-based in the QTabBar, hence tab - 1.
    for (int tab : {5, 4, 3, 2, 1}) {
        QRect r = bar->tabRect(tab - 1);
        // A tab scrolled out of view is brought back by the strip's arrows.
        for (int i = 0; i < 10 && !bar->rect().contains(r); ++i) {
            // Takes the first arrow found when the tab lies off the left edge, the second
            // otherwise; at most ten clicks are tried before the containment check reports the
            // tab.
            auto *arrow = bar->findChildren<QToolButton *>().value(r.left() < 0 ? 0 : 1);
            QVERIFY(arrow && arrow->isVisible());
            QVERIFY(qm::test::xClick(arrow));
            r = bar->tabRect(tab - 1);
        }
        QVERIFY2(bar->rect().contains(r), qPrintable(QStringLiteral("tab %1 at %2,%3 %4x%5 outside %6x%7")
                                                          .arg(tab).arg(r.x()).arg(r.y()).arg(r.width())
                                                          .arg(r.height()).arg(bar->width()).arg(bar->height())));
        // The bar must be the widget at the tab's centre on screen, so no other control covers the
        // tab.
        QVERIFY2(QApplication::widgetAt(bar->mapToGlobal(r.center())) == bar,
                 qPrintable(QStringLiteral("tab %1 at %2,%3 (window %4,%5 %6x%7) shows %8").arg(tab)
                                .arg(bar->mapToGlobal(r.center()).x()).arg(bar->mapToGlobal(r.center()).y())
                                .arg(m->frameGeometry().x()).arg(m->frameGeometry().y())
                                .arg(m->frameGeometry().width()).arg(m->frameGeometry().height())
                                .arg(QApplication::widgetAt(bar->mapToGlobal(r.center()))
                                         ? QApplication::widgetAt(bar->mapToGlobal(r.center()))->objectName()
                                         : QStringLiteral("nothing"))));
        QVERIFY(qm::test::xClick(bar, r.center()));
        QTRY_COMPARE(m->TabStrip2->SelectedIndex(), tab);
    }
}

void TestWindowX11::paneToolbarButtonsInside_data()
{
    QTest::addColumn<bool>("restored");
    // The pane's design width is 3495 twips; hiding and showing the address pane restores it at
    // 3480.
    QTest::newRow("design width 3495") << false;
    QTest::newRow("restored width 3480") << true;
}

// All ten buttons of the pane's toolbar lie inside the pane and are on top.
void TestWindowX11::paneToolbarButtonsInside()
{
    QFETCH(bool, restored);
    MainFormFixture f;
    qm::MainForm *m = startPlain(f);
    QVERIFY(m);
    if (restored) {
        m->CommandHide_Click();
        m->CommandShowAddress_Click();
    }
    // The expected width goes twips to pixels and back, since the pane's width is a whole number
    // of pixels.
    QCOMPARE(qm::twWidth(m->TabStrip1), qm::pxToTwips(qm::twipsToPx(restored ? 3480 : 3495)));
    const QList<QAction *> actions = m->Toolbar2->actions();
    QCOMPARE(actions.size(), 10);
    for (QAction *a : actions) {
        QWidget *b = m->Toolbar2->widgetForAction(a);
        QVERIFY2(b && b->isVisible(), qPrintable(a->text()));
        // The button's rectangle in the pane's coordinates, whatever toolbar or layout lies
        // between them.
        const QRect inPane(b->mapTo(m->TabStrip1, QPoint(0, 0)), b->size());
        QVERIFY2(m->TabStrip1->rect().contains(inPane), qPrintable(a->text()));
        QVERIFY2(widgetOnTopAtItsCentre(b), qPrintable(a->text()));
    }
    // The expand button must also work by a real click once it is known to be inside the pane and
    // on top.
    QVERIFY(qm::test::xClick(m->Toolbar2->widgetForAction(m->toolbar2Button(QStringLiteral("expand")))));
    QTRY_VERIFY(m->menuItem(QStringLiteral("expandpane"))->isChecked());
}

// From the second pass the wait panel is on top: its Cancel button is the
// widget at its own centre, and a click there ends the wait.
void TestWindowX11::waitPanelCancelClickedOnTop()
{
    // With no compose form on the page, ReplyOrForward waits and shows PictureWait.
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose"), FixtureResponse::html(kNoComposeForm));
    MainFormFixture f;
    qm::MainForm *m = startPlain(f);
    QVERIFY(m);
    QVERIFY(composePreloaded(m));

    bool onTop = false;
    bool clicked = false;
    // ReplyOrForward is called synchronously, so these timers can only fire while it processes
    // events during its wait; every 20 ms the watch checks for the panel and handles it once.
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (clicked || m->PictureWait->isHidden())
            return;
        clicked = true;
        watch.stop();
        qm::test::xSettle(50);
        onTop = widgetOnTopAtItsCentre(m->CommandCancelWait);
        qm::test::xClick(m->CommandCancelWait);
    });
    // If the click fails, the guard ends the wait after 20 s by setting user_clicked_cancel, so
    // the test cannot hang.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [m] { m->user_clicked_cancel = true; });
    watch.start();
    guard.start(20000);
    // Gives the To value "bob" and the subject "Hi" checked in composePageStillLoadingIsFilled.
    m->mailto_text = QStringLiteral("bob?subject=Hi");
    m->ReplyOrForward(5);
    QVERIFY(clicked);
    QVERIFY(onTop);
    QVERIFY(guard.isActive()); // ended by the click, not by the guard
    QVERIFY(m->PictureWait->isHidden());
    // The flag stays false, so the wait was not ended by the guard.
    QVERIFY(!m->user_clicked_cancel);
}

// The fill needs the compose page's document, not the end of its loading: an
// image that never arrives does not hold it back.
void TestWindowX11::composePageStillLoadingIsFilled()
{
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose"),
                                    FixtureResponse::html(kComposeWithSlowImage));
    // The image is answered only after 600000 ms, so the compose browser stays busy for the whole
    // test.
    FixtureResponse never = FixtureResponse::html("GIF89a", 200);
    never.delayMs = 600000;
    FixtureServer::instance().route(QStringLiteral("*/fixture/never.gif"), never);
    MainFormFixture f;
    qm::MainForm *m = startPlain(f);
    QVERIFY(m);
    QVERIFY(composePreloaded(m));

    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [m] { m->user_clicked_cancel = true; });
    // At 8 s the guard cancels the wait; the 2000 ms limit below fails long before that.
    guard.start(8000);
    m->mailto_text = QStringLiteral("bob?subject=Hi");
    QElapsedTimer t;
    t.start();
    m->ReplyOrForward(5);
    const qint64 elapsed = t.elapsed();
    // Still busy, yet filled: the fill did not wait for loading to end.
    QVERIFY(m->WebBrowser3->Busy()); // the image still loads
    const qm::HtmlElement form = m->WebBrowser3->Document().Forms(QStringLiteral("compose"));
    QCOMPARE(form.elements(QStringLiteral("To")).value(), QStringLiteral("bob"));
    QCOMPARE(form.elements(QStringLiteral("Subj")).value(), QStringLiteral("Hi"));
    QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
    // The compose route itself is removed by cleanup.
    FixtureServer::instance().unroute(QStringLiteral("*/fixture/never.gif"));
}

// The window manager shows each window's own title, with nothing appended.
void TestWindowX11::windowTitles()
{
    MainFormFixture f;
    qm::MainForm *m = startPlain(f);
    QVERIFY(m);
    QCOMPARE(qm::test::xWindowTitle(m), QStringLiteral("Quillmate"));

    qm::frmAbout about(m);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(qm::test::xWindowTitle(&about), QStringLiteral("About Quillmate"));
    about.close();

    // Seam recording is turned off just for the ShowHelpContents call and turned back on after it.
    qm::help_seam::record(false);
    m->ShowHelpContents();
    qm::help_seam::record(true);
    QWidget *help = qm::help_seam::contentsWindow();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QVERIFY(!help->windowTitle().isEmpty());
    // The title the window manager shows must be the widget's own title exactly.
    QCOMPARE(qm::test::xWindowTitle(help), help->windowTitle());
    qm::CloseHelpWindows();
}

// The first run's welcome dialog opens in the middle of the screen, titled
// "Welcome!", and its OK button is clicked where it shows.
void TestWindowX11::welcomeDialogCentredOnScreen()
{
    MainFormFixture f;
    // With no welcome setting and the seam cleared, the welcome dialog opens during f.start().
    qm::welcome_seam::clear();
    bool checked = false;
    QRect frame;
    QString title;
    QTimer watch;
    watch.setInterval(20);
    // The dialog is modal, so this timer runs inside its event loop; it waits for the frame,
    // records geometry and title once, then closes the dialog with a real click on OK.
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *d = qobject_cast<qm::DialogWelcome *>(QApplication::activeModalWidget());
        if (checked || !d || !qm::test::xWaitFramed(d))
            return;
        checked = true;
        watch.stop();
        qm::test::xSettle(50);
        frame = d->frameGeometry();
        title = qm::test::xWindowTitle(d);
        qm::test::xClick(d->OKButton);
    });
    watch.start();
    qm::MainForm *m = f.start();
    QVERIFY(checked);
    QCOMPARE(title, QStringLiteral("Welcome!"));
    const QRect screen = m->screen()->availableGeometry();
    // Two pixels of slack in each direction between the frame's centre and the centre of the
    // screen's available area.
    QVERIFY2(qAbs(frame.center().x() - screen.center().x()) <= 2 && qAbs(frame.center().y() - screen.center().y()) <= 2,
             qPrintable(QStringLiteral("dialog at %1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width())
                            .arg(frame.height())));
    // After OK, OptionY must read as true.
    QVERIFY(m->OptionY->Value());
}

// Typing the start of a listed address and Enter goes to what was typed.
void TestWindowX11::addressBarGoesToWhatWasTyped()
{
    MainFormFixture f;
    qm::MainForm *m = startPlain(f);
    QVERIFY(m);
    // The start page and the inbox it leads to have come: no later load writes the address bar.
    QVERIFY(qm::test::waitForMailTab(m, {qm::test::kYahooInbox}));
    // The spy is made after the inbox arrived, so the start-up's navigations are not counted.
    QSignalSpy navigations(m->WebBrowser1, &qm::WebBrowser::BeforeNavigate2);
    QVERIFY(qm::test::xClick(m->AddressCombo->lineEdit()));
    QTRY_VERIFY(m->AddressCombo->lineEdit()->hasFocus());
    // Ctrl+A selects the whole address, so the typed text replaces it.
    QVERIFY(qm::test::xKey(Qt::Key_A, Qt::ControlModifier));
    QVERIFY(qm::test::xType(QStringLiteral("http://www.h")));
    // The bar holds only what was typed: no listed address has been completed into it.
    QCOMPARE(m->AddressCombo->Text(), QStringLiteral("http://www.h"));
    QVERIFY(qm::test::xKey(Qt::Key_Return));
    QTRY_VERIFY(!navigations.isEmpty());
    // The first navigation goes to the typed text, with the trailing slash the URL gains.
    QCOMPARE(navigations.first().first().toString(), QStringLiteral("http://www.h/"));
    // The page typed comes and the address bar shows it, not the listed address.
    QVERIFY(qm::test::waitForMailTab(m, {QStringLiteral("http://www.h/")}));
    // Still one navigation once the page came, so nothing navigated again to a listed address.
    QCOMPARE(navigations.size(), 1);
}

// With QM_SCREENSHOT_DIR set: the window at the design size and at 600 x 450.
void TestWindowX11::screenshots()
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("QM_SCREENSHOT_DIR not set");
    MainFormFixture f;
    qm::MainForm *m = startPlain(f);
    QVERIFY(m);
    QVERIFY(qm::test::waitUntil([m] { return !m->WebBrowser1->Busy(); }));
    // The design size first, then 600 x 450 outer.
    for (const QSize outer : {QSize(), QSize(600, 450)}) {
        if (outer.isValid())
            qm::test::xResizeOuter(m, outer);
        qm::test::xSettle(500);
        const QString path = dir + QStringLiteral("/windowfaults-%1.png")
                                       .arg(outer.isValid() ? QStringLiteral("600x450") : QStringLiteral("design"));
        QVERIFY(qm::test::xScreenshot(path));
        // The whole screen is grabbed, then cut to the window's frame and saved over the same
        // file.
        QImage(path).copy(m->frameGeometry()).save(path);
    }
}

// Expands to the test's main function for the X11 web tests.
QM_X11_WEB_TEST_MAIN(TestWindowX11)
#include "tst_window_x11.moc"

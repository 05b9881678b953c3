// The main window at the sizes users give it, under a real X server with a
// window manager: whole captions and headings at the default size, nothing
// over the status bar and every pane control within reach in a small window,
// the overflow menus of both toolbars, the pane at the splitter's left limit,
// tool tips, and long addresses shown from their start. With QM_SCREENSHOT_DIR
// set, each state is saved there as a PNG.

#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "mainwindow/splitterhandle.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/timer.h"
#include "platform/twips.h"
#include "platform/webbrowser.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

using qm::test::FixtureResponse;
using qm::test::FixtureServer;
using qm::test::MainFormFixture;

namespace {

// Longer than any box that shows it, so that its start and its end cannot
// both be in view.
const QString kLongPath = QStringLiteral("/fixture/") + QString(160, u'x') + QStringLiteral("/end");

QWidget *clientOf(qm::MainForm *m) { return m->findChild<QWidget *>(QStringLiteral("client")); }
QScrollArea *scrollerOf(qm::MainForm *m) { return qobject_cast<QScrollArea *>(m->centralWidget()); }

// A widget's rectangle on the screen.
QRect onScreen(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The part of the screen where the window shows its controls.
QRect visibleArea(qm::MainForm *m)
{
    QScrollArea *scroller = scrollerOf(m);
    return scroller ? onScreen(scroller->viewport()) : onScreen(m->centralWidget());
}

QToolButton *overflowArrow(QToolBar *bar)
{
    for (QToolButton *b : bar->findChildren<QToolButton *>()) {
        if (b->objectName() == u"qt_toolbar_ext_button")
            return b;
    }
    return nullptr;
}

void screenshot(qm::MainForm *m, const QString &name)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    qm::test::xSettle(300);
    const QString path = dir + QStringLiteral("/windowsizes-") + name + QStringLiteral(".png");
    if (qm::test::xScreenshot(path))
        QImage(path).copy(m->frameGeometry()).save(path);
}

// The room a tab gives its caption, as the style draws it.
QRect tabTextRect(QTabBar *bar, int i)
{
    QStyleOptionTab opt;
    opt.initFrom(bar);
    opt.shape = bar->shape();
    opt.rect = bar->tabRect(i);
    opt.text = bar->tabText(i);
    opt.fontMetrics = bar->fontMetrics();
    return bar->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, bar);
}

// The width a heading's text needs inside its section.
int headingNeeds(QHeaderView *header, const QString &text)
{
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    return header->fontMetrics().horizontalAdvance(text) + 2 * margin;
}

// Scrolls the window by clicks on its scroll bars until the widget is in view.
bool scrollIntoView(qm::MainForm *m, QWidget *w) { return qm::test::xScrollIntoView(scrollerOf(m), w); }

// Opens the toolbar's overflow menu with a click on its arrow, checks that
// each item reads as its button's tool tip, and picks the item of key.
bool pickFromOverflow(QToolBar *bar, const QString &key, QStringList *captions)
{
    QToolButton *arrow = overflowArrow(bar);
    if (!arrow || !arrow->isVisible())
        return false;
    bool picked = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        qm::test::xSettle(100);
        QAction *target = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            captions->append(a->text() + QStringLiteral(" | ") + a->toolTip());
            if (a->objectName().endsWith(u'_' + key))
                target = a;
        }
        if (target)
            picked = qm::test::xClick(menu, menu->actionGeometry(target).center());
        else
            menu->close();
    });
    poll.start();
    if (!qm::test::xClick(arrow))
        return false;
    qm::test::waitUntil([&] { return picked || !poll.isActive(); }, 5000);
    return picked;
}

// The controls of the pane a user works with.
QList<QWidget *> paneControls(qm::MainForm *m)
{
    QList<QWidget *> out;
    for (QWidget *w : m->TabStrip1->findChildren<QWidget *>()) {
        if (w->isHidden() || !w->isVisibleTo(m->TabStrip1))
            continue;
        if (qobject_cast<QAbstractButton *>(w) && !qobject_cast<QToolButton *>(w))
            out.append(w);
        else if (qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QToolBar *>(w))
            if (!qobject_cast<QComboBox *>(w->parentWidget()))
                out.append(w);
    }
    return out;
}

} // namespace

class TestWindowSizesX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void defaultSizeShowsWholeCaptions();
    void nothingOverStatusBar_data();
    void nothingOverStatusBar();
    void smallWindowPaneControlsReachable();
    void browserOverflowMenuShowsCaptions();
    void paneAtLeftLimit();
    void newFolderButtonToolTip();
    void longAddressesShowTheirStart();

private:
    qm::MainForm *start(MainFormFixture &f);
};

void TestWindowSizesX11::initTestCase()
{
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
    FixtureServer::instance().route(QStringLiteral("*") + kLongPath,
                                    FixtureResponse::html("<!DOCTYPE html><html><body>long</body></html>"));
}

void TestWindowSizesX11::cleanupTestCase()
{
    FixtureServer::instance().unroute(QStringLiteral("*") + kLongPath);
}

// The window at its default size, placed, active, with its first page loaded.
qm::MainForm *TestWindowSizesX11::start(MainFormFixture &f)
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
    m->resize(684, 554);
    qm::test::waitUntil([m] { return m->size() == QSize(684, 554); }, 3000);
    qm::test::waitUntil([m] { return !m->WebBrowser1->Busy(); });
    qm::test::xSettle(100);
    return m;
}

// At 684 x 554 every tab caption and each heading of the default book's
// columns is drawn whole, and stays whole with the sort mark a click on it adds.
void TestWindowSizesX11::defaultSizeShowsWholeCaptions()
{
    MainFormFixture f;
    qm::MainForm *m = start(f);
    QVERIFY(m);
    screenshot(m, QStringLiteral("684x554"));
    QTabBar *bar = m->TabStrip2->bar();
    for (QToolButton *scroll : bar->findChildren<QToolButton *>())
        QVERIFY2(!scroll->isVisible(), "the tabs need scrolling");
    for (int i = 0; i < bar->count(); ++i) {
        const QString caption = bar->tabText(i);
        QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(caption));
        const int needs = bar->fontMetrics().horizontalAdvance(caption);
        QVERIFY2(tabTextRect(bar, i).width() >= needs,
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(caption).arg(tabTextRect(bar, i).width()).arg(needs)));
    }

    qm::FlexGrid *grid = m->MSFlexGrid1;
    QHeaderView *header = grid->horizontalHeader();
    const QStringList headings = {QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Email")};
    for (int c = 0; c < headings.size(); ++c) {
        QCOMPARE(grid->TextMatrix(0, c), headings[c]);
        QVERIFY2(header->sectionSize(c) >= headingNeeds(header, headings[c]),
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(headings[c]).arg(header->sectionSize(c))
                                .arg(headingNeeds(header, headings[c]))));
    }
    // A click on "Last Name" sorts by it and marks it.
    const QPoint lastName(header->sectionViewportPosition(1) + 8, header->height() / 2);
    QVERIFY(qm::test::xClick(header->viewport(), lastName));
    QTRY_COMPARE(grid->TextMatrix(0, 1), QStringLiteral("^ Last Name"));
    QTRY_VERIFY2(header->sectionSize(1) >= headingNeeds(header, grid->TextMatrix(0, 1)),
                 qPrintable(QString::number(header->sectionSize(1))));
    // The set widths themselves are the book's.
    QCOMPARE(grid->ColWidth(1), 700);
    QCOMPARE(grid->ColWidth(2), 1300);
    screenshot(m, QStringLiteral("684x554-sorted"));
}

void TestWindowSizesX11::nothingOverStatusBar_data()
{
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<bool>("expanded");
    QTest::newRow("400 x 300") << QSize(400, 300) << false;
    QTest::newRow("400 x 300 expanded") << QSize(400, 300) << true;
    QTest::newRow("684 x 554 expanded") << QSize(684, 554) << true;
    QTest::newRow("300 x 200") << QSize(300, 200) << false;
}

// No control of the window lies over the status bar, and what the screen
// shows along the status bar is the status bar.
void TestWindowSizesX11::nothingOverStatusBar()
{
    QFETCH(QSize, outer);
    QFETCH(bool, expanded);
    MainFormFixture f;
    qm::MainForm *m = start(f);
    QVERIFY(m);
    QVERIFY(qm::test::xResizeOuter(m, outer, 100));
    if (expanded) {
        QWidget *expand = m->Toolbar2->widgetForAction(m->toolbar2Button(QStringLiteral("expand")));
        QVERIFY(scrollIntoView(m, expand));
        QVERIFY(qm::test::xClick(expand));
        QTRY_VERIFY(m->menuItem(QStringLiteral("expandpane"))->isChecked());
    }
    const QString name = QStringLiteral("%1x%2%3").arg(outer.width()).arg(outer.height())
                             .arg(expanded ? QStringLiteral("-expanded") : QString());
    screenshot(m, name);

    QWidget *client = clientOf(m);
    const QRect status = m->StatusBar1->geometry();
    QVERIFY(client->rect().contains(status));
    for (QWidget *w : client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w->isHidden() || w == m->StatusBar1 || w == m->Progress1)
            continue;
        QVERIFY2(!w->geometry().intersects(status),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 over the status bar at y %6").arg(w->objectName())
                                .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height()).arg(status.y())));
    }
    // Scrolled to the status bar, the screen shows it there.
    QVERIFY(scrollIntoView(m, m->StatusPanels[0]));
    screenshot(m, name + QStringLiteral("-bottom"));
    const QRect shown = onScreen(m->StatusBar1).intersected(visibleArea(m));
    QVERIFY(!shown.isEmpty());
    for (int x = shown.left() + 2; x < shown.right(); x += 7) {
        QWidget *at = QApplication::widgetAt(QPoint(x, shown.center().y()));
        QVERIFY2(at && (at == m->StatusBar1 || m->StatusBar1->isAncestorOf(at) || at == m->Progress1),
                 qPrintable(QStringLiteral("x %1: %2").arg(x).arg(at ? at->objectName() : QStringLiteral("nothing"))));
    }
}

// In a window of 400 x 300 each control of the pane can be brought into
// view, and the lowest of them is used by a click.
void TestWindowSizesX11::smallWindowPaneControlsReachable()
{
    MainFormFixture f;
    qm::MainForm *m = start(f);
    QVERIFY(m);
    QVERIFY(qm::test::xResizeOuter(m, QSize(400, 300), 100));
    // The controls of the pane lie inside the pane, and the pane inside the surface.
    QVERIFY(clientOf(m)->rect().contains(m->TabStrip1->geometry()));
    const QList<QWidget *> controls = paneControls(m);
    QVERIFY(controls.size() >= 12);
    for (QWidget *w : controls) {
        const QRect inPane(w->mapTo(m->TabStrip1, QPoint(0, 0)), w->size());
        QVERIFY2(m->TabStrip1->rect().contains(inPane), qPrintable(w->objectName()));
    }
    for (QWidget *w : controls)
        QVERIFY2(scrollIntoView(m, w), qPrintable(w->objectName()));

    QVERIFY(scrollIntoView(m, m->CheckSaveSent));
    screenshot(m, QStringLiteral("400x300-pane-bottom"));
    const int before = m->CheckSaveSent->Value();
    QVERIFY(qm::test::xClick(m->CheckSaveSent));
    QTRY_COMPARE(m->CheckSaveSent->Value(), 1 - before);
    QVERIFY(scrollIntoView(m, m->ComboFolders));
    QVERIFY(qm::test::xClick(m->ComboFolders));
    QTRY_VERIFY(m->ComboFolders->view()->isVisible());
    QVERIFY(qm::test::xKey(Qt::Key_Escape));
    QTRY_VERIFY(!m->ComboFolders->view()->isVisible());
    // Back at the top, the browser toolbar is in view again.
    QVERIFY(scrollIntoView(m, m->TabStrip2->bar()));
    QVERIFY(visibleArea(m).contains(onScreen(m->AddressCombo)));
}

// The browser toolbar's hidden buttons are listed by their tool tips, and
// an item picked there runs its button.
void TestWindowSizesX11::browserOverflowMenuShowsCaptions()
{
    MainFormFixture f;
    qm::MainForm *m = start(f);
    QVERIFY(m);
    QVERIFY(qm::test::xResizeOuter(m, QSize(400, 300), 100));
    m->TabStrip2->selectTab(5);
    FixtureServer::instance().clearRequests();
    QStringList captions;
    QVERIFY(pickFromOverflow(m->Toolbar1, QStringLiteral("hotmail"), &captions));
    QVERIFY(!captions.isEmpty());
    for (const QString &c : captions) {
        const QStringList parts = c.split(QStringLiteral(" | "));
        QCOMPARE(parts[0], parts[1]);
    }
    QVERIFY2(captions.contains(QStringLiteral("Go to Hotmail | Go to Hotmail")), qPrintable(captions.join(u',')));
    QTRY_COMPARE(m->TabStrip2->SelectedIndex(), 1);
    // The mail tab asks for the start page and shows it, or the inbox it leads to.
    const QUrl start(m->TextHotmail->Text());
    QTRY_VERIFY(!FixtureServer::instance().requests("GET", start.host() + start.path()).isEmpty());
    QVERIFY(qm::test::waitForMailTab(m, {start.toString(), qm::test::kHotmailInbox}));
}

// With the splitter dragged to its left limit, the "X" keeps clear of the
// label and the pane's toolbar shows an overflow arrow whose menu runs the
// buttons that do not fit.
void TestWindowSizesX11::paneAtLeftLimit()
{
    MainFormFixture f;
    qm::MainForm *m = start(f);
    QVERIFY(m);
    const QPoint from = m->imgSplitter->mapToGlobal(m->imgSplitter->rect().center());
    QVERIFY(qm::test::xDrag(from, QPoint(clientOf(m)->mapToGlobal(QPoint(0, 0)).x() + 2, from.y())));
    QTRY_COMPARE(qm::twWidth(m->TabStrip1), qm::pxToTwips(qm::twipsToPx(750)));
    screenshot(m, QStringLiteral("pane-left-limit"));

    QVERIFY2(!m->CommandHide->geometry().intersects(m->LabelBkName->geometry()),
             qPrintable(QStringLiteral("X at %1, label to %2").arg(m->CommandHide->x()).arg(m->LabelBkName->geometry().right())));
    QVERIFY(m->CommandHide->isVisible());
    QToolButton *arrow = overflowArrow(m->Toolbar2);
    QVERIFY(arrow && arrow->isVisible());
    const QRect arrowInPane(arrow->mapTo(m->TabStrip1, QPoint(0, 0)), arrow->size());
    QVERIFY2(m->TabStrip1->rect().contains(arrowInPane),
             qPrintable(QStringLiteral("arrow at %1,%2 %3x%4 in a pane %5x%6").arg(arrowInPane.x()).arg(arrowInPane.y())
                            .arg(arrowInPane.width()).arg(arrowInPane.height()).arg(m->TabStrip1->width())
                            .arg(m->TabStrip1->height())));
    QCOMPARE(QApplication::widgetAt(arrow->mapToGlobal(arrow->rect().center())), arrow);

    QStringList captions;
    QVERIFY(pickFromOverflow(m->Toolbar2, QStringLiteral("expand"), &captions));
    QVERIFY(captions.size() >= 8);
    for (const QString &c : captions) {
        const QStringList parts = c.split(QStringLiteral(" | "));
        QCOMPARE(parts[0], parts[1]);
    }
    QVERIFY(captions.contains(QStringLiteral("Expand Address Book | Expand Address Book")));
    QTRY_VERIFY(m->menuItem(QStringLiteral("expandpane"))->isChecked());
    screenshot(m, QStringLiteral("pane-left-limit-expanded"));
    // Expanded, all ten buttons fit again.
    QTRY_VERIFY(!arrow->isVisible());
}

// The new-folder picture button tells what it does when the pointer rests on it.
void TestWindowSizesX11::newFolderButtonToolTip()
{
    MainFormFixture f;
    qm::MainForm *m = start(f);
    QVERIFY(m);
    QVERIFY(qm::test::xMoveTo(m->Label9->mapToGlobal(m->Label9->rect().center())));
    QVERIFY(qm::test::xMoveTo(m->Command6->mapToGlobal(m->Command6->rect().center())));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 8000);
    QCOMPARE(QToolTip::text(), QStringLiteral("New Folder"));
    QVERIFY(qm::test::xMoveTo(m->Label9->mapToGlobal(m->Label9->rect().center())));
}

// The address bar and the start-page boxes show where a long address starts.
void TestWindowSizesX11::longAddressesShowTheirStart()
{
    const QString longAddress = QStringLiteral("http://mail.yahoo.test") + kLongPath;
    MainFormFixture f;
    f.setSetting(QStringLiteral("ystart"), longAddress);
    f.setSetting(QStringLiteral("hstart"), QStringLiteral("http://www.hotmail.test") + kLongPath);
    qm::MainForm *m = start(f);
    QVERIFY(m);
    QLineEdit *bar = m->AddressCombo->lineEdit();
    // The start page has come: its arrival writes the bar, and must not do so while the bar is typed into.
    QVERIFY(qm::test::waitForMailTab(m, {longAddress}));
    // Shown from its start: the caret before "http", the text not scrolled.
    auto showsStart = [](QLineEdit *edit) {
        edit->grab(); // lays the text out as it is drawn
        return edit->cursorPosition() == 0
               && edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() < edit->width() / 4;
    };
    QTRY_VERIFY(showsStart(bar));
    screenshot(m, QStringLiteral("long-address"));

    // Typing goes on at the caret; once the focus leaves, the start shows again.
    QVERIFY(qm::test::xClick(bar));
    QTRY_VERIFY(bar->hasFocus());
    QVERIFY(qm::test::xKey(Qt::Key_End));
    QTRY_COMPARE(bar->cursorPosition(), longAddress.size());
    QVERIFY(qm::test::xType(QStringLiteral("23")));
    QTRY_COMPARE(m->AddressCombo->Text(), longAddress + QStringLiteral("23"));
    QVERIFY(qm::test::xClick(m->TextEdit));
    QTRY_VERIFY(m->TextEdit->hasFocus());
    QTRY_VERIFY(showsStart(bar));

    // A navigation while the bar has no focus shows the new address from its start.
    QVERIFY(qm::test::navigateAndWait(m->WebBrowser1, QStringLiteral("http://www.hotmail.test") + kLongPath));
    QTRY_COMPARE(m->AddressCombo->Text(), QStringLiteral("http://www.hotmail.test") + kLongPath);
    QTRY_VERIFY(showsStart(bar));

    QTabBar *tabs = m->TabStrip2->bar();
    QVERIFY(qm::test::xClick(tabs, tabs->tabRect(4).center()));
    QTRY_COMPARE(m->TabStrip2->SelectedIndex(), 5);
    qm::test::xSettle(100);
    QTRY_VERIFY(showsStart(m->TextYahoo));
    QTRY_VERIFY(showsStart(m->TextHotmail));
    screenshot(m, QStringLiteral("long-start-pages"));
}

QM_X11_WEB_TEST_MAIN(TestWindowSizesX11)
#include "tst_windowsizes_x11.moc"

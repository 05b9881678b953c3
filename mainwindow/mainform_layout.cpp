#include "mainwindow/mainform.h"

#include "mainwindow/formemail.h"
#include "mainwindow/splitterhandle.h"
#include "mainwindow/toolbaricons.h"
#include "platform/controls.h"
#include "platform/screenfit.h"
#include "platform/flexgrid.h"
#include "platform/twips.h"
#include "platform/webbrowser.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Halves go to the even neighbour, as the old rounding did.
int roundEven(double v) { return int(std::nearbyint(v)); }

// The window's outer width for the surface the layout fills: the surface's
// width and the frame's borders. It is the window's own outer width unless the
// window is smaller than the surface and scrolls it.
int outerWidthTw(const MainForm *m)
{
    return pxToTwips(m->clientArea()->width() + m->frameGeometry().width() - m->width());
}

// The window's outer width less a scroll bar at its side: what the pane width
// is measured against, so that a pane set narrower than that needs no
// scrolling sideways.
int shownOuterWidthTw(const MainForm *m)
{
    const auto *scroller = static_cast<const QScrollArea *>(m->centralWidget());
    return pxToTwips(m->frameGeometry().width() - (scroller->width() - scroller->viewport()->width()));
}

} // namespace

QWidget *MainForm::clientArea() const
{
    return static_cast<QScrollArea *>(centralWidget())->widget();
}

// The pane's toolbar is the grid's width and 500 more, but narrower than the
// pane: the buttons that do not fit go behind its overflow arrow, which stays
// in view. (The arrow reaches a pixel past the toolbar's right edge.)
void MainForm::placePaneToolbar()
{
    setTwWidth(Toolbar2, std::min(twWidth(MSFlexGrid1) + 500, twWidth(TabStrip1) - kTwipsPerPixel));
}

// The grid takes the height the pane width asked for, as far as the pane
// reaches: it never lies over the status bar.
void MainForm::fitGridHeight()
{
    const int room = TabStrip1->geometry().bottom() + 1 - MSFlexGrid1->y();
    setTwHeight(MSFlexGrid1, std::min(grid_height_wanted, pxToTwips(room)));
}

// The least size of the surface: the pane and the right column's least width
// (the pane is never wider than W - 750), and the pane's lowest frame with the
// status bar below it. A smaller window scrolls the surface.
void MainForm::updateClientMinimum()
{
    const int borders = pxToTwips(frameGeometry().width() - width());
    int paneBottom = 0;
    for (QWidget *c : TabStrip1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        paneBottom = std::max(paneBottom, twTop(c) + twHeight(c));
    clientArea()->setMinimumSize(twipsToPx(std::max(0, twWidth(TabStrip1) + 750 - borders)),
                                 twipsToPx(twTop(TabStrip1) + paneBottom + 60 + twHeight(StatusBar1)));
}

// A window shown at its built-in size, without a stored place, fits the
// screen's available area, frame included.
void MainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (!isMaximized() && !isFullScreen() && !testAttribute(Qt::WA_Moved))
        keepInsideScreen();
}

void MainForm::keepInsideScreen()
{
    KeepInsideScreen(this);
}

// The message bars and the list beside the folder list follow the mail browser.
void MainForm::placeSavedMessageBars()
{
    setTwLeft(Picture2, twLeft(WebBrowser1));
    setTwWidth(Picture2, twWidth(WebBrowser1));
    setTwLeft(Picture3, twLeft(WebBrowser1));
    setTwWidth(Picture3, twWidth(WebBrowser1));
    setTwLeft(ListMsg, twWidth(ComboFolders2) + 100);
    setTwWidth(ListMsg, twWidth(WebBrowser1) - (twWidth(ComboFolders2) + 100));
}

// The compose, calendar and settings pages take the mail browser's place.
void MainForm::placePagesLikeMailBrowser()
{
    for (QWidget *page : {static_cast<QWidget *>(WebBrowser3), static_cast<QWidget *>(WebBrowser4),
                          static_cast<QWidget *>(PictureSettings)}) {
        setTwLeft(page, twLeft(WebBrowser1));
        setTwWidth(page, twWidth(WebBrowser1));
        setTwHeight(page, twHeight(WebBrowser1));
    }
    setTwLeft(TextSpam, twLeft(PictureSettings) + 30);
    setTwWidth(TextSpam, twWidth(PictureSettings) - 60);
    // The settings page's frames keep 120 free on either side, and the start
    // pages' boxes the design's 200 at the frame's right edge.
    const int frameWidth = twWidth(PictureSettings) - 240;
    for (QWidget *frame : {Frame4, Frame5, Frame6})
        setTwWidth(frame, frameWidth);
    for (QWidget *box : {static_cast<QWidget *>(TextYahoo), static_cast<QWidget *>(TextHotmail)})
        setTwWidth(box, frameWidth - twLeft(box) - 200);
}

// The address bar's placeholder keeps its 8000 twips while the browser toolbar
// has room for it and for the overflow arrow; in a narrower window it gives
// way, so that the arrow stays inside the window.
void MainForm::fitAddressPlaceholder(int toolbarPx)
{
    QWidget *holder = AddressCombo->parentWidget();
    const QMargins m = Toolbar1->layout()->contentsMargins();
    const int arrow = Toolbar1->style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent, nullptr, Toolbar1);
    const int room = toolbarPx - m.left() - m.right() - arrow - 2 * Toolbar1->layout()->spacing() - 2;
    holder->setMinimumWidth(qBound(twipsToPx(2000), room, twipsToPx(8000)));
}

// Sizes and positions below are twips; a size a control refuses leaves it as
// it was and the next step goes on.
void MainForm::Form_Resize()
{
    if (isMinimized())
        return;
    const int W = outerWidthTw(this);
    const int CH = pxToTwips(clientArea()->height());

    setTwLeft(TabStrip1, 5);
    setTwLeft(imgSplitter, twWidth(TabStrip1) + 1);
    setTwLeft(TabStrip2, twLeft(imgSplitter) + 40);
    setTwWidth(TabStrip2, W - twLeft(TabStrip2) - 100);
    setTwHeight(TabStrip1, CH - twTop(TabStrip1) - twHeight(StatusBar1));
    setTwHeight(TabStrip2, twTop(TabStrip1) + twHeight(TabStrip1) - twTop(TabStrip2));
    setTwTop(Progress1, CH - twHeight(StatusBar1) + 30);
    setTwTop(WebBrowser1, twTop(TabStrip2) + 350);
    setTwLeft(WebBrowser1, twLeft(TabStrip2) + 50);
    setTwWidth(WebBrowser1, twWidth(TabStrip2) - 100);
    setTwHeight(WebBrowser1, twHeight(TabStrip2) - (twTop(WebBrowser1) - twTop(TabStrip2)) - 50);
    placeSavedMessageBars();
    setTwLeft(WebBrowser2, twLeft(WebBrowser1));
    setTwWidth(WebBrowser2, twWidth(WebBrowser1));
    setTwHeight(WebBrowser2, twHeight(TabStrip2) - twTop(WebBrowser2) + 450);
    placePagesLikeMailBrowser();
    setTwLeft(MSFlexGrid1, twLeft(TabStrip1) + 50);
    setTwWidth(MSFlexGrid1, twWidth(TabStrip1) - 100);
    setTwWidth(TextEdit, twWidth(MSFlexGrid1));
    placePaneToolbar();
    setTwHeight(CommandShowAddress, twHeight(WebBrowser1) - twHeight(StatusBar1) - 190);
    setTwTop(picSplitter, twTop(WebBrowser1));
    setTwHeight(picSplitter, twHeight(WebBrowser1));
    setTwTop(imgSplitter, twTop(WebBrowser1));
    setTwHeight(imgSplitter, twHeight(WebBrowser1));

    fitGridHeight();

    // Toolbar1 and StatusBar1 are aligned to the top and bottom of the client area.
    const int CW = pxToTwips(clientArea()->width());
    fitAddressPlaceholder(twipsToPx(CW));
    setTwWidth(Toolbar1, CW);
    setTwTop(StatusBar1, CH - twHeight(StatusBar1));
    setTwWidth(StatusBar1, CW);
}

void MainForm::SizeControls(double X)
{
    const int W = shownOuterWidthTw(this);
    const int CW = pxToTwips(clientArea()->width());
    if (!addbook_hidden) {
        if (X < 750)
            X = 750;
        if (X > W - 750)
            X = W - 750;
    } else {
        X = 135;
    }
    setTwWidth(TabStrip1, X);
    setTwLeft(imgSplitter, X);
    setTwLeft(TabStrip2, X + 40);
    setTwWidth(TabStrip2, W - (twWidth(TabStrip1) + 140));
    setTwLeft(CommandHide, X - twWidth(CommandHide) - 20);
    setTwLeft(WebBrowser1, twLeft(TabStrip2) + 50);
    setTwWidth(WebBrowser1, twWidth(TabStrip2) - 100);
    placeSavedMessageBars();
    setTwLeft(WebBrowser2, twLeft(WebBrowser1));
    setTwWidth(WebBrowser2, twWidth(WebBrowser1));
    placePagesLikeMailBrowser();
    setTwHeight(CommandShowAddress, twHeight(WebBrowser1) - twHeight(StatusBar1) - 190);
    setTwLeft(MSFlexGrid1, twLeft(TabStrip1) + 50);
    setTwWidth(MSFlexGrid1, twWidth(TabStrip1) - 100);
    if (CW * 0.4 < twLeft(picSplitter))
        grid_height_wanted = twHeight(WebBrowser1) - 800;
    else
        grid_height_wanted = 2175;
    fitGridHeight();
    setTwWidth(TextEdit, twWidth(MSFlexGrid1));
    placePaneToolbar();
    // The label ends where the "X" begins.
    setTwWidth(LabelBkName, std::min(twWidth(MSFlexGrid1) + 100, twLeft(CommandHide) - 20));
    updateClientMinimum();
}

void MainForm::imgSplitter_MouseDown(int)
{
    setTwGeometry(picSplitter, twLeft(imgSplitter), twTop(imgSplitter), roundEven(twWidth(imgSplitter)) / 2,
                  twHeight(imgSplitter));
    picSplitter->show();
    picSplitter->raise();
    splitter_moving = true;
}

void MainForm::imgSplitter_MouseMove(int X)
{
    if (!splitter_moving)
        return;
    const int W = shownOuterWidthTw(this);
    const int p = twLeft(imgSplitter) + X;
    if (p < 500)
        setTwLeft(picSplitter, 500);
    else if (p > W - 500)
        setTwLeft(picSplitter, W - 500);
    else
        setTwLeft(picSplitter, p);
}

void MainForm::imgSplitter_MouseUp(int)
{
    SizeControls(twLeft(picSplitter));
    picSplitter->hide();
    splitter_moving = false;
}

void MainForm::CommandHide_Click()
{
    addbook_hidden = true;
    CommandHide->hide();
    LabelBkName->hide();
    CommandShowAddress->show();
    CommandTo->show();
    menuItem(QStringLiteral("hidepane"))->setText(QStringLiteral("Show Address Book Pane"));
    if (menuItem(QStringLiteral("expandpane"))->isChecked())
        expandpane_Click();
    SizeControls(135);
    FormEmail::setLeftIfOpen(twLeft(WebBrowser1));
}

void MainForm::CommandShowAddress_Click()
{
    if (menuItem(QStringLiteral("expandpane"))->isChecked())
        expandpane_Click();
    addbook_hidden = false;
    CommandHide->show();
    LabelBkName->show();
    CommandShowAddress->hide();
    CommandTo->hide();
    SizeControls(3480);
    menuItem(QStringLiteral("hidepane"))->setText(QStringLiteral("Hide Address Book Pane"));
    FormEmail::setLeftIfOpen(twLeft(WebBrowser1));
}

void MainForm::hidepane_Click()
{
    if (menuItem(QStringLiteral("hidepane"))->text() == u"Show Address Book Pane")
        CommandShowAddress_Click();
    else
        CommandHide_Click();
}

void MainForm::expandpane_Click()
{
    QAction *item = menuItem(QStringLiteral("expandpane"));
    QAction *button = toolbar2Button(QStringLiteral("expand"));
    const int CW = pxToTwips(clientArea()->width());
    if (!item->isChecked()) {
        // Contract brings back the width the shown pane has now, which the bar
        // no longer gives after a hide and show (the pane comes back at 3480
        // wherever the bar was left).
        split_before_expand = addbook_hidden ? roundEven(twLeft(picSplitter)) : twWidth(TabStrip1);
        setTwLeft(picSplitter, std::floor(CW * 0.85));
        SizeControls(twLeft(picSplitter));
        item->setChecked(true);
        button->setToolTip(QStringLiteral("Contract Address Book"));
        button->setText(button->toolTip());
        button->setIcon(ToolbarIcon(50));
    } else {
        setTwLeft(picSplitter, split_before_expand);
        SizeControls(twLeft(picSplitter));
        item->setChecked(false);
        button->setToolTip(QStringLiteral("Expand Address Book"));
        button->setText(button->toolTip());
        button->setIcon(ToolbarIcon(49));
    }
}

} // namespace qm

/*
 * Builds the main window from fixed twip positions on a scrolled client surface, then fills its
 * two toolbars and its menu bar from tables and wires every control's signal to a MainForm
 * handler. The constructor's order matters: controls first, since the toolbars, menus and
 * connections all use them, and the close keeper last. Toolbar buttons and menu items go into maps
 * keyed by short names, so other code finds them through toolbar1Button, toolbar2Button and
 * menuItem, and status panels are reached by 1-based number. An application-wide event filter
 * gives menu shortcuts priority over control editing keys, opens menus by Alt access key, hands
 * Return in the address bar to AddressCombo_KeyDown, and keeps Tab away from the window's own
 * controls.
 */
#include "mainwindow/mainform.h"

#include "mainwindow/closerequest.h"
#include "mainwindow/formbuild.h"
#include "mainwindow/splitterhandle.h"
#include "mainwindow/toolbaricons.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/screenfit.h"
#include "platform/timer.h"
#include "platform/twips.h"
#include "platform/webbrowser.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

namespace qm {

using namespace formbuild;

namespace {

// The browser toolbar's placeholder for the address bar, 8000 twips wide. The
// window narrows its minimum width when it has less room (Form_Resize), and the
// address bar follows the width it gets.
class AddressPlaceholder : public QWidget
{
public:
    // The holder is the parent of the "Address:" caption and the address combo, which are placed
    // on it in twips; the toolbar then lays out the holder as one item.
    explicit AddressPlaceholder(QWidget *parent) : QWidget(parent)
    {
        // A fixed vertical policy keeps the toolbar row at the holder's hint height, while the
        // width may grow with the toolbar.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The minimum matches the width hint, so the toolbar layout cannot squeeze the address bar
        // below 8000 twips on its own.
        setMinimumWidth(twipsToPx(8000));
    }
    // 330 twips tall, within the 360-twip toolbar and its 1-pixel margins.
    QSize sizeHint() const override { return QSize(twipsToPx(8000), twipsToPx(330)); }

protected:
    // The combo's width follows the holder's: from the combo's left edge to 40 twips short of the
    // holder's right edge.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // findChild takes the first ComboBox under the holder, the address combo. For an 8000-twip
        // holder and a combo at 840 twips, the width is 8000 − 840 − 40 = 7120 twips, about the
        // width buildControls gives it. qMax keeps the width at 0 or more when the holder is
        // narrower than the combo's left edge.
        if (auto *combo = findChild<ComboBox *>())
            combo->resize(qMax(0, width() - combo->x() - twipsToPx(40)), combo->height());
    }
};

} // namespace

// Keeps the command line for later use and builds the whole window before it is shown.
MainForm::MainForm(const QStringList &commandLine, QWidget *parent)
    : QMainWindow(parent), command_line(commandLine)
{
    // The object name is what named widgets are found by, as with the controls below.
    setObjectName(QStringLiteral("MainForm"));
    // How the launcher tells this window from message boxes with the same title.
    setWindowRole(QStringLiteral("quillmate-main"));
    // The same program icon that message boxes and the launcher see.
    setWindowIcon(ProgramIcon());
    // The client area at design time: 10260 x 8310 twips.
    resize(twipsToPx(10260), twipsToPx(8310));
    // The layout is in fixed twips, made for a small dialog font.
    setFont(smallFont(font()));
    // buildToolbars adds actions to Toolbar1 and Toolbar2, which buildControls creates, and
    // connectHandlers needs every control and menu. So this order cannot change.
    buildControls();
    buildToolbars();
    buildMenus();
    connectHandlers();
    // Runs once every control has its place, so the surface's least size covers them all.
    updateClientMinimum();
    // Created last; closeRequestPending tests the pointer, so asking before this line yields
    // false.
    m_closeKeeper = new CloseRequestKeeper(this);
}

// Child widgets, toolbars and menus are owned through their Qt parents and go with the window.
MainForm::~MainForm() = default;

// Creates every control at its design-time place in twips. Most start hidden or disabled, and the
// handlers decide later which page shows.
void MainForm::buildControls()
{
    // The controls lie on a surface that the window scrolls when it is
    // smaller than the controls need (see updateClientMinimum).
    auto *client = new QWidget;
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(NewClientScroller(this, client));
    // w is only a short name for the surface that all top-level controls below are parented to.
    QWidget *w = client;

    // Top: the browser toolbar with the address bar in its placeholder.
    Toolbar1 = named(new QToolBar(w), "Toolbar1");
    // A fixed toolbar keeps the twip layout beneath it valid.
    Toolbar1->setMovable(false);
    // Full design width, 10260 twips, by 360 tall, at the surface's top-left.
    place(Toolbar1, 0, 0, 10260, 360);
    // The whole address bar, its lower edge included, and the buttons fit the
    // toolbar's height. (The toolbar places its row by the left margin and
    // its first item by the top one: the same on all sides.)
    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->layout()->setContentsMargins(1, 1, 1, 1);
    auto *holder = new AddressPlaceholder(Toolbar1);
    // named gives ClickFocus, but the setFocusPolicy three lines down replaces it: the caption
    // never takes focus.
    Text1 = named(new QLineEdit(QStringLiteral("Address:"), holder), "Text1", Qt::ClickFocus);
    // Read-only and frameless with the button colour, so the field reads as a caption beside the
    // address bar.
    Text1->setReadOnly(true);
    Text1->setFrame(false);
    Text1->setFocusPolicy(Qt::NoFocus);
    Text1->setStyleSheet(QStringLiteral("background: palette(button);"));
    place(Text1, 60, 60, 760, 255);
    // named sets ClickFocus, and StrongFocus below replaces it, so Tab could also reach the
    // address bar if the filter let it through.
    AddressCombo = named(new ComboBox(holder), "AddressCombo", Qt::ClickFocus);
    AddressCombo->setEditable(true);
    // Enter goes to exactly what was typed: no completion from the list.
    AddressCombo->setCompleter(nullptr);
    AddressCombo->setFocusPolicy(Qt::StrongFocus);
    place(AddressCombo, 840, 15, 7120, 315);
    // The two start pages come first in the address list, in this order.
    AddressCombo->AddItem(QString::fromLatin1(kYahooStartPage));
    AddressCombo->AddItem(QString::fromLatin1(kHotmailStartPage));
    ShowTextStart(AddressCombo->lineEdit());
    // Added after its children are placed; from here on the toolbar sizes the holder, and
    // resizeEvent stretches the combo.
    Toolbar1->addWidget(holder);

    // The tabs keep this order: Inbox/Login, Compose, Saved Message Folders (local), Calendar,
    // Settings.
    TabStrip2 = named(new TabStrip(w), "TabStrip2", Qt::ClickFocus);
    TabStrip2->addTab(QStringLiteral("Inbox/Login"));
    TabStrip2->addTab(QStringLiteral("Compose"));
    TabStrip2->addTab(QStringLiteral("Saved Message Folders (local)"));
    TabStrip2->addTab(QStringLiteral("Calendar"));
    TabStrip2->addTab(QStringLiteral("Settings"));
    place(TabStrip2, 3600, 480, 6600, 7320);

    // Tab pages.
    WebBrowser1 = named(new WebBrowser(w), "WebBrowser1", Qt::ClickFocus);
    // WebBrowser1 and WebBrowser3 cover nearly the same area (tops 830 and 840 twips), so only
    // which one is visible sets the page the user sees.
    place(WebBrowser1, 3650, 830, 6500, 6880);
    WebBrowser3 = named(new WebBrowser(w), "WebBrowser3", Qt::ClickFocus);
    place(WebBrowser3, 3650, 840, 6500, 6880);

    // The saved-folders page: the folder list on the left, and the message list beside it at 1915
    // twips.
    Picture3 = named(new QFrame(w), "Picture3", Qt::ClickFocus);
    place(Picture3, 3650, 840, 6500, 3000);
    Picture3->hide();
    Label2 = label(Picture3, QStringLiteral("  Folders"), "Label2");
    place(Label2, 60, 0, 1815, 240);
    ComboFolders2 = named(new ListBox(Picture3), "ComboFolders2", Qt::ClickFocus);
    // The folder list accepts drops.
    ComboFolders2->setAcceptDrops(true);
    place(ComboFolders2, 60, 240, 1815, 1935);
    CommandAddFolder = button(Picture3, QStringLiteral("New &Folder..."), "CommandAddFolder", Qt::NoFocus);
    place(CommandAddFolder, 60, 2220, 1815, 300);
    RemoveFolder = button(Picture3, QStringLiteral("Mana&ge Folders..."), "RemoveFolder", Qt::NoFocus);
    place(RemoveFolder, 60, 2550, 1815, 300);
    ListMsg = named(new QTreeWidget(Picture3), "ListMsg", Qt::ClickFocus);
    ListMsg->setRootIsDecorated(false);
    ListMsg->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The message list starts with no columns and hidden.
    ListMsg->setColumnCount(0);
    ListMsg->setHeaderHidden(false);
    place(ListMsg, 1915, 0, 4585, 2835);
    ListMsg->hide();

    // The message action bar, 615 twips tall at top 3960, so it ends at 4575, just above the
    // preview browser at 4680.
    Picture2 = named(new QFrame(w), "Picture2", Qt::ClickFocus);
    place(Picture2, 3650, 3960, 6500, 615);
    CommandReplyText = button(Picture2, QStringLiteral("&Reply (with original text)"), "CommandReplyText", Qt::NoFocus);
    place(CommandReplyText, 60, 60, 2100, 255);
    CommandReplyNoText = button(Picture2, QStringLiteral("Reply (&blank)"), "CommandReplyNoText", Qt::NoFocus);
    place(CommandReplyNoText, 2200, 60, 1300, 255);
    CommandSendAgain = button(Picture2, QStringLiteral("Send &Again"), "CommandSendAgain", Qt::NoFocus);
    place(CommandSendAgain, 3540, 60, 1100, 255);
    CommandForward = button(Picture2, QStringLiteral("For&ward"), "CommandForward", Qt::NoFocus);
    place(CommandForward, 60, 330, 1000, 255);
    CommandDelete = button(Picture2, QStringLiteral("&Delete"), "CommandDelete", Qt::NoFocus);
    place(CommandDelete, 1100, 330, 1000, 255);
    CommandMove = button(Picture2, QStringLiteral("&Move to:"), "CommandMove", Qt::NoFocus);
    place(CommandMove, 2200, 330, 1000, 255);
    ComboFolders4 = named(new ComboBox(Picture2), "ComboFolders4", Qt::ClickFocus);
    place(ComboFolders4, 3240, 330, 1800, 255);
    ComboFolders4->AddItem(QStringLiteral("Saved"));
    // Every message action starts disabled until there is a message to act on.
    for (QPushButton *b : {CommandReplyText, CommandReplyNoText, CommandSendAgain, CommandForward,
                           CommandDelete, CommandMove})
        b->setEnabled(false);

    WebBrowser2 = named(new WebBrowser(w), "WebBrowser2", Qt::ClickFocus);
    // The preview browser sits under the action bar and starts hidden.
    WebBrowser2->setPreviewMode(true);
    place(WebBrowser2, 3650, 4680, 6500, 3000);
    WebBrowser2->hide();
    // WebBrowser4 shares WebBrowser1's area and also starts hidden.
    WebBrowser4 = named(new WebBrowser(w), "WebBrowser4", Qt::ClickFocus);
    place(WebBrowser4, 3650, 840, 6500, 6880);
    WebBrowser4->hide();

    // Settings page.
    PictureSettings = named(new QFrame(w), "PictureSettings", Qt::ClickFocus);
    place(PictureSettings, 3650, 840, 6500, 6880);
    PictureSettings->hide();
    QWidget *ps = PictureSettings;
    Frame4 = frame(ps, QStringLiteral("Inbox Management/Spam Settings"), "Frame4");
    place(Frame4, 120, 120, 7400, 1500);
    CheckSpamUnread = named(new CheckBox(Frame4), "CheckSpamUnread", Qt::ClickFocus);
    CheckSpamUnread->setText(QStringLiteral("\"Check Spam\" checks &only unread messages"));
    place(CheckSpamUnread, 120, 300, 7100, 255);
    CheckNonEnglish = named(new CheckBox(Frame4), "CheckNonEnglish", Qt::ClickFocus);
    CheckNonEnglish->setText(
        QStringLiteral("\"Check Spam\" checks messages with multiple non-&English characters"));
    place(CheckNonEnglish, 120, 600, 7100, 255);
    Command7 = button(Frame4, QStringLiteral("Edit Spam &Keywords"), "Command7", Qt::NoFocus);
    place(Command7, 120, 960, 2000, 330);
    Label6 = label(Frame4, QStringLiteral("\"Check Unread\" checks:"), "Label6");
    place(Label6, 2300, 1000, 1500, 255);
    // The unread-count label and its choices are built but start hidden.
    Label6->hide();
    ComboUnread = named(new ComboBox(Frame4), "ComboUnread", Qt::ClickFocus);
    for (const char *item : {"All Unread Messages", "First 5 Unread Messages", "First 10 Unread Messages",
                             "First 15 Unread Messages", "First 20 Unread Messages"})
        ComboUnread->AddItem(QString::fromLatin1(item));
    place(ComboUnread, 3850, 960, 2200, 315);
    ComboUnread->hide();

    Frame5 = frame(ps, QStringLiteral("Options"), "Frame5");
    place(Frame5, 120, 1740, 7400, 2300);
    Label7 = label(Frame5, QStringLiteral("Default Folder for Saving Messages:"), "Label7");
    place(Label7, 120, 300, 3300, 255);
    ComboFolders3 = named(new ComboBox(Frame5), "ComboFolders3", Qt::ClickFocus);
    ComboFolders3->AddItem(QStringLiteral("Saved"));
    place(ComboFolders3, 3500, 270, 2400, 315);
    Label8 = label(Frame5, QStringLiteral("Default Email Template:"), "Label8");
    place(Label8, 120, 660, 3300, 255);
    // Built through ComboBox's second constructor argument, as ComboFolders and the palette's list
    // also are.
    ComboTemplate2 = named(new ComboBox(Frame5, true), "ComboTemplate2", Qt::ClickFocus);
    ComboTemplate2->AddItem(QStringLiteral("Saved"));
    place(ComboTemplate2, 3500, 630, 2400, 315);
    CheckGotoInbox = named(new CheckBox(Frame5), "CheckGotoInbox", Qt::ClickFocus);
    CheckGotoInbox->setText(
        QStringLiteral("Go d&irectly to inbox after login (bypass mail home page)"));
    place(CheckGotoInbox, 120, 1050, 5800, 255);
    CheckEmail = named(new CheckBox(Frame5), "CheckEmail", Qt::ClickFocus);
    CheckEmail->setText(QStringLiteral("Show &Email Address Palette on Startup"));
    place(CheckEmail, 120, 1380, 5800, 255);
    CommandDefBrowser = button(
        Frame5, QStringLiteral("Set Quillmate as your Default E-mail Program (for mailto links)"),
        "CommandDefBrowser", Qt::NoFocus);
    place(CommandDefBrowser, 120, 1750, 5800, 360);

    Frame6 = frame(ps, QStringLiteral("Start Page"), "Frame6");
    place(Frame6, 120, 4160, 7400, 1200);
    OptionY = named(new OptionButton(Frame6), "OptionY", Qt::ClickFocus);
    OptionY->setText(QStringLiteral("&Yahoo Mail:"));
    place(OptionY, 120, 300, 1600, 255);
    TextYahoo = named(new TextBox(Frame6), "TextYahoo", Qt::ClickFocus);
    TextYahoo->setText(QString::fromLatin1(kYahooStartPage));
    place(TextYahoo, 1800, 270, 5400, 315);
    OptionH = named(new OptionButton(Frame6), "OptionH", Qt::ClickFocus);
    OptionH->setText(QStringLiteral("MSN &Hotmail"));
    place(OptionH, 120, 720, 1600, 255);
    TextHotmail = named(new TextBox(Frame6), "TextHotmail", Qt::ClickFocus);
    TextHotmail->setText(QString::fromLatin1(kHotmailStartPage));
    place(TextHotmail, 1800, 690, 5400, 315);
    // Applied once each box has its full address text.
    ShowTextStart(TextYahoo);
    ShowTextStart(TextHotmail);
    // Yahoo Mail is the selected start page until something else sets it.
    OptionY->setValue(true);
    // The settings Close button is parented to the page itself, outside the group boxes, and
    // starts hidden.
    SpamClose = button(ps, QStringLiteral("Close"), "SpamClose", Qt::NoFocus);
    place(SpamClose, 120, 6300, 1200, 360);
    SpamClose->hide();

    // The spam-keyword editor overlays the page area with its own 9.75-point font, so the window's
    // small font does not apply; it starts hidden.
    TextSpam = named(new TextArea(w), "TextSpam", Qt::ClickFocus);
    TextSpam->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont spamFont(QStringLiteral("Sans Serif"));
    spamFont.setPointSizeF(9.75);
    TextSpam->setFont(spamFont);
    place(TextSpam, 3680, 960, 6440, 6255);
    TextSpam->hide();

    // The address-book pane.
    TabStrip1 = named(new QFrame(w), "TabStrip1", Qt::ClickFocus);
    place(TabStrip1, 5, 840, 3495, 6960);
    QWidget *pane = TabStrip1;
    // At 3800 twips this toolbar is wider than the pane, so the pane clips its right end.
    Toolbar2 = named(new QToolBar(pane), "Toolbar2");
    Toolbar2->setMovable(false);
    Toolbar2->setIconSize(QSize(16, 16));
    place(Toolbar2, 0, 0, 3800, 330);
    LabelEdit = label(pane, QString(), "LabelEdit");
    place(LabelEdit, 60, 360, 3300, 240);
    TextEdit = named(new TextBox(pane), "TextEdit", Qt::ClickFocus);
    place(TextEdit, 60, 600, 3300, 285);
    // The grid below this label is parented to the surface, not the pane, so it can be shown and
    // sized apart from it.
    Label9 = label(pane, QStringLiteral("Loading addresses..."), "Label9");
    place(Label9, 60, 1100, 3300, 255);

    Frame1 = frame(pane, QStringLiteral("Inbox Management"), "Frame1");
    place(Frame1, 60, 3200, 3360, 700);
    Command2 = button(Frame1, QStringLiteral("Check S&pam"), "Command2", Qt::NoFocus);
    place(Command2, 120, 270, 1500, 330);
    Command1 = button(Frame1, QStringLiteral("Check &Unread"), "Command1", Qt::NoFocus);
    place(Command1, 1740, 270, 1500, 330);

    Frame2 = frame(pane, QStringLiteral("Save Messages Locally"), "Frame2");
    place(Frame2, 60, 3960, 3360, 1500);
    Label3 = label(Frame2, QStringLiteral("Folder:"), "Label3");
    place(Label3, 120, 300, 600, 255);
    ComboFolders = named(new ComboBox(Frame2, true), "ComboFolders", Qt::ClickFocus);
    ComboFolders->AddItem(QStringLiteral("Saved"));
    place(ComboFolders, 720, 270, 1800, 315);
    // An icon-only button; its tooltip is the only text it carries.
    Command6 = button(Frame2, QString(), "Command6", Qt::NoFocus);
    Command6->setIcon(NewFolderIcon());
    Command6->setToolTip(QStringLiteral("New Folder"));
    place(Command6, 2580, 270, 360, 315);
    GetBody = button(Frame2, QStringLiteral("&Save Msg <<"), "GetBody", Qt::NoFocus);
    place(GetBody, 120, 660, 1500, 330);
    // A bold notice, aligned right beside Save Msg, and hidden until shown.
    LabelSaved = label(Frame2, QStringLiteral("Message Saved"), "LabelSaved");
    QFont bold = LabelSaved->font();
    bold.setBold(true);
    LabelSaved->setFont(bold);
    LabelSaved->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(LabelSaved, 1700, 690, 1500, 255);
    LabelSaved->hide();
    CheckSaveSent = named(new CheckBox(Frame2), "CheckSaveSent", Qt::ClickFocus);
    CheckSaveSent->setText(QStringLiteral("S&ave Sent Messages"));
    place(CheckSaveSent, 120, 1080, 3000, 255);

    Frame3 = frame(pane, QStringLiteral("Compose"), "Frame3");
    place(Frame3, 60, 5520, 3360, 1100);
    ComboTemplate = named(new ComboBox(Frame3), "ComboTemplate", Qt::ClickFocus);
    ComboTemplate->AddItem(QStringLiteral("Saved"));
    place(ComboTemplate, 120, 270, 1500, 315);
    Command4 = button(Frame3, QStringLiteral("Use &Template >>"), "Command4", Qt::NoFocus);
    place(Command4, 1680, 270, 1620, 315);
    CommandTemplate = button(Frame3, QStringLiteral("&New/Edit..."), "CommandTemplate", Qt::NoFocus);
    place(CommandTemplate, 120, 660, 1500, 315);
    Command5 = button(Frame3, QStringLiteral("&Mail Merge..."), "Command5", Qt::NoFocus);
    place(Command5, 1740, 660, 1500, 315);

    // Beside the pane.
    LabelBkName = label(w, QStringLiteral(" Address Book:"), "LabelBkName");
    // It ends where the "X" begins.
    place(LabelBkName, 0, 555, 3200, 300);
    // The "X" starts at 3220, which is the label's 3200-twip end plus a 20-twip gap.
    CommandHide = button(w, QStringLiteral("X"), "CommandHide", Qt::NoFocus);
    place(CommandHide, 3220, 590, 255, 255);
    MSFlexGrid1 = named(new FlexGrid(w), "MSFlexGrid1", Qt::ClickFocus);
    // Two rows, one of them fixed, leave one data row under the header; the grid starts with 20
    // columns.
    MSFlexGrid1->setRows(2);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setCols(20);
    place(MSFlexGrid1, 55, 1800, 3395, 2175);
    // A narrow strip with a column of arrows; its own frame keeps it visible
    // beside the pages whatever the style draws for so thin a button.
    CommandShowAddress = button(w, QStringList(8, QStringLiteral(">")).join(u'\n'), "CommandShowAddress", Qt::NoFocus);
    // The style sheet gives the strip its own border and hover and pressed colours instead of the
    // platform style's look.
    CommandShowAddress->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid palette(shadow); border-radius: 2px; background: palette(button);"
        " padding: 0px; font-weight: bold; }"
        "QPushButton:hover { background: palette(light); }"
        "QPushButton:pressed { background: palette(mid); }"));
    CommandShowAddress->setToolTip(QStringLiteral("Show Address Book Panel"));
    // 240 twips wide and 5000 tall at the left edge, hidden while the pane is shown.
    place(CommandShowAddress, 0, 1320, 240, 5000);
    CommandShowAddress->hide();
    CommandTo = button(w, QStringLiteral("To"), "CommandTo", Qt::NoFocus);
    QFont toFont = CommandTo->font();
    toFont.setBold(true);
    CommandTo->setFont(toFont);
    CommandTo->setToolTip(QStringLiteral("Show Email Address Palette"));
    // The "To" button sits at the left edge above the arrow strip, at top 840, and starts hidden.
    place(CommandTo, 0, 840, 255, 495);
    CommandTo->hide();
    imgSplitter = named(new SplitterHandle(w), "imgSplitter");
    // The drag handle fills the 150-twip gap between the pane (ending at 3500) and the pages
    // (starting at 3650).
    place(imgSplitter, 3500, 830, 150, 6880);
    // A grey 75-twip bar, hidden.
    picSplitter = named(new QFrame(w), "picSplitter", Qt::ClickFocus);
    picSplitter->setStyleSheet(QStringLiteral("background: rgb(128,128,128);"));
    place(picSplitter, 3480, 830, 75, 6880);
    picSplitter->hide();

    // Bottom.
    StatusBar1 = named(new QFrame(w), "StatusBar1", Qt::ClickFocus);
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    // The bar's top is 8310 − 255 = 8055 twips, the bottom of the design-time client area.
    place(StatusBar1, 0, 8310 - 255, 10260, 255);
    // Panel lefts accumulate: 0, 1500, 2940 and 9940 twips; panel 4 extends past the 10260-twip
    // bar, so the bar clips it.
    const int panelWidths[4] = {1500, 1440, 7000, 16441};
    int left = 0;
    for (int i = 0; i < 4; ++i) {
        auto *p = new QLabel(StatusBar1);
        p->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Sunken);
        place(p, left, 0, panelWidths[i], 255);
        left += panelWidths[i];
        // StatusPanels holds panels 1–4 at indices 0–3; panelText and setPanelText convert the
        // numbers.
        StatusPanels[size_t(i)] = p;
    }
    Progress1 = named(new QProgressBar(w), "Progress1", Qt::ClickFocus);
    Progress1->setRange(0, 100);
    Progress1->setTextVisible(false);
    // Placed at 9120 twips, inside panel 3 (2940–9940), and 30 twips lower than the bar's top.
    place(Progress1, 9120, 8310 - 225, 1695, 230);

    // A hidden box near the middle of the pages; autoFillBackground keeps the controls below it
    // from showing through.
    PictureWait = named(new QFrame(w), "PictureWait", Qt::ClickFocus);
    PictureWait->setFrameShape(QFrame::Box);
    PictureWait->setAutoFillBackground(true);
    place(PictureWait, 3960, 4440, 4575, 855);
    PictureWait->hide();
    Label4 = label(PictureWait, QStringLiteral("Please wait..."), "Label4");
    QFont waitFont = Label4->font();
    waitFont.setBold(true);
    waitFont.setPointSize(12);
    Label4->setFont(waitFont);
    place(Label4, 120, 240, 2415, 255);
    CommandCancelWait = button(PictureWait, QStringLiteral("Cancel"), "CommandCancelWait", Qt::NoFocus);
    place(CommandCancelWait, 3000, 240, 975, 375);

    Timer2 = named(new Timer(this), "Timer2");
    // A one-second timer that stays off until a handler enables it.
    Timer2->setInterval(1000);
    Timer2->setEnabled(false);

    // The window discards Tab before any control sees it.
    qApp->installEventFilter(this);
}

// Fills both toolbars from tables and records each action under its key for toolbar1Button and
// toolbar2Button.
void MainForm::buildToolbars()
{
    struct Button
    {
        const char *key; // nullptr: separator
        const char *tip;
        // The index passed to ToolbarIcon.
        int image;       // in imlToolbarIcons
    };
    // Three null entries make the separators between the go, navigation, start-page and help
    // groups.
    const Button browserButtons[] = {
        {"go", "Go", 40},
        {nullptr, nullptr, 0},
        {"back", "Go Back", 24},
        {"forward", "Go Forward", 51},
        {"refresh", "Refresh", 25},
        {"stop", "Stop", 26},
        {nullptr, nullptr, 0},
        {"yahoo", "Go to Yahoo Mail", 52},
        {"hotmail", "Go to Hotmail", 53},
        {nullptr, nullptr, 0},
        {"help", "Quillmate Help", 54},
    };
    for (const Button &b : browserButtons) {
        if (!b.key) {
            Toolbar1->addSeparator();
            continue;
        }
        // The caption is what the overflow menu lists for a button that does
        // not fit; the key names the button in code.
        const QString key = QString::fromLatin1(b.key);
        // The tip doubles as the action's text and its tooltip.
        QAction *a = Toolbar1->addAction(ToolbarIcon(b.image), QString::fromLatin1(b.tip));
        a->setToolTip(QString::fromLatin1(b.tip));
        // Object names carry a per-toolbar prefix, so the same key on both toolbars does not
        // clash.
        a->setObjectName(QStringLiteral("Toolbar1_") + key);
        // The key is captured by value; every button on a toolbar goes through one handler that
        // branches on it.
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        // A duplicate key would replace the earlier action in the map; the keys in these tables
        // differ.
        m_toolbar1.insert(key, a);
    }

    // This table has no separators, so its loop never tests for a null key.
    const Button bookButtons[] = {
        {"new", "New Address Book", 1},
        {"open", "Open Address Book/List", 2},
        {"add", "Add blank address", 41},
        {"remove", "Remove address", 42},
        {"find", "Find in address book", 14},
        {"addmsg", "Add address from current message", 43},
        {"setto", "Insert address into To field", 45},
        {"setcc", "Insert address into Cc field", 46},
        {"setbcc", "Insert address into Bcc field", 47},
        {"expand", "Expand Address Book", 49},
    };
    for (const Button &b : bookButtons) {
        const QString key = QString::fromLatin1(b.key);
        QAction *a = Toolbar2->addAction(ToolbarIcon(b.image), QString::fromLatin1(b.tip));
        a->setToolTip(QString::fromLatin1(b.tip));
        a->setObjectName(QStringLiteral("Toolbar2_") + key);
        connect(a, &QAction::triggered, this, [this, key] { Toolbar2_ButtonClick(key); });
        m_toolbar2.insert(key, a);
        // The ten buttons fit the pane at its narrowest shown width (3480).
        Toolbar2->widgetForAction(a)->setFixedSize(23, 22);
    }
    Toolbar2->layout()->setContentsMargins(0, 0, 0, 0);
    Toolbar2->layout()->setSpacing(0);
}

// Builds the four menus from item tables; every non-separator item lands in m_menu under its name.
void MainForm::buildMenus()
{
    struct Item
    {
        const char *name; // nullptr: separator
        const char *caption;
        const char *shortcut;
        // Null for an item with no handler; such an item is added but not connected.
        void (MainForm::*handler)();
    };
    // Separators are told apart by a null caption, not a null name; they get an object name but
    // are kept out of m_menu, so isMenuShortcut never looks at them.
    auto addMenu = [this](const QString &title, const char *menuName, std::initializer_list<Item> items) {
        QMenu *menu = menuBar()->addMenu(title);
        menu->setObjectName(QString::fromLatin1(menuName));
        for (const Item &it : items) {
            if (!it.caption) {
                QAction *sep = menu->addSeparator();
                sep->setObjectName(QString::fromLatin1(it.name));
                continue;
            }
            // Captions are read as UTF-8, while names and shortcuts are read as Latin-1.
            QAction *a = menu->addAction(QString::fromUtf8(it.caption));
            const QString name = QString::fromLatin1(it.name);
            a->setObjectName(name);
            if (it.shortcut)
                a->setShortcut(QKeySequence(QString::fromLatin1(it.shortcut)));
            // Window scope lets the shortcuts fire from any control in the main window, but not
            // from other top-level windows such as the address palette.
            a->setShortcutContext(Qt::WindowShortcut);
            auto handler = it.handler;
            if (handler)
                connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
            m_menu.insert(name, a);
        }
    };

    // File menu: new, open and import, then exit, split into groups by separators.
    addMenu(QStringLiteral("&File"), "File",
            {{"FileNewProject", "&New Address Book", nullptr, &MainForm::FileNewProject_Click},
             {"FileNewSep1", nullptr, nullptr, nullptr},
             {"OpenProject", "&Open Address Book", nullptr, &MainForm::OpenProject_Click},
             {"fileopensep", nullptr, nullptr, nullptr},
             {"Import", "&Import Addresses", nullptr, &MainForm::Import_Click},
             {"exitsep", nullptr, nullptr, nullptr},
             {"exit", "&Exit", nullptr, &MainForm::exit_Click}});
    // The menu object is named "View" though its title is "Address Book"; the name is what code
    // finds it by.
    addMenu(QStringLiteral("&Address Book"), "View",
            {{"newaddress", "&Add New Address", "Ctrl+I", &MainForm::newaddress_Click},
             {"deleteadd", "&Delete Address", "Ctrl+D", &MainForm::deleteadd_Click},
             {"addfrommsg", "Add Address from &Message", "Ctrl+M", &MainForm::addfrommsg_Click},
             {"sepxxd", nullptr, nullptr, nullptr},
             {"findaddress", "&Find Address...", "Ctrl+G", &MainForm::findaddress_Click},
             {"Viewsub", nullptr, nullptr, nullptr},
             {"inserto", "Insert into &To field", "Ctrl+T", &MainForm::inserto_Click},
             {"insertcc", "Insert into &Cc field", nullptr, &MainForm::insertcc_Click},
             {"insertbcc", "Insert into &Bcc field", nullptr, &MainForm::insertbcc_Click},
             {"sepsee", nullptr, nullptr, nullptr},
             {"expandpane", "&Expand Address Book for Editing", nullptr, &MainForm::expandpane_Click},
             {"hidepane", "&Hide Address Book Pane", "Ctrl+H", &MainForm::hidepane_Click}});
    {
        // The check mark is the expanded state, set by the handler alone: undo
        // the toggle that the menu makes before the handler runs.
        QAction *expand = menuItem(QStringLiteral("expandpane"));
        expand->setCheckable(true);
        // Drops the connection addMenu made, so expandpane_Click runs once per trigger and not
        // twice.
        disconnect(expand, &QAction::triggered, this, nullptr);
        connect(expand, &QAction::triggered, this, [this, expand] {
            expand->setChecked(!expand->isChecked());
            expandpane_Click();
        });
    }
    // The Tools menu object is named "insert"; F2, F3 and F4 have no modifier, so they fire from
    // any control in the window.
    addMenu(QStringLiteral("&Tools"), "insert",
            {{"checkspam", "&Check Spam Messages", "F4", &MainForm::checkspam_Click},
             {"checkunread", "C&heck Unread Messages", "Ctrl+U", &MainForm::checkunread_Click},
             {"checkgroup", "Check &Group of Messages", "F2", &MainForm::checkgroup_Click},
             {"uncheckall", "&Uncheck All Messages", "F3", &MainForm::uncheckall_Click},
             {"sepsdfd", nullptr, nullptr, nullptr},
             {"savemsg", "&Save Current Message", "Ctrl+R", &MainForm::savemsg_Click},
             {"sepdfdsfd", nullptr, nullptr, nullptr},
             {"editttemplate", "&Insert/Edit Email Template...", "Ctrl+J", &MainForm::editttemplate_Click},
             {"sesdfsdf", nullptr, nullptr, nullptr},
             {"mailmerge", "&Mail Merge...", nullptr, &MainForm::mailmerge_Click},
             {"sepsdfds", nullptr, nullptr, nullptr},
             {"emailaddress", "Email Address Palette...", "Ctrl+E", &MainForm::emailaddress_Click}});
    // The About item's name stays "AboutVBEdit" and is what m_menu keys it by.
    addMenu(QStringLiteral("&Help"), "help",
            {{"helpcontents", "&Contents...", nullptr, &MainForm::helpcontents_Click},
             {"sep99", nullptr, nullptr, nullptr},
             {"AboutVBEdit", "&About Quillmate...", nullptr, &MainForm::AboutVBEdit_Click}});
}

// Wires each control to its handler method; the three Init calls at the end come once every
// control and connection exists.
void MainForm::connectHandlers()
{
    connect(TabStrip2, &TabStrip::Click, this, &MainForm::TabStrip2_Click);
    connect(AddressCombo, &ComboBox::Click, this, &MainForm::AddressCombo_Click);
    connect(Command7, &QPushButton::clicked, this, &MainForm::Command7_Click);
    connect(SpamClose, &QPushButton::clicked, this, &MainForm::SpamClose_Click);
    connect(CommandDefBrowser, &QPushButton::clicked, this, &MainForm::CommandDefBrowser_Click);
    connect(CommandHide, &QPushButton::clicked, this, &MainForm::CommandHide_Click);
    connect(CommandShowAddress, &QPushButton::clicked, this, &MainForm::CommandShowAddress_Click);
    connect(imgSplitter, &SplitterHandle::MouseDown, this, &MainForm::imgSplitter_MouseDown);
    connect(imgSplitter, &SplitterHandle::MouseMove, this, &MainForm::imgSplitter_MouseMove);
    connect(imgSplitter, &SplitterHandle::MouseUp, this, &MainForm::imgSplitter_MouseUp);
    connect(Timer2, &Timer::timeout, this, &MainForm::Timer2_Timer);

    connect(WebBrowser1, &WebBrowser::BeforeNavigate2, this, &MainForm::WebBrowser1_BeforeNavigate2);
    connect(WebBrowser1, &WebBrowser::NavigateComplete2, this, &MainForm::WebBrowser1_NavigateComplete2);
    connect(WebBrowser1, &WebBrowser::ProgressChange, this, &MainForm::WebBrowser1_ProgressChange);
    connect(WebBrowser1, &WebBrowser::StatusTextChange, this, &MainForm::WebBrowser1_StatusTextChange);
    connect(WebBrowser2, &WebBrowser::StatusTextChange, this, &MainForm::WebBrowser2_StatusTextChange);
    connect(WebBrowser2, &WebBrowser::DocumentComplete, this, &MainForm::WebBrowser2_DocumentComplete);
    connect(WebBrowser3, &WebBrowser::StatusTextChange, this, &MainForm::WebBrowser3_StatusTextChange);
    connect(WebBrowser3, &WebBrowser::BeforeNavigate2, this, &MainForm::WebBrowser3_BeforeNavigate2);
    connect(WebBrowser3, &WebBrowser::NavigateComplete2, this, &MainForm::WebBrowser3_NavigateComplete2);
    connect(WebBrowser3, &WebBrowser::DocumentComplete, this, &MainForm::WebBrowser3_DocumentComplete);
    connect(WebBrowser4, &WebBrowser::StatusTextChange, this, &MainForm::WebBrowser4_StatusTextChange);

    connect(ComboFolders, &ComboBox::Click, this, &MainForm::ComboFolders_Click);
    connect(ComboFolders2, &ListBox::Click, this, &MainForm::ComboFolders2_Click);
    connect(ComboFolders4, &ComboBox::Click, this, &MainForm::ComboFolders4_Click);
    connect(CommandAddFolder, &QPushButton::clicked, this, &MainForm::CommandAddFolder_Click);
    connect(Command6, &QPushButton::clicked, this, &MainForm::Command6_Click);
    connect(RemoveFolder, &QPushButton::clicked, this, &MainForm::RemoveFolder_Click);
    connect(GetBody, &QPushButton::clicked, this, &MainForm::GetBody_Click);
    connect(CommandMove, &QPushButton::clicked, this, &MainForm::CommandMove_Click);
    connect(CommandDelete, &QPushButton::clicked, this, &MainForm::CommandDelete_Click);
    // The column argument is dropped, since the handler needs only the item.
    connect(ListMsg, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item, int) { ListMsg_ItemClick(item); });
    // A click on a header section passes the section's index.
    connect(ListMsg->header(), &QHeaderView::sectionClicked, this, &MainForm::ListMsg_ColumnClick);

    connect(CommandReplyText, &QPushButton::clicked, this, &MainForm::CommandReplyText_Click);
    connect(CommandReplyNoText, &QPushButton::clicked, this, &MainForm::CommandReplyNoText_Click);
    connect(CommandForward, &QPushButton::clicked, this, &MainForm::CommandForward_Click);
    connect(CommandSendAgain, &QPushButton::clicked, this, &MainForm::CommandSendAgain_Click);
    connect(CommandCancelWait, &QPushButton::clicked, this, &MainForm::CommandCancelWait_Click);
    connect(CommandTo, &QPushButton::clicked, this, &MainForm::CommandTo_Click);
    connect(Command1, &QPushButton::clicked, this, &MainForm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &MainForm::Command2_Click);
    connect(Command4, &QPushButton::clicked, this, &MainForm::Command4_Click);
    connect(CommandTemplate, &QPushButton::clicked, this, &MainForm::CommandTemplate_Click);
    connect(Command5, &QPushButton::clicked, this, &MainForm::Command5_Click);
    // The saved-message, address-book and list-tick setup runs after all signal connections above
    // are in place.
    SavedMsgs_Init();
    connectAddressBook();
    ListTick_Init();
}

// Panels are numbered 1 to 4; panel 3 reads StatusPanels[2], and any other number reads as an
// empty string.
QString MainForm::panelText(int panel) const
{
    if (panel < 1 || panel > 4)
        return QString();
    return StatusPanels[size_t(panel - 1)]->text();
}

// A number outside 1–4 is ignored.
void MainForm::setPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= 4)
        StatusPanels[size_t(panel - 1)]->setText(text);
}

// value() yields a null pointer for an unknown key, so callers should test the result.
QAction *MainForm::toolbar1Button(const QString &key) const { return m_toolbar1.value(key); }
QAction *MainForm::toolbar2Button(const QString &key) const { return m_toolbar2.value(key); }
QAction *MainForm::menuItem(const QString &name) const { return m_menu.value(name); }

// Form_Unload runs on the first close only, so a second close event only accepts.
void MainForm::closeEvent(QCloseEvent *event)
{
    // Closing is never refused; the shut-down runs once.
    if (!m_unloaded) {
        // Set before Form_Unload, so a close that arrives during the shut-down does not run it
        // again.
        m_unloaded = true;
        Form_Unload();
    }
    event->accept();
}

// False before the keeper exists.
bool MainForm::closeRequestPending() const
{
    return m_closeKeeper && m_closeKeeper->pending();
}

void MainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Runs after the base class has applied the new size.
    Form_Resize();
}

void MainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Runs only when the window gains activation, not when it loses it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

// Installed on the whole application, so it sees events for every object. The main window's key
// presses and shortcut overrides are handled here, and everything else passes on unchanged.
bool MainForm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The layout follows the surface, which keeps its least size when the
    // window is smaller.
    if (type == QEvent::Resize && watched == clientArea())
        Form_Resize();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    // Keys in other top-level windows, such as the address palette, go through untouched.
    if (!w || w->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);

    // A ShortcutOverride comes before the key press and decides whether the focused widget may
    // keep the key.
    if (type == QEvent::ShortcutOverride) {
        // The menu shortcuts win over the editing keys of every control and
        // page of the window (Ctrl+E is "end of line" in a text field).
        if (isMenuShortcut(key)) {
            // Ignored, the override leaves the key unclaimed by the widget, so the menu's shortcut
            // fires.
            key->ignore();
            return true;
        }
        // A menu title's access key goes past the buttons that share its
        // letter: taken here as a key press, it opens the menu at once.
        if (menuTitleForKey(key)) {
            // Accepted, the override turns the key into an ordinary key press, which the branch
            // below uses to open the menu.
            key->accept();
            return true;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // Alt plus a menu title's letter opens that menu, e.g. Alt+F opens File.
    if (QAction *title = menuTitleForKey(key)) {
        menuBar()->setActiveAction(title);
        return true;
    }

    // Form_KeyDown sees every key press in the window before any other handling, including keys
    // consumed below.
    Form_KeyDown(key->key(), int(key->modifiers()));
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (watched == AddressCombo || watched == AddressCombo->lineEdit())) {
        // 13 is the carriage-return code that AddressCombo_KeyDown expects for Enter; the key goes
        // no further, so the combo's own Enter handling does not run.
        AddressCombo_KeyDown(13, int(key->modifiers()));
        return true;
    }
    // Tab and Shift+Tab move nothing among the window's own controls; inside
    // a web page they move between the page's fields.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !insideWebPage(w)) {
        // The key still goes down in the cell editor (it moves to the next or
        // previous column), but its character reaches no control.
        if (watched == TextEdit)
            TextEdit_KeyDown(key->key(), int(key->modifiers()));
        // Form_KeyPress decides: 0 means the key is consumed, and anything else lets it go on to
        // the control.
        if (Form_KeyPress(9) == 0)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Compares the key with each enabled menu item's shortcut. The keypad flag is dropped so a keypad
// key matches as well, e.g. Ctrl with keypad Enter.
bool MainForm::isMenuShortcut(const QKeyEvent *key) const
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const QKeySequence pressed(QKeyCombination(mods, Qt::Key(key->key())));
    for (const QAction *a : m_menu) {
        // Only an exact match counts, so Ctrl+Shift+E does not match Ctrl+E.
        if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut().matches(pressed) == QKeySequence::ExactMatch)
            return true;
    }
    return false;
}

// Accepts only Alt alone with a letter A–Z; Alt+Shift+F or Ctrl+Alt+F yields null.
QAction *MainForm::menuTitleForKey(const QKeyEvent *key) const
{
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || key->key() < Qt::Key_A
        || key->key() > Qt::Key_Z)
        return nullptr;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key->key())));
    for (QAction *title : menuBar()->actions()) {
        // The access key comes from the "&" in the title: "&File" gives Alt+F, "&Address Book"
        // Alt+A, "&Tools" Alt+T, "&Help" Alt+H. Hidden or disabled titles are skipped.
        if (title->isVisible() && title->isEnabled() && QKeySequence::mnemonic(title->text()) == pressed)
            return title;
    }
    return nullptr;
}

// Walks up from w through its parents and is true if w is a WebBrowser or lies inside one; a null
// w gives false.
bool MainForm::insideWebPage(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const WebBrowser *>(w))
            return true;
    }
    return false;
}

} // namespace qm

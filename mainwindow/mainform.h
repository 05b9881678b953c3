#pragma once

#include <QMainWindow>
#include <QHash>
#include <QStringList>
#include <QTime>

#include "stores/addressbook.h"

#include <array>
#include <optional>

class QAction;
class QCloseEvent;
class QKeyEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace qm::inifile {
class InstanceLock;
}

namespace qm {

class CheckBox;
class CloseRequestKeeper;
class ComboBox;
struct HeaderLabelTables;
class FlexGrid;
class ListBox;
class OptionButton;
class TabStrip;
class TextArea;
class TextBox;
class Timer;
class WebBrowser;
class SplitterHandle;

// The main window: every control, the program-wide variables and the public
// procedures that the other forms use. Handler bodies live in the
// mainform_<area>.cpp files beside this one.
class MainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainForm(const QStringList &commandLine, QWidget *parent = nullptr);
    ~MainForm() override;

    // Runs the start-up sequence; the program calls it once after construction.
    void Form_Load();
    // Keeps the lock that makes this the one main program of its settings
    // file, taken before the window was made; Form_Load takes it otherwise.
    void AdoptInstanceLock(inifile::InstanceLock lock);
    // Tells launchers that this program takes no more links.
    void MarkInstanceClosing();

    // ---- controls: top of the window ----
    QToolBar *Toolbar1 = nullptr;
    QLineEdit *Text1 = nullptr;
    ComboBox *AddressCombo = nullptr;
    TabStrip *TabStrip2 = nullptr;

    // ---- tab pages ----
    WebBrowser *WebBrowser1 = nullptr;
    WebBrowser *WebBrowser3 = nullptr;
    QFrame *Picture3 = nullptr;
    QLabel *Label2 = nullptr;
    ListBox *ComboFolders2 = nullptr;
    QPushButton *CommandAddFolder = nullptr;
    QPushButton *RemoveFolder = nullptr;
    QTreeWidget *ListMsg = nullptr;
    QFrame *Picture2 = nullptr;
    QPushButton *CommandReplyText = nullptr;
    QPushButton *CommandReplyNoText = nullptr;
    QPushButton *CommandSendAgain = nullptr;
    QPushButton *CommandForward = nullptr;
    QPushButton *CommandDelete = nullptr;
    QPushButton *CommandMove = nullptr;
    ComboBox *ComboFolders4 = nullptr;
    WebBrowser *WebBrowser2 = nullptr;
    WebBrowser *WebBrowser4 = nullptr;
    QFrame *PictureSettings = nullptr;

    // ---- settings page ----
    QGroupBox *Frame4 = nullptr;
    CheckBox *CheckSpamUnread = nullptr;
    CheckBox *CheckNonEnglish = nullptr;
    QPushButton *Command7 = nullptr;
    QLabel *Label6 = nullptr;
    ComboBox *ComboUnread = nullptr;
    QGroupBox *Frame5 = nullptr;
    QLabel *Label7 = nullptr;
    ComboBox *ComboFolders3 = nullptr;
    QLabel *Label8 = nullptr;
    ComboBox *ComboTemplate2 = nullptr;
    CheckBox *CheckGotoInbox = nullptr;
    CheckBox *CheckEmail = nullptr;
    QPushButton *CommandDefBrowser = nullptr;
    QGroupBox *Frame6 = nullptr;
    OptionButton *OptionY = nullptr;
    TextBox *TextYahoo = nullptr;
    OptionButton *OptionH = nullptr;
    TextBox *TextHotmail = nullptr;
    QPushButton *SpamClose = nullptr;
    TextArea *TextSpam = nullptr;

    // ---- address-book pane ----
    QFrame *TabStrip1 = nullptr;
    QToolBar *Toolbar2 = nullptr;
    QLabel *LabelEdit = nullptr;
    TextBox *TextEdit = nullptr;
    QLabel *Label9 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QLabel *Label3 = nullptr;
    ComboBox *ComboFolders = nullptr;
    QPushButton *Command6 = nullptr;
    QPushButton *GetBody = nullptr;
    QLabel *LabelSaved = nullptr;
    CheckBox *CheckSaveSent = nullptr;
    QGroupBox *Frame3 = nullptr;
    ComboBox *ComboTemplate = nullptr;
    QPushButton *Command4 = nullptr;
    QPushButton *CommandTemplate = nullptr;
    QPushButton *Command5 = nullptr;

    // ---- beside the pane ----
    QLabel *LabelBkName = nullptr;
    QPushButton *CommandHide = nullptr;
    FlexGrid *MSFlexGrid1 = nullptr;
    QPushButton *CommandShowAddress = nullptr;
    QPushButton *CommandTo = nullptr;
    SplitterHandle *imgSplitter = nullptr;
    QFrame *picSplitter = nullptr;

    // ---- bottom, wait panel, invisible controls ----
    QFrame *StatusBar1 = nullptr;
    std::array<QLabel *, 4> StatusPanels{};
    QProgressBar *Progress1 = nullptr;
    QFrame *PictureWait = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *CommandCancelWait = nullptr;
    Timer *Timer2 = nullptr;

    // The surface the controls lie on, which the window scrolls when it is
    // smaller than the controls need; its size is the layout's client area.
    QWidget *clientArea() const;

    // Status bar panels are numbered from 1.
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

    // ---- toolbar buttons by key, menu items by name ----
    QAction *toolbar1Button(const QString &key) const;
    QAction *toolbar2Button(const QString &key) const;
    QAction *menuItem(const QString &name) const;

    // ---- program-wide variables, in declaration order ----
    QString template_body;
    QString template_subj;
    bool to_retry = false;
    bool mailto_retry = false;
    int to_retry_which = 0;
    bool did_insert = false;
    bool insert_template = false;
    int lang = 0;
    int num_lang = 0;
    QString quillweb;
    QString open_address_book;
    // The encoding the open book was read in, and is written back in.
    BookEncoding open_book_encoding = BookEncoding::Cp1252;
    bool find_active = false;
    QString import_file;
    int msg_sort_col = 0;
    bool addbook_hidden = false;
    bool doing_merge = false;
    bool doing_init = false;
    QString spam_keys;
    bool user_clicked_cancel = false;
    std::optional<int> last_sort_col;
    QString last_sort_header;
    std::optional<int> sort_dir;
    std::optional<int> first_col;
    std::optional<int> email_col;
    std::optional<int> last_col;
    QString open_book;
    int find_col = 0;
    QString ini_file;
    QString APP_NAME;
    QString main_dir;
    QString proj;

    // The help file set by the start-up.
    QString help_file;

    // ---- public procedures ----
    void Open_CSV();
    void ReplyOrForward(int which);
    QString GetIni(const QString &sec, const QString &Item, const QString &def);
    void SetIni(const QString &sec, const QString &Item, const QString &newval);
    void FileNewProject_Click();
    void SizeControls(double X);
    void Web_InsertField(int which);

    // ---- settings page and spam keywords ----
    void ReadSpamKeywords();
    void WriteSpamKeywords();

    // ---- layout ----
    void Form_Resize();
    void CommandHide_Click();
    void CommandShowAddress_Click();
    void hidepane_Click();
    void expandpane_Click();
    void imgSplitter_MouseDown(int X);
    void imgSplitter_MouseMove(int X);
    void imgSplitter_MouseUp(int X);

    // ---- tab pages ----
    void TabStrip2_Click();
    void TabStrip1_Click();

    // ---- toolbars, menus, address bar, keys ----
    void Toolbar1_ButtonClick(const QString &key);
    void Toolbar2_ButtonClick(const QString &key);
    void AddressCombo_Click();
    void AddressCombo_KeyDown(int keyCode, int shift);
    void Form_KeyDown(int keyCode, int shift);
    int Form_KeyPress(int keyAscii);
    void Form_Activate();
    void Command7_Click();
    void SpamClose_Click();
    void exit_Click();
    void OpenProject_Click();
    void newaddress_Click();
    void deleteadd_Click();
    void addfrommsg_Click();
    void findaddress_Click();
    void inserto_Click();
    void insertcc_Click();
    void insertbcc_Click();
    void checkspam_Click();
    void checkunread_Click();
    void checkgroup_Click();
    void uncheckall_Click();
    void savemsg_Click();
    void editttemplate_Click();
    void mailmerge_Click();
    void emailaddress_Click();
    void helpcontents_Click();
    void AboutVBEdit_Click();
    void Import_Click();

    // ---- help and the poll timer ----
    void ShowHelpTopic(int topic);
    void ShowHelpContents();
    void CommandDefBrowser_Click();
    void Timer2_Timer();

    // ---- shut-down ----
    void Form_Unload();
    // The shut-down's saving steps alone: the template dialog's typed text
    // when its Save accepts it, the open book and the settings (as far as the
    // start-up has read them). A session manager's save request and a lost
    // display run them.
    void SaveSession();
    // A logout signal: the template dialog's typed text is saved when its
    // Save accepts it, the shut-down runs without asking anything and the
    // window goes. Nothing is written before the start-up has read the settings.
    void EndForSignal();
    // The shut-down has begun (or the start-up was cut short by a signal).
    bool unloaded() const { return m_unloaded; }
    // A close request came while a message box was up; the window closes
    // once the box has been answered.
    bool closeRequestPending() const;

    // ---- browser events and compose-form clearing ----
    void WebBrowser1_BeforeNavigate2(const QString &url, const QByteArray &postData);
    void WebBrowser1_NavigateComplete2(const QString &url);
    void WebBrowser1_ProgressChange(int progress, int progressMax);
    void WebBrowser1_StatusTextChange(const QString &text);
    void WebBrowser2_StatusTextChange(const QString &text);
    void WebBrowser3_StatusTextChange(const QString &text);
    void WebBrowser4_StatusTextChange(const QString &text);
    void WebBrowser2_DocumentComplete(const QString &url);
    void ClearComposeForm();

    // ---- area: savedmsgs ----
    // Writes one saved message; is_sent is 0 for the message of the mail tab
    // (saved into the folder chosen in ComboFolders), 1 for a sent copy.
    void SaveMessageHtm(const QString &from, const QString &subject, const QString &date,
                        const QString &to, const QString &cc, const QString &bcc,
                        const QString &body, int is_sent);
    void GetBody_Click();
    void ComboFolders_Click();
    void ComboFolders2_Click();
    void ComboFolders4_Click();
    void CommandAddFolder_Click();
    void Command6_Click();
    void RemoveFolder_Click();
    void ListMsg_ItemClick(QTreeWidgetItem *item);
    void ListMsg_ColumnClick(int column); // column: the header's section, from 0
    void ListMsg_OLEStartDrag();
    void ComboFolders2_OLEDragOver(double y_twips);
    void ComboFolders2_OLEDragDrop();
    void ListMsg_OLECompleteDrag();
    void CommandMove_Click();
    void CommandDelete_Click();
    // Refills the four folder lists from the store; the default folder
    // (ComboFolders3) keeps its choice.
    void FillFolderLists();
    // Drag out of the message list and the folder list as a drop target;
    // run once after the controls exist.
    void SavedMsgs_Init();
    // The hidden file list: the listed folder's path and its file names.
    QString file1_path;
    QStringList file1_names;
    // The message file last sent to the preview from the list ("" after a listing).
    QString preview_file;
    Qt::SortOrder msg_sort_order = Qt::DescendingOrder;
    // ---- end area: savedmsgs ----

    // ---- area: addrbook ----
    // False when the book's changes could not be written and the user kept
    // them; with askToDrop the user is asked whether to go on without them.
    bool SaveAddressList(bool askToDrop = false);
    void AddAddressRow();
    void DeleteSelectedAddresses();
    void CommandTo_Click();
    void UnloadAddressPalette();
    void NewAddressBook();
    void MSFlexGrid1_Click();
    void MSFlexGrid1_DblClick();
    void MSFlexGrid1_EnterCell();
    void MSFlexGrid1_LeaveCell();
    void MSFlexGrid1_MouseDown(int button, int shift, double x, double y); // x, y in twips
    void MSFlexGrid1_SelChange();
    void MSFlexGrid1_GotFocus();
    void TextEdit_Change();
    // Qt key code and modifiers; returns the key left to the editor (0: handled).
    int TextEdit_KeyDown(int keyCode, int shift);
    int TextEdit_KeyPress(int keyAscii);
    // Wires the grid and the cell editor to their handlers; calling it again does nothing.
    void connectAddressBook();
    // The open book was read to its end, so a save point may write it back
    // and commands may add to it.
    bool book_read_complete = false;
    // The cell the editor was loaded from (-1: none); typing changes only that cell.
    int edit_row = -1;
    int edit_col = -1;
    // Empties the editor and its label; typing then changes no cell until one is loaded.
    void unloadCellEditor();
    // The empty entry row given to a book without entries, while nobody typed
    // into it (-1: none); a save point leaves it out of the file.
    int blank_entry_row = -1;
    // The open book as it was read or last written: its separator and
    // "sep=X" line, its rows (what a save point compares the grid with) and
    // the file's stamp (what tells that another program wrote the file since).
    BookKind open_book_kind = BookKind::Comma;
    QString open_book_hint;
    QList<QStringList> open_book_rows;
    BookStamp open_book_stamp;
    // ---- end area: addrbook ----

    // ---- area: compose ----
    void CommandReplyText_Click();
    void CommandReplyNoText_Click();
    void CommandForward_Click();
    void CommandSendAgain_Click();
    void CommandCancelWait_Click();
    // The compose form's To, Cc, Bcc, subject and body as the last completed
    // fill of modes below 10 left them, read back from the page.
    QStringList compose_last_fill;
    // Every road that would replace a message the user is writing in the
    // compose form (a fill, a fresh compose page) asks here first; false
    // when the user keeps it. An empty form, one that still holds exactly
    // the last fill, or no compose form at all asks nothing.
    bool MayReplaceComposeForm(WebBrowser *target, const QString &service);
    // The replace question is up (its answer not taken yet).
    int replace_questions = 0;
    // The last selection of the Compose tab kept the message in the form
    // instead of loading a fresh one.
    bool compose_form_kept = false;
    // ---- end area: compose ----

    // ---- area: mailto ----
    void ProcessPendingMailto();
    void WebBrowser3_NavigateComplete2(const QString &url);
    void WebBrowser3_DocumentComplete(const QString &url);
    bool replaying_mailto = false;
    // Fills (ReplyOrForward) on the stack; a hand-over waits in the settings
    // file while one of them runs.
    int fills_running = 0;
    // The compose browser holds the service's compose form, its last
    // navigation committed.
    bool ComposeFormShown();
    // ---- end area: mailto ----

    // ---- area: sentcopy ----
    void WebBrowser3_BeforeNavigate2(const QString &url, const QByteArray &postData);
    // ---- end area: sentcopy ----

    // ---- area: listtick ----
    void Command1_Click();
    void Command2_Click();
    void CheckMessageGroup();
    void UncheckAllMessages();
    // A mouse button pressed on the window's own surface, outside its controls (x, y in twips).
    void Form_MouseDown(int button, int shift, double x, double y);
    void ListTick_Init();
    // ---- end area: listtick ----

    // ---- area: templates ----
    void Command4_Click();
    void CommandTemplate_Click();
    // ---- end area: templates ----

    // ---- area: addrtools ----
    void AddSenderToAddressBook();
    void ShowFindAddress();
    void ImportAddressList();
    // The header-label tables as one value, for the readers of page text.
    HeaderLabelTables labelTables() const;
    // ---- end area: addrtools ----

    // ---- area: merge ----
    void Command5_Click();
    // ---- end area: merge ----

    // ---- private state, reachable for the program's own files and tests ----
    bool started_for_mailto = false;
    QString mailto_text;
    QStringList label_from, label_to, label_reply, label_subject, label_date;
    QStringList label_from_spaced, label_to_spaced, label_reply_spaced, label_subject_spaced,
        label_date_spaced;
    bool doing_drag = false;
    bool splitter_moving = false;
    int split_before_expand = 0;

    // The command line the program was started with (after the program name).
    QStringList command_line;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ---- area: windowfaults ----
    // The key pressed is the shortcut of an enabled menu item.
    bool isMenuShortcut(const QKeyEvent *key) const;
    void fitAddressPlaceholder(int toolbarPx);
    // The menu-bar title whose access key is this Alt+letter, or nullptr.
    QAction *menuTitleForKey(const QKeyEvent *key) const;
    // The widget is a web page's or lies inside one.
    static bool insideWebPage(const QWidget *w);
    // ---- end area: windowfaults ----

    // ---- area: window sizes ----
    void placePaneToolbar();
    void fitGridHeight();
    void updateClientMinimum();
    void keepInsideScreen();
    // The grid's height as the pane width last set it; shown less where the
    // pane ends above it.
    int grid_height_wanted = 2175;
    bool m_shown = false;
    // ---- end area: window sizes ----

    void buildControls();
    void buildMenus();
    void buildToolbars();
    void connectHandlers();
    void listFoldersAndTemplates();
    void placeSavedMessageBars();
    void placePagesLikeMailBrowser();

    QHash<QString, QAction *> m_toolbar1;
    QHash<QString, QAction *> m_toolbar2;
    QHash<QString, QAction *> m_menu;
    bool m_unloaded = false;
    CloseRequestKeeper *m_closeKeeper = nullptr;
    // How far the start-up got: what the shut-down may write back.
    enum class LoadStage { None, SettingsRead, ListsFilled, Shown };
    LoadStage m_loadStage = LoadStage::None;
    void SaveBook();
    void SaveSettings();
};

// Start pages and calendar pages of the two services.
inline constexpr const char *kYahooStartPage = "http://mail.yahoo.com/";
inline constexpr const char *kHotmailStartPage = "http://www.hotmail.com/";
inline constexpr const char *kYahooCalendarPage = "http://calendar.yahoo.com/";
inline constexpr const char *kHotmailCalendarPage = "http://calendar.msn.com/";

} // namespace qm

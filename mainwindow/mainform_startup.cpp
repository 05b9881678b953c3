#include "mainwindow/mainform.h"

#include "automation/headerlabels.h"
#include "mainwindow/splash.h"
#include "mainwindow/welcome.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/helpviewer.h"
#include "platform/inifile/instancelock.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/timer.h"
#include "platform/twips.h"
#include "platform/webbrowser.h"
#include "platform/windowframe.h"
#include "stores/savedmessage.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTreeWidget>

#include <cmath>
#include <utility>

namespace qm {

namespace {

// The numeric value of a text: its leading number, 0 when it has none.
double leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    while (end < t.size() && (t[end].isDigit() || t[end] == u'.'))
        ++end;
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return ok ? v : 0.0;
}

// Holds the main program's lock while the window lives; a child made after
// the browsers, it goes after them.
class InstanceLockHolder : public QObject
{
public:
    InstanceLockHolder(inifile::InstanceLock lock, QObject *parent)
        : QObject(parent), m_lock(std::move(lock))
    {
        setObjectName(QLatin1String(kName));
    }
    const inifile::InstanceLock &lock() const { return m_lock; }

    static InstanceLockHolder *of(const QObject *owner)
    {
        return static_cast<InstanceLockHolder *>(
            owner->findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
    }

    static constexpr char kName[] = "qm-instance-lock";

private:
    inifile::InstanceLock m_lock;
};

void createFolderIfMissing(const QString &parent, const QString &name)
{
    const QString path = resolveCaseInsensitive(parent, name);
    if (!QFileInfo(path).isDir())
        QDir().mkpath(path);
}

} // namespace

void MainForm::AdoptInstanceLock(inifile::InstanceLock lock)
{
    new InstanceLockHolder(std::move(lock), this);
}

void MainForm::MarkInstanceClosing()
{
    if (const InstanceLockHolder *holder = InstanceLockHolder::of(this))
        holder->lock().markClosing();
}

void MainForm::Form_Load()
{
    doing_init = true;                                                   // 1
    ini_file = QStringLiteral("quillcfg.ini");                           // 2
    // Launchers that find it taken hand their link over and start nothing.
    if (!InstanceLockHolder::of(this))
        AdoptInstanceLock(inifile::InstanceLock::takeForMainProgram(QFile::encodeName(profileFilePath(ini_file)).toStdString()));
    main_dir = GetIni(QStringLiteral("Locations"), QStringLiteral("main dir"), QString()); // 3
    // Without the key, the shipped files are those beside the program.
    if (main_dir.isEmpty())
        main_dir = programFolder();
    WebBrowser1->Navigate(main_dir + QStringLiteral("welcome.htm"));    // 4
    ShowSplashModal(this);                                               // 5
    // A logout signal met while a window of the start-up was up ends it there.
    if (m_unloaded)
        return;
    // 6: Qt's display name is left unset: Qt would append it to the title of
    // every other window.
    APP_NAME = QStringLiteral("Quillmate");
    setWindowTitle(APP_NAME);                                            // 7

    started_for_mailto = false;                                          // 8
    insert_template = false;
    if (command_line.join(u' ').contains(QStringLiteral("mailto")))
        started_for_mailto = true;

    ComboFolders->setListIndex(0);                                       // 9

    find_active = false;                                                 // 10
    msg_sort_col = -1;
    find_col = 0;
    user_clicked_cancel = false;
    doing_merge = false;

    MSFlexGrid1->setRows(2);                                             // 11
    MSFlexGrid1->setCols(10);

    const HeaderLabelTables tables = FillHeaderLabels();                // 12
    label_from = tables.label_from;
    label_to = tables.label_to;
    label_reply = tables.label_reply;
    label_subject = tables.label_subject;
    label_date = tables.label_date;
    label_from_spaced = tables.label_from_spaced;
    label_to_spaced = tables.label_to_spaced;
    label_reply_spaced = tables.label_reply_spaced;
    label_subject_spaced = tables.label_subject_spaced;
    label_date_spaced = tables.label_date_spaced;
    lang = 0;
    num_lang = 8;

    QString book = GetIni(QStringLiteral("Settings"), QStringLiteral("lastaddressbk"), QString()); // 13
    if (book.isEmpty())
        book = main_dir + QStringLiteral("addrbooks/myaddrbk.csv");
    help_file = main_dir + QStringLiteral("quillweb.hlp");               // 14
    last_sort_col = -1;                                                  // 15
    open_book = book;                                                    // 16
    Open_CSV();
    open_book.clear();
    if (m_unloaded)
        return;

    // 17: window placement, in twips; applied before the window shows.
    bool maximised = false;
    QRect placement;
    bool placed = false;
    if (GetIni(QStringLiteral("Settings"), QStringLiteral("setmax"), QStringLiteral("1")) == u"1") {
        maximised = true;
    } else if (leadingNumber(GetIni(QStringLiteral("Settings"), QStringLiteral("left"), QStringLiteral("-1"))) > -1) {
        const double left = leadingNumber(GetIni(QStringLiteral("Settings"), QStringLiteral("left"), QStringLiteral("-1")));
        const double top = leadingNumber(GetIni(QStringLiteral("Settings"), QStringLiteral("top"), QStringLiteral("0")));
        const double width = leadingNumber(GetIni(QStringLiteral("Settings"), QStringLiteral("width"), QStringLiteral("700")));
        const double height = leadingNumber(GetIni(QStringLiteral("Settings"), QStringLiteral("height"), QStringLiteral("500")));
        placement = QRect(twipsToPx(left), twipsToPx(top), twipsToPx(width), twipsToPx(height));
        placed = placement.width() > 0 && placement.height() > 0;
        if (placed) {
            move(placement.topLeft());
            resize(placement.size());
        }
    }

    if (GetIni(QStringLiteral("Settings"), QStringLiteral("hideaddr"), QStringLiteral("0")) == u"1") // 18
        CommandHide_Click();
    CheckGotoInbox->setValue(                                            // 19
        GetIni(QStringLiteral("Settings"), QStringLiteral("gotoinbox"), QStringLiteral("1")) == u"1" ? 1 : 0);
    {                                                                    // 20: halves to even
        const double v = leadingNumber(GetIni(QStringLiteral("Settings"), QStringLiteral("unreadnum"), QStringLiteral("0")));
        const int index = int(std::nearbyint(v));
        if (index >= 0 && index < ComboUnread->ListCount())
            ComboUnread->setListIndex(index);
    }
    const struct
    {
        const char *key;
        const char *def;
        CheckBox *box;
    } checks[] = {{"spamunread", "1", CheckSpamUnread},
                  {"spamnoneng", "1", CheckNonEnglish},
                  {"savesent", "1", CheckSaveSent},
                  {"showemail", "0", CheckEmail}};
    for (const auto &c : checks) {                                       // 21
        if (GetIni(QStringLiteral("Settings"), QString::fromLatin1(c.key), QString::fromLatin1(c.def)) == u"1")
            c.box->setValue(1);
    }
    ReadSpamKeywords();                                                  // 22
    TextYahoo->setText(GetIni(QStringLiteral("Settings"), QStringLiteral("ystart"),  // 23
                              QString::fromLatin1(kYahooStartPage)));
    TextHotmail->setText(GetIni(QStringLiteral("Settings"), QStringLiteral("hstart"),
                                QString::fromLatin1(kHotmailStartPage)));
    if (GetIni(QStringLiteral("Settings"), QStringLiteral("smail"), QStringLiteral("0")) != u"0") // 24
        OptionH->setValue(true);
    else
        OptionY->setValue(true);
    m_loadStage = LoadStage::SettingsRead;

    if (GetIni(QStringLiteral("Settings"), QStringLiteral("welcome"), QStringLiteral("0")) == u"0") { // 25
        if (ShowWelcomeModal(nullptr, OptionY->Value()) == WelcomeChoice::Hotmail)
            OptionH->setValue(true);
        else
            OptionY->setValue(true);
        if (m_unloaded)
            return;
        ShowHelpTopic(6000);
    }

    const QString start = OptionY->Value() ? TextYahoo->Text() : TextHotmail->Text(); // 26
    WebBrowser1->Navigate(start);
    AddressCombo->setText(start);

    const QString saved = main_dir + QStringLiteral("savedmgs");        // 27
    if (!QFileInfo(saved).isDir())
        QDir().mkpath(saved);
    createFolderIfMissing(saved, QStringLiteral("Sent"));
    createFolderIfMissing(saved, QStringLiteral("Saved"));

    listFoldersAndTemplates();                                           // 28 to 31
    m_loadStage = LoadStage::ListsFilled;

    ListMsg->setColumnCount(6);                                          // 32
    ListMsg->setHeaderLabels({QStringLiteral("From"), QStringLiteral("Subject"), QStringLiteral("To"),
                              QStringLiteral("Date"), QStringLiteral(" "), QStringLiteral(" ")});
    const int widths[6] = {1500, 3000, 1000, 250000, 0, 0};
    for (int i = 0; i < 6; ++i) {
        ListMsg->setColumnWidth(i, twipsToPx(widths[i]));
        ListMsg->setColumnHidden(i, widths[i] == 0);
    }
    ListMsg->setSortingEnabled(true);
    ListMsg->sortByColumn(5, Qt::DescendingOrder);
    ListMsg->header()->setSortIndicatorShown(false);
    msg_sort_col = 4;

    TabStrip2->selectTab(1);                                             // 33
    doing_init = false;                                                  // 34
    Form_Resize();                                                       // 35

    // The launcher asks for a maximised window when it starts the program.
    if (qgetenv("QM_START_MAXIMIZED") == "1") {
        maximised = true;
        qunsetenv("QM_START_MAXIMIZED");
    }
    if (maximised)                                                       // 36
        showMaximized();
    else
        show();
    if (placed && !maximised) {
        // The settings hold the outer frame's size; the frame is known once
        // the window manager has framed the window.
        WaitUntilOnScreen(this);
        const QSize extra = frameGeometry().size() - size();
        if (extra.width() > 0 || extra.height() > 0)
            resize(placement.size() - extra);
        move(placement.topLeft());
    }
    if (m_unloaded)
        return;
    m_loadStage = LoadStage::Shown;

    UnloadAddressPalette();                                              // 37
    if (CheckEmail->Value() == 1)                                        // 38
        emailaddress_Click();
    if (!started_for_mailto)                                             // 39
        Timer2->setEnabled(true);
}

void MainForm::listFoldersAndTemplates()
{
    FillFolderLists();

    const QString deffolder =
        GetIni(QStringLiteral("Settings"), QStringLiteral("deffolder"), QStringLiteral("Saved")).toLower();
    for (int i = 0; i < ComboFolders->ListCount(); ++i) {
        if (ComboFolders->List(i).toLower() == deffolder) {
            ComboFolders->setListIndex(i);
            ComboFolders2->setListIndex(i);
            ComboFolders3->setListIndex(i);
            break;
        }
    }

    const QString templates = main_dir + QStringLiteral("templates");
    if (!QFileInfo(templates).isDir())
        QDir().mkpath(templates);
    ComboTemplate->Clear();
    ComboTemplate2->Clear();
    for (const QString &name : QDir(templates).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        ComboTemplate->AddItem(name);
        ComboTemplate2->AddItem(name);
    }
    const QString deftemplate =
        GetIni(QStringLiteral("Settings"), QStringLiteral("deftemplate"), QStringLiteral("example.txt")).toLower();
    for (int i = 0; i < ComboTemplate->ListCount(); ++i) {
        if (ComboTemplate->List(i).toLower() == deftemplate) {
            ComboTemplate->setListIndex(i);
            ComboTemplate2->setListIndex(i);
            break;
        }
    }
}

} // namespace qm

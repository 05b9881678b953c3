// Adding the sender of the displayed message, the find window and the import
// dialog in the real main window under its own X server: message pages of both
// services, keys typed into the find window, files imported through the
// dialog, and each command reached by its menu item, shortcut and button.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "mainwindow/dialogfind.h"
#include "mainwindow/dialogimport.h"
#include "mainwindow/formemail.h"
#include "platform/controls.h"
#include "platform/filedialog.h"
#include "platform/flexgrid.h"
#include "platform/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

// The exact texts the message-box seam records, compared with msgbox_seam::shownTexts: no sender
// found, rows appended, and an import file that cannot be read.
const QString kLocate = QStringLiteral("Unable to locate address. Are you sure a message is displayed?");
const QString kAppended = QStringLiteral("The new data has been appended to the bottom of your address book.");
const QString kUnreadable = QStringLiteral("Unable to read the file being imported. Nothing was imported.");

// A message view in the shape of the service's page: one div per header line.
QByteArray messagePage(const QStringList &headerLines)
{
    // Each line is escaped with toHtmlEscaped before UTF-8 encoding, so quotes and angle brackets
    // in a From line show as page text instead of forming tags; a toolbar line comes first and the
    // message body last.
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                      "<div class=\"toolbar\">Reply | Forward | Delete</div>";
    for (const QString &line : headerLines)
        html += "<div>" + line.toHtmlEscaped().toUtf8() + "</div>";
    return html + "<div id=\"message\">Hello</div></body></html>";
}

// Runs act on the first modal dialog of type T from inside its own event loop.
template <typename T>
class WhenModal
{
public:
    // A modal dialog runs its own event loop inside the call that opens it, so a 10 ms timer polls
    // activeModalWidget from there; on the first widget of type T the timer stops, so act runs
    // once, ran_ records it, and the QPointer becomes null if act has deleted the dialog.
    explicit WhenModal(std::function<void(T *)> act)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, act] {
            if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
                timer_.stop();
                ran_ = true;
                QPointer<T> open(w);
                act(w);
                // A check that failed inside act leaves the dialog open: close it.
                if (open && open->isVisible())
                    open->reject();
            }
        });
        // Polling starts at construction, so the object must exist before the call that opens the
        // dialog; if no such dialog appears, ran() stays false and the timer runs until the object
        // is destroyed.
        timer_.start(10);
    }
    bool ran() const { return ran_; }

private:
    QTimer timer_;
    bool ran_ = false;
};

} // namespace

class TestAddrToolsWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void senderFromPage_data();
    void senderFromPage();
    void senderRefreshesPalette();
    void senderWithoutAnEmailColumn();

    void findTyped_data();
    void findTyped();
    void findKeepsColumnAndScrolls();

    void importLinesUp_data();
    void importLinesUp();
    void importAddressesUnderTheBooksEmailColumn_data();
    void importAddressesUnderTheBooksEmailColumn();
    void importMoveColumn();
    void importCancelAndFailure();
    void importTwentyThousandRows();
    void importedTextInTheBooksEncoding_data();
    void importedTextInTheBooksEncoding();

    void commandsByMenuShortcutAndButton();
    void narrowImportLinedUpByHand();
    void findWindowClosesWithMainWindow();

private:
    QString openBook(const QByteArray &content);
    QString writeImport(const QByteArray &content, const QString &suffix = QStringLiteral(".csv"));
    QStringList row(int r) const;
    // Chooses path in the file dialog, lets act work the import dialog, and
    // reports whether the dialog opened.
    bool runImport(const QString &path, const std::function<void(DialogImport *)> &act);
    QAction *menuAction(const QString &name) const { return m->menuItem(name); }
    bool clickMenu(const QString &menuName, const QString &item);

    // f owns the main window; m and g point into it without owning it; files numbers each book and
    // import written, so every test writes a new file and a message naming a book can be rebuilt
    // from it.
    std::unique_ptr<MainFormFixture> f;
    MainForm *m = nullptr;
    FlexGrid *g = nullptr;
    int files = 0;
};

// Routes four saved pages per service, one per language, plus generated pages for edge cases, then
// starts the main window once for all tests; each test afterwards opens its own book.
void TestAddrToolsWeb::initTestCase()
{
    FixtureServer &server = FixtureServer::instance();
    for (const char *lang : {"en", "de", "fr", "sv"}) {
        server.route(QStringLiteral("mail.yahoo.test/ym/sender/") + QLatin1String(lang),
                     FixtureResponse::file(QStringLiteral("savemsg/yahoo_%1.html").arg(QLatin1String(lang))));
        server.route(QStringLiteral("www.hotmail.test/cgi-bin/sender/") + QLatin1String(lang),
                     FixtureResponse::file(QStringLiteral("savemsg/hotmail_%1.html").arg(QLatin1String(lang))));
    }
    const auto page = [&](const QString &key, const QStringList &lines) {
        server.route(key, FixtureResponse::html(messagePage(lines)));
    };
    page(QStringLiteral("mail.yahoo.test/ym/sender/bare"),
         {QStringLiteral("From: \"ann@example.com\" | Add to Address Book"), QStringLiteral("To: bob@example.com"),
          QStringLiteral("Subject: Hi")});
    page(QStringLiteral("mail.yahoo.test/ym/sender/one"),
         {QStringLiteral("From: Cher <cher@example.com> |"), QStringLiteral("Subject: Hi")});
    page(QStringLiteral("mail.yahoo.test/ym/sender/three"),
         {QStringLiteral("Von: Anna Maria Schmidt <anna@example.de> |"), QStringLiteral("Betreff: Hallo")});
    page(QStringLiteral("mail.yahoo.test/ym/sender/four"),
         {QString::fromUtf8("De: Anne Marie de Montfort <anne@example.fr> |"), QStringLiteral("Objet: Salut")});
    page(QStringLiteral("mail.yahoo.test/ym/sender/none"), {QStringLiteral("Subject: no sender line here")});
    // The hotmail bare page has a Reply-To line right after From; the noto page has Swedish From,
    // subject and date lines but no To label.
    page(QStringLiteral("www.hotmail.test/cgi-bin/sender/bare"),
         {QStringLiteral("From : ann@example.com"), QStringLiteral("Reply-To : other@example.com"),
          QStringLiteral("To : bob@example.com"), QStringLiteral("Subject : Hi"), QStringLiteral("Date : today")});
    page(QStringLiteral("www.hotmail.test/cgi-bin/sender/noto"),
         {QString::fromUtf8("Fr\u00e5n : Sven Berg <sven@example.se>"), QString::fromUtf8("\u00c4mne\u00a0: Lunch"),
          QStringLiteral("Datum : 12 Dec 2002")});

    f = std::make_unique<MainFormFixture>();
    f->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    m = f->start();
    QVERIFY(m);
    // The start page and the inbox it leads to have come: no load of the start-up
    // takes the place of a page a test goes to.
    QVERIFY(waitForMailTab(m, {kYahooInbox}));
    g = m->MSFlexGrid1;
    // With an X server the window is activated through it, since the real-input tests send it keys
    // and clicks; otherwise it only needs to be shown.
    if (xAvailable())
        QVERIFY(xActivate(m));
    else
        QVERIFY(QTest::qWaitForWindowExposed(m));
}

// Every test starts with empty seams, message boxes answered OK, the address and find windows
// unloaded and no find active, so nothing a previous test left open or recorded affects it.
void TestAddrToolsWeb::init()
{
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    filedialog_seam::clear();
    FormEmail::unload();
    DialogFind::unload();
    m->find_active = false;
}

// The seams are cleared before the fixture, and with it the main window, is destroyed.
void TestAddrToolsWeb::cleanupTestCase()
{
    msgbox_seam::clear();
    filedialog_seam::clear();
    f.reset();
}

// Writes content as book<n>.csv under the program's addrbooks folder and opens it in the main
// window; the path is returned so a test can read the saved file.
QString TestAddrToolsWeb::openBook(const QByteArray &content)
{
    const QString path = f->progDir() + QStringLiteral("addrbooks/book%1.csv").arg(++files);
    writeFileOrFail(path, content);
    openAddressBook(m, path);
    return path;
}

QString TestAddrToolsWeb::writeImport(const QByteArray &content, const QString &suffix)
{
    // The suffix lets a .txt file be given; the counter shared with openBook keeps names from
    // repeating.
    const QString path = f->progDir() + QStringLiteral("import%1%2").arg(++files).arg(suffix);
    writeFileOrFail(path, content);
    return path;
}

// Reads every column of grid row r, the spare one included, so expected rows list it too.
QStringList TestAddrToolsWeb::row(int r) const
{
    QStringList out;
    for (int c = 0; c < g->Cols(); ++c)
        out << g->TextMatrix(r, c);
    return out;
}

// The seam supplies path as the file dialog's answer; the driver is built before Import_Click
// because the import dialog runs modally inside that call; ran() is false when no dialog opened,
// as for an empty path or a file that cannot be read.
bool TestAddrToolsWeb::runImport(const QString &path, const std::function<void(DialogImport *)> &act)
{
    filedialog_seam::setNextFileName(path);
    WhenModal<DialogImport> driver(act);
    m->Import_Click();
    return driver.ran();
}

// Clicks the menu's title in the menu bar, waits until the menu shows, then clicks the item found
// by m->menuItem; returns false at the first step that fails, including a menu name not found.
bool TestAddrToolsWeb::clickMenu(const QString &menuName, const QString &item)
{
    auto *menu = m->menuBar()->findChild<QMenu *>(menuName);
    if (!menu || !xClick(m->menuBar(), m->menuBar()->actionGeometry(menu->menuAction()).center()))
        return false;
    if (!waitUntil([&] { return menu->isVisible(); }))
        return false;
    return xClick(menu, menu->actionGeometry(menuAction(item)).center());
}

// ---- the sender of the displayed message ----

void TestAddrToolsWeb::senderFromPage_data()
{
    // Each row gives the page address, the expected first name, last name and address (empty when
    // the sender cannot be found) and the language index left in m->lang: 0 English, 1 German, 2
    // French and 7 Swedish in these rows.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("entry"); // empty: the failure message, nothing added
    QTest::addColumn<int>("lang");

    const QString y = QStringLiteral("http://mail.yahoo.test/ym/sender/");
    const QString h = QStringLiteral("http://www.hotmail.test/cgi-bin/sender/");
    QTest::newRow("yahoo english, quoted two-word name") << y + "en" << QStringList{"Ann", "Lee", "ann@example.com"} << 0;
    QTest::newRow("yahoo german \"Von:\"") << y + "de" << QStringList{"Anna", "Schmidt", "anna@example.de"} << 1;
    QTest::newRow("yahoo french") << y + "fr" << QStringList{"Anne", "Martin", "anne@example.fr"} << 2;
    QTest::newRow("yahoo swedish") << y + "sv" << QStringList{"Sven", "Berg", "sven@example.se"} << 7;
    QTest::newRow("hotmail english, Reply-To line follows") << h + "en" << QStringList{"Ann", "Lee", "ann@example.com"} << 0;
    QTest::newRow("hotmail german") << h + "de" << QStringList{"Anna", "Schmidt", "anna@example.de"} << 1;
    QTest::newRow("hotmail french") << h + "fr" << QStringList{"Anne", "Martin", "anne@example.fr"} << 2;
    QTest::newRow("hotmail swedish") << h + "sv" << QStringList{"Sven", "Berg", "sven@example.se"} << 7;
    QTest::newRow("yahoo bare address") << y + "bare" << QStringList{"", "", "ann@example.com"} << 0;
    QTest::newRow("hotmail bare address before Reply-To") << h + "bare" << QStringList{"", "", "ann@example.com"} << 0;
    QTest::newRow("one word") << y + "one" << QStringList{"Cher", "", "cher@example.com"} << 0;
    QTest::newRow("three words, german") << y + "three" << QStringList{"Anna", "Schmidt", "anna@example.de"} << 1;
    QTest::newRow("four words, french") << y + "four" << QStringList{"Anne", "de Montfort", "anne@example.fr"} << 2;
    QTest::newRow("yahoo without a From line") << y + "none" << QStringList{} << 0;
    QTest::newRow("hotmail swedish without a To label") << h + "noto" << QStringList{} << 7;
}

void TestAddrToolsWeb::senderFromPage()
{
    QFETCH(QString, address);
    QFETCH(QStringList, entry);
    QFETCH(int, lang);

    // The book has four named columns and the spare, so an added entry ends with two empty cells.
    openBook("First,Last,Email,Phone,\r\nZoe,Ray,zoe@example.org,1,\r\n");
    // Tab 4 is selected first so a switch to tab 1 shows the command changed it.
    m->TabStrip2->selectTab(4);
    QVERIFY(navigateAndWait(m->WebBrowser1, address));
    // Set to "old" so the test sees panel 2 emptied on failure or replaced by "Addr Added" on
    // success.
    m->setPanelText(2, QStringLiteral("old"));
    const int rows = g->Rows();

    m->AddSenderToAddressBook();
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
    QCOMPARE(m->lang, lang);
    if (entry.isEmpty()) {
        QCOMPARE(msgbox_seam::shownTexts(), QStringList{kLocate});
        QCOMPARE(g->Rows(), rows);
        QCOMPARE(m->panelText(2), QString());
        return;
    }
    QVERIFY2(msgbox_seam::shownTexts().isEmpty(), qPrintable(msgbox_seam::shownTexts().join(u'|')));
    // On success one row is appended at the bottom and becomes current, with the cursor in column
    // 2 and the edit box showing the address.
    QCOMPARE(g->Rows(), rows + 1);
    QCOMPARE(row(rows), entry + QStringList({"", ""}));
    QCOMPARE(g->Row(), rows);
    QCOMPARE(g->Col(), 2);
    QCOMPARE(m->TextEdit->Text(), entry.at(2));
    QCOMPARE(m->panelText(2), QStringLiteral("Addr Added"));
}

// With the address window open, adding a sender leaves it open and refreshes its list: two
// entries, the new address at index 0.
void TestAddrToolsWeb::senderRefreshesPalette()
{
    openBook("First,Last,Email,\r\nZoe,Ray,zoe@example.org,\r\n");
    QVERIFY(navigateAndWait(m->WebBrowser1, QStringLiteral("http://mail.yahoo.test/ym/sender/de")));
    m->emailaddress_Click();
    QVERIFY(FormEmail::isOpen());
    m->AddSenderToAddressBook();
    QVERIFY(FormEmail::isOpen());
    QCOMPARE(FormEmail::instance()->Combo1->ListCount(), 2);
    QCOMPARE(FormEmail::instance()->Combo1->List(0), QStringLiteral("anna@example.de"));
}

// A book without a column for addresses takes no sender: its name column
// never gets an address, and the user is told.
void TestAddrToolsWeb::senderWithoutAnEmailColumn()
{
    openBook("Name,Phone\r\nZoe Ray,555 0101\r\n");
    // Cleared after the book is opened, so only what AddSenderToAddressBook shows is compared.
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    QVERIFY(navigateAndWait(m->WebBrowser1, QStringLiteral("http://mail.yahoo.test/ym/sender/en")));
    // A copy of every cell proves the grid is left unchanged.
    const QList<QStringList> before = g->cells();
    m->AddSenderToAddressBook();
    QCOMPARE(msgbox_seam::shownTexts(),
             QStringList{QStringLiteral("The address book book%1.csv has no column for e-mail addresses. The sender was "
                                        "not added.").arg(files)});
    QCOMPARE(g->cells(), before);
    QCOMPARE(m->panelText(2), QString());
}

// ---- finding ----

void TestAddrToolsWeb::findTyped_data()
{
    // Search is a case-blind prefix match in row order from the cursor's row 1: "sm" reaches
    // SMALLEY on row 3 before smith and Sm, and "sMi" reaches smith on row 4.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row"); // the current row afterwards

    // Rows: 1 Lee, 2 Brown, 3 SMALLEY, 4 smith, 5 Sm; the cursor starts on row 1.
    QTest::newRow("sm finds the first in row order") << 1 << "sm" << 3;
    QTest::newRow("SM in capitals") << 1 << "SM" << 3;
    QTest::newRow("any mix of case") << 1 << "sMi" << 4;
    // Each key searches again: "smalley" lands on row 3, the extra letters match nothing and the
    // row stays.
    QTest::newRow("longer than every cell finds nothing more") << 1 << "smalleyxx" << 3;
    QTest::newRow("no cell starts so") << 1 << "q" << 1;
    QTest::newRow("another column") << 0 << "ja" << 4;
}

// The keys are typed through the X server into the search box, so each keystroke moves the grid as
// a user's would.
void TestAddrToolsWeb::findTyped()
{
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, row);

    openBook("First,Last,Email,\r\nAl,Lee,a@x.org,\r\nBo,Brown,b@x.org,\r\nCy,SMALLEY,c@x.org,\r\n"
             "Jan,smith,j@x.org,\r\nEd,Sm,e@x.org,\r\n");
    g->setRow(1);
    g->setCol(0);
    m->find_col = column;
    m->ShowFindAddress();
    DialogFind *find = DialogFind::instance();
    QVERIFY(find);
    QCOMPARE(find->Combo1->ListIndex(), column);
    QVERIFY(xActivate(find));
    QVERIFY(xClick(find->Text1));
    QVERIFY(xType(typed));
    QCOMPARE(find->Text1->Text(), typed);
    QVERIFY(m->find_active);
    QCOMPARE(g->Row(), row);
    // The column is checked only when a match moved the cursor.
    if (row != 1)
        QCOMPARE(g->Col(), column);
    // The search text keeps the focus while the grid moves.
    QVERIFY(find->Text1->hasFocus());

    // Emptying the search text leaves the current cell where it is.
    const int col = g->Col();
    // Ctrl+A then Delete empties the box with real keys.
    QVERIFY(xKey(Qt::Key_A, Qt::ControlModifier));
    QVERIFY(xKey(Qt::Key_Delete));
    QCOMPARE(find->Text1->Text(), QString());
    QCOMPARE(g->Row(), row);
    QCOMPARE(g->Col(), col);
}

// Forty rows and seven named columns make a grid larger than the view, so scrolling can be
// checked.
void TestAddrToolsWeb::findKeepsColumnAndScrolls()
{
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    QByteArray book = "First,Last,Email,Phone,City,Zip,Notes,\r\n";
    for (int i = 0; i < 40; ++i)
        book += QStringLiteral("F%1,L%1,e%1@x.org,%1,City%1,Z%1,n%1,\r\n").arg(i).toLatin1();
    openBook(book);

    // The column chosen by the user is kept for the next opening.
    m->ShowFindAddress();
    DialogFind *find = DialogFind::instance();
    // One entry per grid column, the spare one last with an empty name.
    QCOMPARE(find->Combo1->ListCount(), g->Cols());
    QCOMPARE(find->Combo1->List(g->Cols() - 1), QString());
    find->Combo1->setListIndex(4);
    // Choosing an entry writes m->find_col at once, which is what the next opening reads.
    QCOMPARE(m->find_col, 4);
    QVERIFY(find->Text1->hasFocus() || !find->isActiveWindow());
    m->ShowFindAddress();
    QCOMPARE(DialogFind::instance(), find); // one window at a time
    find->close();
    QVERIFY(!DialogFind::isOpen());
    QVERIFY(!m->find_active);
    m->ShowFindAddress();
    find = DialogFind::instance();
    QCOMPARE(find->Combo1->ListIndex(), 4);
    QCOMPARE(find->Combo1->List(4), QStringLiteral("City"));

    // Searching column 4 makes it the leftmost column in view.
    g->setLeftCol(0);
    QVERIFY(xActivate(find));
    QVERIFY(xClick(find->Text1));
    QVERIFY(xType(QStringLiteral("city3")));
    // City3 is on row 4, the first row whose City cell starts with "city3" (City30 and later come
    // after); that row and column 4 both scroll to the top-left.
    QCOMPARE(g->Row(), 4);
    QCOMPARE(g->Col(), 4);
    QCOMPARE(g->LeftCol(), 4);
    QCOMPARE(g->TopRow(), 4);

    // Columns 0 to 2 do not scroll sideways.
    find->close();
    // In the e-mail column "e2" reaches row 3 while LeftCol stays 1.
    m->find_col = 2;
    m->ShowFindAddress();
    find = DialogFind::instance();
    g->setLeftCol(1);
    QVERIFY(xActivate(find));
    QVERIFY(xClick(find->Text1));
    QVERIFY(xType(QStringLiteral("e2")));
    QCOMPARE(g->Row(), 3);
    QCOMPARE(g->LeftCol(), 1);
    find->close();

    // A column beyond a smaller book falls back to column 0.
    m->find_col = 4;
    openBook("First,Last,Email,\r\nAl,Lee,a@x.org,\r\n");
    m->ShowFindAddress();
    QCOMPARE(DialogFind::instance()->Combo1->ListIndex(), 0);
    QCOMPARE(m->find_col, 0);
}

// ---- importing ----

void TestAddrToolsWeb::importLinesUp_data()
{
    // Each row gives the file, its suffix and the rows appended under a book of First, Last,
    // Email, Phone and spare.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QList<QStringList>>("appended"); // the book's columns: First, Last, Email, Phone, spare

    QTest::newRow("Email,Name,First,Last lined up")
        << QByteArray("Email,Name,First,Last,\r\nann@x.org,Ann Lee,Ann,Lee,\r\nbo@x.org,Bo,Bo,,\r\n") << ".csv"
        << QList<QStringList>{{"Ann", "Lee", "ann@x.org", "Ann Lee", ""}, {"Bo", "", "bo@x.org", "Bo", ""}};
    QTest::newRow("tab-delimited keeps commas inside cells")
        << QByteArray("First\tLast\tEmail\t\r\nAnn, Jr\tLee\tann@x.org\t\r\n") << ".txt"
        << QList<QStringList>{{"Ann, Jr", "Lee", "ann@x.org", "", ""}};
    QTest::newRow("doubled quotes and quoted commas")
        << QByteArray("\"First\",\"Last\",\"Email\",\"\"\r\n\"Ann \"\"Jo\"\"\",\"Lee, Jr\",\"ann@x.org\",\"\"\r\n")
        << ".csv" << QList<QStringList>{{"Ann \"Jo\"", "Lee, Jr", "ann@x.org", "", ""}};
    // The book's five columns take the file's first five cells, so Fax's 2 lands in the spare
    // column and Pager and Web are dropped.
    QTest::newRow("extra columns are not copied")
        << QByteArray("First,Last,Email,Phone,Fax,Pager,Web,\r\nAnn,Lee,ann@x.org,1,2,3,4,\r\n") << ".csv"
        << QList<QStringList>{{"Ann", "Lee", "ann@x.org", "1", "2"}};
    QTest::newRow("header only appends nothing") << QByteArray("First,Last,Email,\r\n") << ".csv"
                                                 << QList<QStringList>{};
}

void TestAddrToolsWeb::importLinesUp()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, suffix);
    QFETCH(QList<QStringList>, appended);

    const QString bookPath = openBook("First,Last,Email,Phone,\r\nZoe,Ray,zoe@x.org,9,\r\n");
    g->setRow(1);
    g->setCol(0);
    // An unsaved edit of row 1; the saved book must contain it after the import.
    g->setText(QStringLiteral("Zoey")); // an edit the import saves first
    const QString path = writeImport(file, suffix);
    QStringList targets;
    // Inside the dialog the target headings and Combo1's five positions are read before OK is
    // clicked.
    QVERIFY(runImport(path, [&](DialogImport *d) {
        for (int c = 0; c < d->MSFlexGrid2->Cols(); ++c)
            targets << d->MSFlexGrid2->TextMatrix(0, c);
        QVERIFY(!d->MSFlexGrid1->isHidden());
        QCOMPARE(d->Combo1->ListCount(), 5);
        QCOMPARE(d->Combo1->List(3), QStringLiteral(" 4"));
        d->OKButton->click();
    }));
    QCOMPARE(targets, (QStringList{" 1-First", " 2-Last", " 3-Email", " 4-Phone", " 5-"}));
    QCOMPARE(m->import_file, path);
    QVERIFY(QFile(bookPath).open(QIODevice::ReadOnly));
    QFile saved(bookPath);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("\"Zoey\""));

    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kAppended});
    // The header, Zoey's row and the appended ones, in order.
    QCOMPARE(g->Rows(), 2 + appended.size());
    QCOMPARE(row(1), (QStringList{"Zoey", "Ray", "zoe@x.org", "9", ""}));
    for (int i = 0; i < appended.size(); ++i)
        QCOMPARE(row(2 + i), appended.at(i));
}

// Each row gives a book, a file and the one entry appended, as wide as the book with its spare
// column.
void TestAddrToolsWeb::importAddressesUnderTheBooksEmailColumn_data()
{
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("appended"); // the new entry, the book's columns with its spare one

    QTest::newRow("Name,Email book")
        << QByteArray("Name,Email\r\nZoe Ray,zoe@x.org\r\n") << QByteArray("E-mail,Name\r\nann@x.org,Ann Lee\r\n")
        << QStringList{"Ann Lee", "ann@x.org", ""};
    // Here the book's e-mail column is 0, so the address goes to column 0 and the name to 1.
    QTest::newRow("e-mail column first in the book")
        << QByteArray("Email,Name,Phone\r\nzoe@x.org,Zoe Ray,555\r\n") << QByteArray("Name,Email\r\nAnn Lee,ann@x.org\r\n")
        << QStringList{"ann@x.org", "Ann Lee", "", ""};
    // The book's e-mail column is known by its addresses, not its name.
    QTest::newRow("e-mail column found by its cells")
        << QByteArray("Kontakt,Adresse\r\nZoe,zoe@x.org\r\n") << QByteArray("E-Mail;Kontakt\r\nann@x.org;Ann\r\n")
        << QStringList{"Ann", "ann@x.org", ""};
    QTest::newRow("the program's own book: as before")
        << QByteArray("\"First Name\",\"Last Name\",\"Email\",\"\"\r\n\"Zoe\",\"Ray\",\"zoe@x.org\",\"\"\r\n")
        << QByteArray("Email,First,Last\r\nann@x.org,Ann,Lee\r\n") << QStringList{"Ann", "Lee", "ann@x.org", ""};
}

// The import's own line-up puts the addresses under the book's e-mail
// column, wherever the book has it.
void TestAddrToolsWeb::importAddressesUnderTheBooksEmailColumn()
{
    QFETCH(QByteArray, book);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, appended);

    openBook(book);
    QVERIFY(runImport(writeImport(file), [&](DialogImport *d) { d->OKButton->click(); }));
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kAppended});
    QCOMPARE(g->Rows(), 3);
    QCOMPARE(row(2), appended);
}

// The book has five named columns plus the spare, six in all.
void TestAddrToolsWeb::importMoveColumn()
{
    openBook("First,Last,Email,Fourth,Fifth,\r\nZoe,Ray,zoe@x.org,,,\r\n");
    const QString path = writeImport("Name,Address,\r\nAnn Lee,ann@x.org,\r\nBo,bo@x.org,\r\n");
    QVERIFY(runImport(path, [&](DialogImport *d) {
        FlexGrid *preview = d->MSFlexGrid1;
        // Padded with empty columns to the book's six, before its spare column.
        QCOMPARE(preview->Cols(), 6);
        QCOMPARE(preview->TextMatrix(0, 1), QStringLiteral("Address"));
        QCOMPARE(preview->ColWidth(5), 0);
        // Any of the book's positions takes the clicked column; the others shift.
        preview->setCol(1);
        // Column 1 moved to position 3 (entry " 4") puts Address at 3, then moving it from 3 to
        // position 2 puts it at 2; no message is shown.
        d->Combo1->setListIndex(3);
        d->Command1->click();
        QCOMPARE(msgbox_seam::shownTexts(), QStringList{});
        QCOMPARE(preview->TextMatrix(0, 3), QStringLiteral("Address"));
        QCOMPARE(preview->TextMatrix(1, 3), QStringLiteral("ann@x.org"));
        preview->setCol(3);
        d->Combo1->setListIndex(2);
        d->Command1->click();
        QCOMPARE(preview->TextMatrix(0, 2), QStringLiteral("Address"));
        QCOMPARE(preview->TextMatrix(1, 2), QStringLiteral("ann@x.org"));
        d->OKButton->click();
    }));
    QCOMPARE(row(2), (QStringList{"Ann Lee", "", "ann@x.org", "", "", ""}));
    QCOMPARE(row(3), (QStringList{"Bo", "", "bo@x.org", "", "", ""}));

    // Entry " 4" (position 3) takes the column of addresses to the book's fourth column.
    const int before = g->Rows();
    // Traced: the file lines up as Phone, Fax, Email, Web; moving column 2 to position 3 shifts
    // Web to 2, so the row reads 1, 2, w, the address, then two empty cells.
    const QString wide = writeImport("Email,Phone,Fax,Web,\r\nann@x.org,1,2,w,\r\n");
    QVERIFY(runImport(wide, [&](DialogImport *d) {
        // Lined up under the book's e-mail column first.
        QCOMPARE(d->MSFlexGrid1->TextMatrix(0, 2), QStringLiteral("Email"));
        d->MSFlexGrid1->setCol(2);
        d->Combo1->setListIndex(3);
        d->Command1->click();
        d->OKButton->click();
    }));
    QCOMPARE(g->Rows(), before + 1);
    QCOMPARE(row(before), (QStringList{"1", "2", "w", "ann@x.org", "", ""}));
}

// Four imports that add no rows: the dialog cancelled, the file choice cancelled, a missing file
// and an empty file; the last two open no dialog and show the unreadable message.
void TestAddrToolsWeb::importCancelAndFailure()
{
    openBook("First,Last,Email,\r\nZoe,Ray,zoe@x.org,\r\n");
    const QString path = writeImport("First,Last,Email,\r\nAnn,Lee,ann@x.org,\r\n");

    QVERIFY(runImport(path, [](DialogImport *d) { d->CancelButton->click(); }));
    QCOMPARE(g->Rows(), 2);
    QVERIFY(msgbox_seam::shownTexts().isEmpty());

    // A cancelled file choice opens nothing.
    QVERIFY(!runImport(QString(), [](DialogImport *d) { d->OKButton->click(); }));
    QCOMPARE(m->import_file, QString());

    // A file that cannot be read is never reported as imported.
    const QString unreadable = f->progDir() + QStringLiteral("missing.csv");
    QVERIFY(!runImport(unreadable, [](DialogImport *d) { d->OKButton->click(); }));
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kUnreadable});
    QCOMPARE(g->Rows(), 2);
    const QString empty = writeImport(QByteArray());
    // Cleared again so only the empty file's message is compared.
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    QVERIFY(!runImport(empty, [](DialogImport *d) { d->OKButton->click(); }));
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kUnreadable});
    QCOMPARE(g->Rows(), 2);
}

// Twenty thousand quoted rows headed Email, Phone, Last Name, First Name are lined up under the
// book's First, Last, Email, Phone; the time is logged but not bounded.
void TestAddrToolsWeb::importTwentyThousandRows()
{
    openBook("First,Last,Email,Phone,\r\nZoe,Ray,zoe@x.org,9,\r\n");
    QByteArray file = "\"Email\",\"Phone\",\"Last Name\",\"First Name\",\"\"\r\n";
    for (int i = 0; i < 20000; ++i)
        file += QStringLiteral("\"p%1@x.org\",\"%1\",\"L%1\",\"F%1\",\"\"\r\n").arg(i).toLatin1();
    const QString path = writeImport(file);
    QElapsedTimer t;
    t.start();
    QVERIFY(runImport(path, [](DialogImport *d) {
        // entries() counts the data rows, not the heading.
        QCOMPARE(d->entries(), 20000);
        d->OKButton->click();
    }));
    qInfo("20,000 rows imported in %lld ms", t.elapsed());
    // The heading, Zoe and the 20000 imported rows.
    QCOMPARE(g->Rows(), 20002);
    QCOMPARE(row(2), (QStringList{"F0", "L0", "p0@x.org", "0", ""}));
    QCOMPARE(row(20001), (QStringList{"F19999", "L19999", "p19999@x.org", "19999", ""}));
}

// Each row gives the book's bytes, the import file's bytes, the book's encoding after the import
// and the exact bytes saved, with every cell quoted and the spare column written empty.
void TestAddrToolsWeb::importedTextInTheBooksEncoding_data()
{
    QTest::addColumn<QByteArray>("book");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<BookEncoding>("encoding"); // the book's after the import
    QTest::addColumn<QByteArray>("saved");
    const QByteArray cp1252Book = "First,Last,Email,\r\nZo\xEB,Ray,zoe@x.org,\r\n";
    const QByteArray fits = "\xEF\xBB\xBF" "First,Last,Email\r\n\xC3\x85sa,\xC3\x85kerstr\xC3\xB6m,asa@x.se\r\n";
    const QByteArray beyond = "First,Last,Email\r\nAy\xC5\x9F" "e,\xC3\x96zt\xC3\xBCrk,ayse@x.tr\r\n";
    // The file is UTF-8 with a byte-order mark but its letters all exist in Windows-1252, so they
    // are saved as single code-page bytes.
    QTest::newRow("UTF-8 letters the book's code page holds: the book stays Windows-1252")
        << cp1252Book << fits << BookEncoding::Cp1252
        << QByteArray("\"First\",\"Last\",\"Email\",\"\"\r\n\"Zo\xEB\",\"Ray\",\"zoe@x.org\",\"\"\r\n"
                      "\"\xC5sa\",\"\xC5kerstr\xF6m\",\"asa@x.se\",\"\"\r\n");
    // A letter Windows-1252 lacks turns the whole book into UTF-8 with a mark, so the existing row
    // is rewritten in UTF-8 as well.
    QTest::newRow("letters beyond the code page: the book becomes UTF-8 with its mark")
        << cp1252Book << beyond << BookEncoding::Utf8Bom
        << QByteArray("\xEF\xBB\xBF\"First\",\"Last\",\"Email\",\"\"\r\n\"Zo\xC3\xAB\",\"Ray\",\"zoe@x.org\",\"\"\r\n"
                      "\"Ay\xC5\x9F" "e\",\"\xC3\x96zt\xC3\xBCrk\",\"ayse@x.tr\",\"\"\r\n");
    // The book's UTF-8 text keeps it UTF-8 without a mark; the file's single code-page byte is
    // read as Windows-1252 and written in UTF-8.
    QTest::newRow("Windows-1252 file into a UTF-8 book: written as UTF-8")
        << QByteArray("First,Last,Email,\r\n\xC3\x85sa,,a@x.se,\r\n") << QByteArray("First,Last,Email,\r\nJ\xFCrgen,,j@x.de,\r\n")
        << BookEncoding::Utf8
        << QByteArray("\"First\",\"Last\",\"Email\",\"\"\r\n\"\xC3\x85sa\",\"\",\"a@x.se\",\"\"\r\n"
                      "\"J\xC3\xBCrgen\",\"\",\"j@x.de\",\"\"\r\n");
}

// The import reads its file by the book reader's encoding rule and its text
// is saved in the open book's encoding, which moves to UTF-8 only for
// letters the code page lacks.
void TestAddrToolsWeb::importedTextInTheBooksEncoding()
{
    QFETCH(QByteArray, book);
    QFETCH(QByteArray, file);
    QFETCH(BookEncoding, encoding);
    QFETCH(QByteArray, saved);

    const QString bookPath = openBook(book);
    const QString path = writeImport(file);
    QVERIFY(runImport(path, [](DialogImport *d) { d->OKButton->click(); }));
    QCOMPARE(g->Rows(), 3);
    // Saved explicitly so the bytes on disk can be compared.
    m->SaveAddressList();
    QCOMPARE(m->open_book_encoding, encoding);
    QCOMPARE(readFile(bookPath), saved);
}

// ---- real input ----

void TestAddrToolsWeb::commandsByMenuShortcutAndButton()
{
    // These steps send real clicks and keys, so they need the X session.
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    openBook("First,Last,Email,\r\nZoe,Ray,zoe@x.org,\r\n");
    QVERIFY(navigateAndWait(m->WebBrowser1, QStringLiteral("http://mail.yahoo.test/ym/sender/en")));
    QVERIFY(xActivate(m));

    // Add Address from Message: menu item, Ctrl+M, toolbar button.
    QVERIFY(clickMenu(QStringLiteral("View"), QStringLiteral("addfrommsg")));
    // Each of the three ways appends the sender once, taking the grid from 2 rows to 3, 4 and 5;
    // QTRY waits for the X events to arrive.
    QTRY_COMPARE(g->Rows(), 3);
    QVERIFY(xActivate(m));
    QVERIFY(xKey(Qt::Key_M, Qt::ControlModifier));
    QTRY_COMPARE(g->Rows(), 4);
    QVERIFY(xClick(m->Toolbar2->widgetForAction(m->toolbar2Button(QStringLiteral("addmsg")))));
    QTRY_COMPARE(g->Rows(), 5);
    QCOMPARE(row(4), (QStringList{"Ann", "Lee", "ann@example.com", ""}));

    // Find Address...: menu item, Ctrl+G, toolbar button; each opens the one
    // window, which takes the keys.
    const auto opensFind = [&](const char *how, const std::function<bool()> &reach) {
        // Unloads the window first so each way must open it anew, then waits until it is the
        // active window, the one that receives keys.
        DialogFind::unload();
        QVERIFY(xActivate(m));
        QVERIFY2(reach(), how);
        QTRY_VERIFY2(DialogFind::isOpen(), how);
        QVERIFY(DialogFind::instance()->isVisible());
        QTRY_VERIFY2(DialogFind::isOpen() && DialogFind::instance()->isActiveWindow(), how);
    };
    opensFind("menu item", [&] { return clickMenu(QStringLiteral("View"), QStringLiteral("findaddress")); });
    opensFind("Ctrl+G", [&] { return xKey(Qt::Key_G, Qt::ControlModifier); });
    opensFind("toolbar button",
              [&] { return xClick(m->Toolbar2->widgetForAction(m->toolbar2Button(QStringLiteral("find")))); });
    // Typed into the window that the button opened.
    m->find_col = 0;
    DialogFind::unload();
    QVERIFY(xClick(m->Toolbar2->widgetForAction(m->toolbar2Button(QStringLiteral("find")))));
    QTRY_VERIFY(DialogFind::isOpen());
    QVERIFY(xActivate(DialogFind::instance()));
    QVERIFY(xClick(DialogFind::instance()->Text1));
    // "zo" in column 0 reaches Zoe on row 1.
    QVERIFY(xType(QStringLiteral("zo")));
    QCOMPARE(g->Row(), 1);
    DialogFind::unload();

    // Import Addresses: the File menu's item, and the dialog's buttons clicked.
    const QString path = writeImport("First,Last,Email,\r\nAnn,Lee,ann@x.org,\r\n");
    filedialog_seam::setNextFileName(path);
    // The dialog is driven through X as well: activated and its OK button clicked.
    WhenModal<DialogImport> driver([](DialogImport *d) {
        QVERIFY(xActivate(d));
        QVERIFY(xClick(d->OKButton));
    });
    QVERIFY(xActivate(m));
    QVERIFY(clickMenu(QStringLiteral("File"), QStringLiteral("Import")));
    QTRY_VERIFY(driver.ran());
    QTRY_COMPARE(g->Rows(), 6);
    QCOMPARE(row(5), (QStringList{"Ann", "Lee", "ann@x.org", ""}));
}

// A one-column list into a wider book: the address column clicked in the
// preview, a position past the list's own width picked in the drop-down list,
// the move and the finish clicked.
void TestAddrToolsWeb::narrowImportLinedUpByHand()
{
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    openBook("First,Last,Email,Phone,\r\nZoe,Ray,zoe@x.org,9,\r\n");
    // A column no name lines up: moved to the book's fourth column by hand.
    const QString path = writeImport("Telefon\r\n0170 555\r\n");
    filedialog_seam::setNextFileName(path);
    WhenModal<DialogImport> driver([](DialogImport *d) {
        QVERIFY(xActivate(d));
        FlexGrid *preview = d->MSFlexGrid1;
        // The one-column list is padded to the book's five columns.
        QCOMPARE(preview->Cols(), 5);
        QVERIFY(xClick(preview->viewport(), preview->visualRect(preview->model()->index(0, 0)).center()));
        QTRY_COMPARE(preview->Col(), 0);
        QVERIFY(xClick(d->Combo1));
        // Three Down keys from position 0 pick position 3, the book's Phone column; QTRY confirms
        // the combo reached it.
        QVERIFY(xKey(Qt::Key_Down));
        QVERIFY(xKey(Qt::Key_Down));
        QVERIFY(xKey(Qt::Key_Down));
        QVERIFY(xKey(Qt::Key_Return));
        QTRY_COMPARE(d->Combo1->ListIndex(), 3);
        QVERIFY(xClick(d->Command1));
        QTRY_COMPARE(preview->TextMatrix(0, 3), QStringLiteral("Telefon"));
        QVERIFY(xClick(d->OKButton));
    });
    QVERIFY(xActivate(m));
    QVERIFY(clickMenu(QStringLiteral("File"), QStringLiteral("Import")));
    QTRY_VERIFY(driver.ran());
    QTRY_COMPARE(g->Rows(), 3);
    // The appended row holds the number only in the fourth column.
    QCOMPARE(row(2), (QStringList{"", "", "", "0170 555", ""}));
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kAppended});
}

// Closes the main window through the fixture and expects the find window to be deleted with it;
// declared last because slots run in declaration order and this ends the window the others use.
void TestAddrToolsWeb::findWindowClosesWithMainWindow()
{
    m->ShowFindAddress();
    QPointer<DialogFind> find = DialogFind::instance();
    QVERIFY(find);
    f->close();
    // m is cleared because it no longer points to a live window.
    m = nullptr;
    QTRY_VERIFY(find.isNull());
    QVERIFY(!DialogFind::isOpen());
}

QM_X11_WEB_TEST_MAIN(TestAddrToolsWeb)
#include "tst_addrtools_web.moc"

// The address book's cell editor and its messages as a user meets them under
// a real X server: keys typed before any cell is loaded, a book that cannot be
// written at a save point and at shut-down, a book that cannot be read; lists
// as other programs write them kept as they are unless edited, and every
// other cell kept when one is; lists of other shapes sorted, edited, cut
// short by a deletion and closed; a book another program wrote meanwhile; the
// sender of a message added under the book's own headings; a book whose name
// holds letters outside the code page opened again at the next start, and one
// deleted meanwhile named as missing.
#include "support/fixtureserver.h"
#include "support/mainformfixture.h"
#include "support/msgboxkeys.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "mainwindow/dialognewaddrbook.h"
#include "platform/controls.h"
#include "platform/filedialog.h"
#include "platform/flexgrid.h"
#include "platform/msgbox.h"
#include "stores/addressbook.h"

#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>

#include <memory>

using namespace qm;
using namespace qm::test;

Q_DECLARE_METATYPE(qm::BookKind)

namespace {

const QByteArray kBook = "\"First Name\",\"Last Name\",\"Email\",\"\"\r\n\"Cy\",\"Lee\",\"cy@x.org\",\"\"\r\n"
                         "\"Ann\",\"Smith\",\"ann@x.org\",\"\"\r\n\"Bo\",\"Dee\",\"bo@x.org\",\"\"\r\n";

const QString kCannotSave = QStringLiteral("Unable to save the address book %1. Your changes to it were not saved.");

QString fixture(const QString &name)
{
    return QStringLiteral(QM_SOURCE_DIR "/tests/fixtures/addrbooks/") + name;
}

// A book of 1,000 entries with a stray quote on line 2 and one on line 500.
QByteArray strayQuotesBook()
{
    QByteArray bytes = "\"First Name\",\"Last Name\",\"Email\",\"\"\r\n";
    for (int i = 1; i <= 1000; ++i) {
        if (i == 1)
            bytes += "\"Ann\",\"Lee,\"ann@example.test\",\"\"\r\n";
        else if (i == 499)
            bytes += "\"Bob\",\"O\"Neil\",\"bob@example.test\",\"\"\r\n";
        else
            bytes += "\"P" + QByteArray::number(i) + "\",\"Q\",\"p" + QByteArray::number(i) + "@example.test\",\"\"\r\n";
    }
    return bytes;
}

QPoint cellCentre(FlexGrid *g, int row, int col)
{
    return g->visualRect(g->model()->index(row - g->FixedRows(), col)).center();
}

} // namespace

class TestAddrBookX11 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typingBeforeACellIsLoaded();
    void typingAfterASort();
    void bookThatCannotBeWritten();
    void bookThatCannotBeRead();
    void newBookThatCannotBeCreated();
    void foreignListsKept_data();
    void foreignListsKept();
    void otherShapesEditedAndClosed_data();
    void otherShapesEditedAndClosed();
    void bookChangedByAnotherProgram();
    void editingACellThatHoldsLineBreaks();
    void senderAddedUnderItsHeadings_data();
    void senderAddedUnderItsHeadings();
    void bookNameOutsideTheCodePageOverARestart();

private:
    // A started main window with the address pane in view.
    MainForm *start();
    QString books() const { return m_fixture->progDir() + QStringLiteral("addrbooks/"); }
    QString writeBook(const QString &name, const QByteArray &content);
    // Opens path with the address toolbar's "open" button, clicked.
    bool clickOpen(const QString &path);
    bool clickHeader(int col);
    // File, Exit from the keyboard; true once the window has closed.
    bool exitByKeys();

    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
};

void TestAddrBookX11::init()
{
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    msgbox_seam::clear(); // the real message boxes
    filedialog_seam::clear();
}

void TestAddrBookX11::cleanup()
{
    m_fixture.reset();
    m = nullptr;
    filedialog_seam::clear();
}

MainForm *TestAddrBookX11::start()
{
    m_fixture = std::make_unique<MainFormFixture>();
    m_fixture->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    m = m_fixture->start();
    if (!m || !xActivate(m))
        return nullptr;
    m->TabStrip2->selectTab(1);
    return m;
}

QString TestAddrBookX11::writeBook(const QString &name, const QByteArray &content)
{
    const QString path = books() + name;
    return writeFile(path, content) ? path : QString();
}

bool TestAddrBookX11::clickOpen(const QString &path)
{
    filedialog_seam::setNextFileName(path);
    return xClick(m->Toolbar2->widgetForAction(m->toolbar2Button(QStringLiteral("open"))));
}

bool TestAddrBookX11::clickHeader(int col)
{
    QHeaderView *h = m->MSFlexGrid1->horizontalHeader();
    return xClick(h->viewport(), QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2));
}

bool TestAddrBookX11::exitByKeys()
{
    if (!xActivate(m) || !xKey(Qt::Key_F, Qt::AltModifier)
        || !waitUntil([] { return QApplication::activePopupWidget() != nullptr; }) || !xKey(Qt::Key_E))
        return false;
    return waitUntil([&] { return !m->isVisible(); });
}

void TestAddrBookX11::typingBeforeACellIsLoaded()
{
    QVERIFY(start());
    FlexGrid *g = m->MSFlexGrid1;
    const QString startBook = m->open_address_book;
    const QByteArray startBytes = readFile(startBook);
    QVERIFY(!startBytes.isEmpty());

    // At start: the editor holds no cell, so the keys change none.
    const QList<QStringList> atStart = g->cells();
    QVERIFY(xClick(m->TextEdit));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus(); }));
    QVERIFY(xType(QStringLiteral("Q")));
    QVERIFY(waitUntil([&] { return m->TextEdit->Text() == u"Q"; }));
    QCOMPARE(g->cells(), atStart);
    QCOMPARE(m->LabelEdit->text(), QString());

    // A click loads a cell: the keys go there.
    const QString path = writeBook(QStringLiteral("first.csv"), kBook);
    QVERIFY(clickOpen(path));
    QVERIFY(waitUntil([&] { return m->open_address_book == path; }));
    QCOMPARE(readFile(startBook), startBytes); // nobody typed into the start's book
    QVERIFY(xClick(g->viewport(), cellCentre(g, 2, 0)));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus() && m->TextEdit->Text() == u"Ann"; }));
    QCOMPARE(m->LabelEdit->text(), QStringLiteral("First Name :"));
    QVERIFY(xType(QStringLiteral("e")));
    QVERIFY(waitUntil([&] { return g->TextMatrix(2, 0) == u"Anne"; }));

    // After another book is opened nothing is loaded until a cell is picked.
    const QString other = writeBook(QStringLiteral("other.csv"), kBook);
    QVERIFY(clickOpen(other));
    QVERIFY(waitUntil([&] { return m->open_address_book == other; }));
    QVERIFY(readFile(path).contains("\"Anne\""));
    QCOMPARE(m->LabelEdit->text(), QString());
    QCOMPARE(m->TextEdit->Text(), QString());
    const QList<QStringList> opened = g->cells();
    QVERIFY(xClick(m->TextEdit));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus(); }));
    QVERIFY(xType(QStringLiteral("Zed")));
    QVERIFY(waitUntil([&] { return m->TextEdit->Text() == u"Zed"; }));
    QCOMPARE(g->cells(), opened);
    QCOMPARE(m->LabelEdit->text(), QString());

    // The next save point writes the book as it was read.
    QVERIFY(clickOpen(path));
    QVERIFY(waitUntil([&] { return m->open_address_book == path; }));
    QCOMPARE(readFile(other), kBook);
}

// A header click sorts the rows under the editor: the keys then go into the
// cell the editor shows, never into the one it held before the sort.
void TestAddrBookX11::typingAfterASort()
{
    QVERIFY(start());
    FlexGrid *g = m->MSFlexGrid1;
    const QString path = writeBook(QStringLiteral("sorted.csv"), kBook);
    openAddressBook(m, path);
    QVERIFY(xClick(g->viewport(), cellCentre(g, 1, 2)));
    QVERIFY(waitUntil([&] { return m->TextEdit->Text() == u"cy@x.org"; }));

    QVERIFY(clickHeader(2));
    QVERIFY(waitUntil([&] { return g->TextMatrix(0, 2) == u"^ Email"; }));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus(); }));
    QCOMPARE(g->Row(), 1);
    QCOMPARE(m->TextEdit->Text(), QStringLiteral("ann@x.org"));
    QCOMPARE(m->LabelEdit->text(), QStringLiteral("Email :"));
    QVERIFY(xKey(Qt::Key_End));
    QVERIFY(xType(QStringLiteral("x")));
    QVERIFY(waitUntil([&] { return g->TextMatrix(1, 2) == u"ann@x.orgx"; }));
    QCOMPARE((QStringList{g->TextMatrix(2, 2), g->TextMatrix(3, 2)}), (QStringList{"bo@x.org", "cy@x.org"}));
    QCOMPARE(m->LabelEdit->text(), QStringLiteral("Email :"));
}

void TestAddrBookX11::bookThatCannotBeWritten()
{
    QVERIFY(start());
    FlexGrid *g = m->MSFlexGrid1;

    // At a save point (opening another book) the user is told and asked;
    // Enter (No) keeps the typed rows in the grid, Y opens the other book.
    const QString stuck = writeBook(QStringLiteral("stuck.csv"), kBook);
    openAddressBook(m, stuck);
    QVERIFY(xClick(g->viewport(), cellCentre(g, 2, 0)));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus() && m->TextEdit->Text() == u"Ann"; }));
    QVERIFY(xKey(Qt::Key_End));
    QVERIFY(xType(QStringLiteral("a")));
    QVERIFY(waitUntil([&] { return g->TextMatrix(2, 0) == u"Anna"; }));
    QVERIFY(makeUnwritable(stuck));
    const QString other = writeBook(QStringLiteral("other.csv"), kBook);
    MessageBoxSeen kept;
    xPressOnNextMessageBox(Qt::Key_Return, &kept);
    QVERIFY(clickOpen(other));
    QVERIFY(waitUntil([&] { return kept.shown && !QApplication::activeModalWidget(); }));
    QCOMPARE(kept.text, kCannotSave.arg(QStringLiteral("stuck.csv"))
                            + QStringLiteral(" Close it all the same and lose them?"));
    QCOMPARE(kept.defaultButton, QStringLiteral("No"));
    QCOMPARE(m->open_address_book, stuck);
    QCOMPARE(g->TextMatrix(2, 0), QStringLiteral("Anna"));
    MessageBoxSeen dropped;
    xPressOnNextMessageBox(Qt::Key_Y, &dropped);
    QVERIFY(clickOpen(other));
    QVERIFY(waitUntil([&] { return dropped.shown && m->open_address_book == other; }));
    QVERIFY(QFileInfo(stuck).isDir());
    QCOMPARE(g->TextMatrix(1, 0), QStringLiteral("Cy"));

    // At shut-down (File, Exit from the keyboard) the message comes and the
    // program closes after it.
    QVERIFY(xClick(g->viewport(), cellCentre(g, 1, 0)));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus(); }));
    QVERIFY(xType(QStringLiteral("ril")));
    QVERIFY(waitUntil([&] { return g->TextMatrix(1, 0) == u"Cyril"; }));
    QVERIFY(makeUnwritable(other));
    MessageBoxSeen atExit;
    xPressOnNextMessageBox(Qt::Key_Return, &atExit);
    QVERIFY(xKey(Qt::Key_F, Qt::AltModifier));
    QVERIFY(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QVERIFY(xKey(Qt::Key_E));
    QVERIFY(waitUntil([&] { return atExit.shown && !m->isVisible(); }));
    QCOMPARE(atExit.text, kCannotSave.arg(QStringLiteral("other.csv")));
    QVERIFY(QFileInfo(other).isDir());
    QCOMPARE(m_fixture->iniValue(QStringLiteral("Settings"), QStringLiteral("lastaddressbk")), other);
}

void TestAddrBookX11::bookThatCannotBeRead()
{
    QVERIFY(start());
    FlexGrid *g = m->MSFlexGrid1;
    QByteArray wide("\xFF\xFE", 2);
    for (const char ch : QByteArray("\"First\",\"Email\",\"\"\r\n\"Ann\",\"a@x.org\",\"\"\r\n"))
        wide += QByteArray(1, ch) + QByteArray(1, '\0');
    const QString path = writeBook(QStringLiteral("wide.csv"), wide);
    MessageBoxSeen seen;
    xPressOnNextMessageBox(Qt::Key_Return, &seen);
    QVERIFY(clickOpen(path));
    QVERIFY(waitUntil([&] { return seen.shown; }));
    QCOMPARE(seen.text, QStringLiteral("Unable to read the address book wide.csv. It was left unchanged."));
    QVERIFY(waitUntil([] { return !QApplication::activeModalWidget(); }));
    QVERIFY(g->isHidden());
    const QList<QStringList> cleared = g->cells();

    // Ctrl+I, typing and Down in the editor, Ctrl+M: nothing lands in the book.
    QVERIFY(xActivate(m));
    QVERIFY(xKey(Qt::Key_I, Qt::ControlModifier));
    QVERIFY(xClick(m->TextEdit));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus(); }));
    QVERIFY(xType(QStringLiteral("bo@x.org")));
    QVERIFY(xKey(Qt::Key_Down));
    QVERIFY(xKey(Qt::Key_M, Qt::ControlModifier));
    xSettle(100);
    QCOMPARE(g->cells(), cleared);
    QCOMPARE(g->Rows(), 2);
    QVERIFY(g->isHidden());
    QCOMPARE(m->LabelEdit->text(), QString());

    m_fixture->close();
    QCOMPARE(readFile(path), wide);
}

// The new book's folder cannot take it: the dialog says so, stays open with
// the name typed, and the book open before stays open.
void TestAddrBookX11::newBookThatCannotBeCreated()
{
    QVERIFY(start());
    const QString before = writeBook(QStringLiteral("before.csv"), kBook);
    openAddressBook(m, before);
    // A file where the address-book folder should be: nothing can be made in
    // it, whoever runs the test.
    QTemporaryDir prog;
    QVERIFY(writeFile(prog.path() + QStringLiteral("/addrbooks"), "not a folder"));
    QVERIFY(QFile::copy(m_fixture->progDir() + QStringLiteral("blank.dat"), prog.path() + QStringLiteral("/blank.dat")));
    const QString mainDir = m->main_dir;
    m->main_dir = prog.path() + u'/';

    DialogNewAddrBook dialog(m);
    dialog.show();
    QVERIFY(xActivate(&dialog));
    QVERIFY(xClick(dialog.Text1));
    QVERIFY(xType(QStringLiteral("fresh")));
    MessageBoxSeen seen;
    xPressOnNextMessageBox(Qt::Key_Return, &seen);
    QVERIFY(xKey(Qt::Key_Return)); // OK, the dialog's default button
    QVERIFY(waitUntil([&] { return seen.shown; }));
    QVERIFY(waitUntil([] { return !qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); }));
    m->main_dir = mainDir;
    QCOMPARE(seen.text, QStringLiteral("Unable to create address book. Please check to make sure you have entered a "
                                       "valid file name."));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.Text1->Text(), QStringLiteral("fresh"));
    QCOMPARE(m->open_address_book, before);
    QVERIFY(!m->MSFlexGrid1->isHidden());
    dialog.reject();
}

void TestAddrBookX11::foreignListsKept_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("keptAfterEdit"); // in the file written after the edit
    QTest::addColumn<int>("entries");
    const auto f = [](const char *name) {
        const QString path = fixture(QString::fromLatin1(name));
        return readFile(path);
    };
    QTest::newRow("stray quotes in 1,000 entries")
        << "stray.csv" << strayQuotesBook()
        << QList<QByteArray>{"\"Lee,\"\"ann@example.test\"", "\"O\"\"Neil\"", "\"P1000\""} << 1000;
    QTest::newRow("bare quotes")
        << "acid-quotes.csv" << f("acid-quotes.csv")
        << QList<QByteArray>{"37\xc2\xb0" "36'37.8\"\"N 122\xc2\xb0" "22'29.4\"\"W", "said \"\"hi\"\""} << 3;
    QTest::newRow("fields past the header")
        << "wider-than-header.csv" << f("wider-than-header.csv")
        << QList<QByteArray>{"\"Mobile 0170 555\",\"Berlin\",\"\""} << 2;
    QTest::newRow("line breaks in quoted cells")
        << "multiline-address.csv" << f("multiline-address.csv")
        << QList<QByteArray>{"\"Storgata 1\nOslo 0155\nNO\"", "\"Karl Johans gate 2\r\n0154 Oslo\""} << 3;
    QTest::newRow("UTF-8 appended to in Windows-1252")
        << "utf8-appended-cp1252.csv" << f("utf8-appended-cp1252.csv")
        << QList<QByteArray>{"\"J\xc3\xbcrgen\",\"Wei\xc3\x9f\"", "\"\xc5\xbb\xc3\xb3\xc5\x82\xc4\x87\""} << 3;
    QTest::newRow("semicolons")
        << "semicolon-de.csv" << f("semicolon-de.csv")
        << QList<QByteArray>{"\"Vorname\";\"Nachname\";\"E-Mail-Adresse\";\"Firma\";\"Ort\";\"\"",
                             "\"Wei\xdf; S\xf6hne GmbH\"", "\"Maier \"\"& Co\"\"\""}
        << 3;
    QTest::newRow("e-mail type before the address")
        << "google-export.csv" << f("google-export.csv")
        << QList<QByteArray>{"\"Met at the fair,\nstand 12\"", "\"* Home\""} << 3;
}

// Opened and left by a save point: not a byte changes. Opened again and one
// cell typed into: the file written keeps every other cell as it was read.
void TestAddrBookX11::foreignListsKept()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, keptAfterEdit);
    QFETCH(int, entries);
    QVERIFY(!content.isEmpty());
    QVERIFY(start());
    FlexGrid *g = m->MSFlexGrid1;
    const QString path = writeBook(file, content);
    const QString other = writeBook(QStringLiteral("other.csv"), kBook);

    QVERIFY(clickOpen(path));
    QVERIFY(waitUntil([&] { return m->open_address_book == path && !g->isHidden(); }));
    QCOMPARE(g->Rows(), entries + 1);
    const QString email = g->TextMatrix(2, m->email_col.value_or(-1));
    QVERIFY2(email.contains(u'@'), qPrintable(email));
    QVERIFY(clickOpen(other));
    QVERIFY(waitUntil([&] { return m->open_address_book == other; }));
    QCOMPARE(readFile(path), content);

    QVERIFY(clickOpen(path));
    QVERIFY(waitUntil([&] { return m->open_address_book == path && !g->isHidden(); }));
    QList<QStringList> expected = g->cells();
    QVERIFY(xClick(g->viewport(), cellCentre(g, 1, 0)));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus() && m->TextEdit->Text() == expected[1][0]; }));
    QVERIFY(xKey(Qt::Key_End));
    QVERIFY(xType(QStringLiteral("z")));
    expected[1][0] += u'z';
    QVERIFY(waitUntil([&] { return g->TextMatrix(1, 0) == expected[1][0]; }));
    QVERIFY(clickOpen(other));
    QVERIFY(waitUntil([&] { return m->open_address_book == other; }));

    const QByteArray written = readFile(path);
    QVERIFY(written != content);
    for (const QByteArray &kept : keptAfterEdit)
        QVERIFY2(written.contains(kept), kept.constData());
    AddressBookData back;
    QVERIFY(readAddressBook(path, &back));
    QCOMPARE(back.cells, expected);
}

void TestAddrBookX11::otherShapesEditedAndClosed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder"); // under the address-book folder
    QTest::addColumn<QByteArray>("heading"); // the file's heading line as written after the edit
    QTest::addColumn<BookKind>("kind");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("unnamed index column first")
        << "dataframe-index.csv" << "" << QByteArray("\"\",\"Name\",\"Email\",\"City\",\"\"") << BookKind::Comma
        << true;
    QTest::newRow("empty lines before the heading")
        << "leading-empty-lines.csv" << "" << QByteArray("\"First Name\",\"Last Name\",\"Email\",\"\"")
        << BookKind::Comma << false;
    QTest::newRow("Windows-1252 with a UTF-8 line appended")
        << "cp1252-utf8-appended.csv" << "" << QByteArray("\xef\xbb\xbf\"First Name\",\"Last Name\",\"Email\",\"City\",\"\"")
        << BookKind::Comma << true;
    QTest::newRow("UTF-8 with as many Windows-1252 letters")
        << "utf8-cp1252-even.csv" << "" << QByteArray("\xef\xbb\xbf\"First Name\",\"Last Name\",\"Email\",\"\"")
        << BookKind::Comma << true;
    QTest::newRow("semicolons, a comma in a heading and in a cell")
        << "semicolon-comma-heading.csv" << ""
        << QByteArray("\"Anrede\";\"Vorname\";\"E-Mail\";\"Nachname\";\"Stra\xdf" "e, Nr.\";\"PLZ\";\"Ort\";\"\"")
        << BookKind::Semicolon << false;
    QTest::newRow("separator hint")
        << "sep-hint.csv" << "" << QByteArray("sep=;\r\n\"Name\";\"E-Mail\";\"Notiz\";\"\"") << BookKind::Semicolon
        << false;
    QTest::newRow("tab export, a quoted line break and doubled quotes")
        << "sheet-tab-export.txt" << "" << QByteArray("First Name\tLast Name\tEmail\tNotes\t") << BookKind::Tab
        << false;
    QTest::newRow("\".txt\" in a folder name")
        << "sheet-lf-quotes.csv" << "notes.txt.d" << QByteArray("\"First Name\",\"Last Name\",\"Email\",\"Company\",\"\"")
        << BookKind::Comma << false;
}

// Each list opened and left untouched keeps every byte. Opened again, sorted
// by two header clicks, one cell typed into, one entry deleted with Ctrl+D and
// the window closed: the file holds the edit and every other cell under its
// heading, with its own separator, and no letter garbled.
void TestAddrBookX11::otherShapesEditedAndClosed()
{
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QByteArray, heading);
    QFETCH(BookKind, kind);
    QFETCH(bool, utf8);
    QVERIFY(start());
    FlexGrid *g = m->MSFlexGrid1;
    const QByteArray content = readFile(fixture(file));
    QVERIFY(!content.isEmpty());
    QVERIFY(folder.isEmpty() || QDir(books()).mkdir(folder));
    const QString path = writeBook(folder.isEmpty() ? file : folder + u'/' + file, content);
    const QString other = writeBook(QStringLiteral("other.csv"), kBook);

    QVERIFY(clickOpen(path));
    QVERIFY(waitUntil([&] { return m->open_address_book == path && !g->isHidden(); }));
    const QString firstHeading = g->TextMatrix(0, 0);
    const QString secondHeading = g->TextMatrix(0, 1);
    const int entries = g->Rows() - 1;
    QVERIFY(entries >= 2);
    QVERIFY(clickOpen(other));
    QVERIFY(waitUntil([&] { return m->open_address_book == other; }));
    QCOMPARE(readFile(path), content);

    QVERIFY(clickOpen(path));
    QVERIFY(waitUntil([&] { return m->open_address_book == path && !g->isHidden(); }));
    QVERIFY(clickHeader(0));
    QVERIFY(waitUntil([&] { return g->TextMatrix(0, 0) == QStringLiteral("^ ") + firstHeading; }));
    QVERIFY(clickHeader(1));
    QVERIFY(waitUntil([&] { return g->TextMatrix(0, 1) == QStringLiteral("^ ") + secondHeading; }));
    QCOMPARE(g->TextMatrix(0, 0), firstHeading);

    QVERIFY(xClick(g->viewport(), cellCentre(g, 1, 1)));
    const QString before = g->TextMatrix(1, 1);
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus() && g->Row() == 1 && g->Col() == 1; }));
    QVERIFY(xKey(Qt::Key_End));
    QVERIFY(xType(QStringLiteral("X")));
    QVERIFY(waitUntil([&] { return g->TextMatrix(1, 1) == before + u'X'; }));
    QVERIFY(xClick(g->viewport(), cellCentre(g, 2, 0)));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus() && g->Row() == 2; }));
    QVERIFY(xKey(Qt::Key_D, Qt::ControlModifier));
    QVERIFY(waitUntil([&] { return g->Rows() == entries; }));
    QList<QStringList> expected = g->cells();
    expected[0][1] = secondHeading;

    QVERIFY(exitByKeys());
    const QByteArray written = readFile(path);
    QVERIFY2(written.startsWith(heading + "\r\n"), written.constData());
    const QString text = utf8 ? QString::fromUtf8(written) : QString::fromLatin1(written);
    QVERIFY2(!text.contains(u'\u00c3') && !text.contains(QChar::ReplacementCharacter), qPrintable(text));
    AddressBookData back;
    QVERIFY(readAddressBook(path, &back));
    QCOMPARE(back.kind, kind);
    QCOMPARE(back.cells, expected);
    QCOMPARE(readFile(other), kBook);
}

// Another program writes the open book: with nothing changed here its file
// stays; with an edit the user is asked, and No keeps the other program's file.
void TestAddrBookX11::bookChangedByAnotherProgram()
{
    QVERIFY(start());
    FlexGrid *g = m->MSFlexGrid1;
    const QString path = writeBook(QStringLiteral("shared.csv"), kBook);
    const QString other = writeBook(QStringLiteral("other.csv"), kBook);
    const QByteArray theirs = "First,Last,Email\nCy,Lee,cy@x.org\nDi,Fox,di@x.org\n";
    const QByteArray theirsAgain = "First,Last,Email\nCy,Lee,cy@x.org\n";
    const QString question =
        QStringLiteral("shared.csv was changed by another program since it was opened. Save your changes over it?");

    // No edit: nothing written, nothing asked.
    QVERIFY(clickOpen(path));
    QVERIFY(waitUntil([&] { return m->open_address_book == path && !g->isHidden(); }));
    QVERIFY(writeFile(path, theirs));
    MessageBoxSeen unasked;
    QPointer<QTimer> unaskedWatch = xPressOnNextMessageBox(Qt::Key_Escape, &unasked);
    QVERIFY(clickOpen(other));
    QVERIFY(waitUntil([&] { return m->open_address_book == other; }));
    xSettle(200);
    delete unaskedWatch; // else it would answer the question below
    QVERIFY(!unasked.shown);
    QCOMPARE(readFile(path), theirs);

    for (const bool save : {false, true}) {
        QVERIFY(clickOpen(path));
        QVERIFY(waitUntil([&] { return m->open_address_book == path && !g->isHidden(); }));
        QCOMPARE(g->TextMatrix(2, 0), QStringLiteral("Di"));
        QVERIFY(xClick(g->viewport(), cellCentre(g, 2, 0)));
        QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus() && m->TextEdit->Text() == u"Di"; }));
        QVERIFY(xKey(Qt::Key_End));
        QVERIFY(xType(QStringLiteral("ana")));
        QVERIFY(waitUntil([&] { return g->TextMatrix(2, 0) == u"Diana"; }));
        // Same size or not, the file is not the one read.
        QVERIFY(writeFile(path, save ? theirs : theirsAgain));
        if (save) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
        MessageBoxSeen seen;
        xPressOnNextMessageBox(save ? Qt::Key_Y : Qt::Key_Return, &seen);
        QVERIFY(clickOpen(other));
        QVERIFY(waitUntil([&] { return seen.shown && m->open_address_book == other; }));
        QCOMPARE(seen.text, question);
        QCOMPARE(seen.defaultButton, QStringLiteral("No"));
        if (!save) {
            QCOMPARE(readFile(path), theirsAgain);
            QVERIFY(writeFile(path, theirs)); // as the loop's next turn reads it
        } else {
            const QByteArray ours = readFile(path);
            QVERIFY2(ours.contains("\"Diana\",\"Fox\",\"di@x.org\""), ours.constData());
        }
    }
}

// Typing into a cell that holds line breaks keeps them; a line break pasted
// into a cell without any still cuts the text there.
void TestAddrBookX11::editingACellThatHoldsLineBreaks()
{
    QVERIFY(start());
    FlexGrid *g = m->MSFlexGrid1;
    const QString path = writeBook(QStringLiteral("lines.csv"), readFile(fixture(QStringLiteral("multiline-address.csv"))));
    QVERIFY(clickOpen(path));
    QVERIFY(waitUntil([&] { return m->open_address_book == path && !g->isHidden(); }));
    QCOMPARE(g->TextMatrix(1, 3), QStringLiteral("Storgata 1\nOslo 0155\nNO"));
    QVERIFY(xClick(g->viewport(), cellCentre(g, 1, 0)));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus() && g->Row() == 1 && g->Col() == 0; }));
    for (int c = 0; c < 3; ++c)
        QVERIFY(xKey(Qt::Key_Tab));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus() && g->Row() == 1 && g->Col() == 3; }));
    QVERIFY(xKey(Qt::Key_End));
    QVERIFY(xType(QStringLiteral("RWAY")));
    QVERIFY(waitUntil([&] { return g->TextMatrix(1, 3).endsWith(u"RWAY"); }));
    QCOMPARE(g->TextMatrix(1, 3), QStringLiteral("Storgata 1\nOslo 0155\nNORWAY"));

    QVERIFY(xKey(Qt::Key_Down));
    QVERIFY(xKey(Qt::Key_Down));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus() && g->Row() == 3 && g->Col() == 3; }));
    QApplication::clipboard()->setText(QStringLiteral("Fjellveien 3\nBergen"));
    QVERIFY(xKey(Qt::Key_V, Qt::ControlModifier));
    QVERIFY(waitUntil([&] { return !g->TextMatrix(3, 3).isEmpty(); }));
    QCOMPARE(g->TextMatrix(3, 3), QStringLiteral("Fjellveien 3"));

    m_fixture->close();
    AddressBookData back;
    QVERIFY(readAddressBook(path, &back));
    QCOMPARE(back.cells.at(1).at(3), QStringLiteral("Storgata 1\nOslo 0155\nNORWAY"));
    QCOMPARE(back.cells.at(2).at(3), QStringLiteral("Karl Johans gate 2\r\n0154 Oslo"));
}

void TestAddrBookX11::senderAddedUnderItsHeadings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("added"); // "heading=value" of every filled cell of the new entry

    QTest::newRow("Name,Email") << QByteArray("Name,Email\r\nZoe Ray,zoe@example.test\r\n")
                                << QStringList{"Name=Ann Smith", "Email=ann.smith@example.test"};
    QTest::newRow("contacts export")
        << readFile(fixture(QStringLiteral("google-export.csv")))
        << QStringList{"Name=Ann Smith", "Given Name=Ann", "Family Name=Smith",
                       "E-mail 1 - Value=ann.smith@example.test"};
}

// Ctrl+M on a displayed message, then File, Exit: the book's file holds the
// sender's name and address under their headings, the other entries as
// they were.
void TestAddrBookX11::senderAddedUnderItsHeadings()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, added);
    QVERIFY(!content.isEmpty());
    FixtureServer::instance().route(
        QStringLiteral("mail.yahoo.test/ym/ShowLetter"),
        FixtureResponse::html("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                              "<div>Reply | Forward | Delete</div>"
                              "<div>From: \"Ann Smith\" &lt;ann.smith@example.test&gt; | Add to Address Book</div>"
                              "<div>To: me@example.test</div><div>Subject: Lunch</div><div>Hello</div></body></html>"));
    QVERIFY(start());
    FlexGrid *g = m->MSFlexGrid1;
    const QString path = writeBook(QStringLiteral("contacts.csv"), content);
    QVERIFY(clickOpen(path));
    QVERIFY(waitUntil([&] { return m->open_address_book == path && !g->isHidden(); }));
    AddressBookData before;
    QVERIFY(readAddressBook(path, &before));
    QVERIFY(navigateAndWait(m->WebBrowser1, QStringLiteral("http://mail.yahoo.test/ym/ShowLetter")));

    QVERIFY(xActivate(m));
    const int rows = g->Rows();
    QVERIFY(xKey(Qt::Key_M, Qt::ControlModifier));
    QVERIFY(waitUntil([&] { return g->Rows() == rows + 1; }));
    QCOMPARE(m->panelText(2), QStringLiteral("Addr Added"));
    QVERIFY(exitByKeys());

    AddressBookData after;
    QVERIFY(readAddressBook(path, &after));
    QCOMPARE(after.cells.mid(0, rows), before.cells);
    QCOMPARE(after.cells.size(), rows + 1);
    const QStringList &header = after.cells.first();
    const QStringList &entry = after.cells.last();
    QStringList filled;
    for (int c = 0; c < entry.size(); ++c)
        if (!entry.at(c).isEmpty())
            filled << header.at(c) + u'=' + entry.at(c);
    filled.sort();
    added.sort();
    QCOMPARE(filled, added);
}

// Opened through File, Open Address Book: the book is open again after a
// restart. Deleted before the next start: the start says so and goes on.
void TestAddrBookX11::bookNameOutsideTheCodePageOverARestart()
{
    QVERIFY(start());
    const QString name = QString::fromUtf8("Łódź kontakty.csv");
    const QString path = writeBook(name, kBook);
    QVERIFY(!path.isEmpty());
    filedialog_seam::setNextFileName(path);
    QVERIFY(xKey(Qt::Key_F, Qt::AltModifier));
    QVERIFY(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QVERIFY(xKey(Qt::Key_O));
    QVERIFY(waitUntil([&] { return m->open_address_book == path && !m->MSFlexGrid1->isHidden(); }));
    QVERIFY(exitByKeys());
    QVERIFY(readFile(m_fixture->iniPath()).contains("lastaddressbk=" + path.toUtf8() + "\r\n"));

    m = m_fixture->startAgain();
    QVERIFY(m && xActivate(m));
    QCOMPARE(m->open_address_book, path);
    QCOMPARE(m->LabelBkName->text(), QStringLiteral(" Address Book:  ") + name);
    QVERIFY(!m->MSFlexGrid1->isHidden());
    QCOMPARE(m->MSFlexGrid1->TextMatrix(2, 0), QStringLiteral("Ann"));
    QVERIFY(exitByKeys());
    QCOMPARE(readFile(path), kBook);

    QVERIFY(QFile::remove(path));
    MessageBoxSeen seen;
    xPressOnNextMessageBox(Qt::Key_Return, &seen);
    m = m_fixture->startAgain();
    QVERIFY(m);
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, QStringLiteral("The address book ") + name + QStringLiteral(" does not exist."));
    QVERIFY(xActivate(m));
    QVERIFY(m->isVisible());
    QCOMPARE(m->open_address_book, path);
    QVERIFY(m->MSFlexGrid1->isHidden());
    QVERIFY(exitByKeys());
    QVERIFY(!QFile::exists(path));
}

QM_X11_WEB_TEST_MAIN(TestAddrBookX11)
#include "tst_addrbook_x11.moc"

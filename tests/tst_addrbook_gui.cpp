// The address book in the real main window: opening and saving books, the
// cell editor and its keys, header sorting, deleting entries, new books and
// the address palette.
#include "support/mainformfixture.h"
#include "support/msgboxkeys.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"

#include "mainwindow/dialogimport.h"
#include "mainwindow/dialognewaddrbook.h"
#include "mainwindow/formemail.h"
#include "platform/controls.h"
#include "platform/filedialog.h"
#include "platform/flexgrid.h"
#include "platform/msgbox.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qm;
using qm::test::MainFormFixture;
using qm::test::makeUnwritable;
using qm::test::openAddressBook;
using qm::test::readFile;
using qm::test::writeFileOrFail;

namespace {

const QByteArray kFiveEntries = "\"First Name\",\"Last Name\",\"Email\",\"Phone\",\"\"\r\n"
                                "\"Ann\",\"Lee\",\"ann@x.org\",\"1\",\"\"\r\n"
                                "\"bo\",\"Bee\",\"bo@y.net\",\"2\",\"\"\r\n"
                                "\"Cy\",\"Dee\",\"\",\"3\",\"\"\r\n"
                                "\"Dora\",\"Ek\",\"Joann@x.org\",\"4\",\"\"\r\n"
                                "\"Eve\",\"Fox\",\"cy@z.com\",\"5\",\"\"\r\n";

// An empty book as the program writes it (as blank.dat holds it).
const QByteArray kHeaderOnly = "\"First Name\",\"Last Name\",\"Email\",\"\"\r\n";

// Each %1 is filled with the book's file name only (QFileInfo::fileName()), as the checks in
// savePointThatCannotWrite and bookThatCannotBeReadTakesNothing build it.
const QString kCannotSave = QStringLiteral("Unable to save the address book %1. Your changes to it were not saved.");
const QString kCannotRead = QStringLiteral("Unable to read the address book %1. It was left unchanged.");
const QString kDoesNotExist = QStringLiteral("The address book %1 does not exist.");

// Runs action once the next modal dialog of type D is shown (from the event
// loop that dialog runs). The watch ends there, or when the returned timer goes.
template <typename D, typename Action>
QPointer<QTimer> onNextModal(QObject *context, Action action)
{
    // Parented to context, so the timer goes with the test object even if no dialog of type D ever
    // appears.
    auto *timer = new QTimer(context);
    // A modal dialog blocks the caller inside its own event loop, so only a timer that fires from
    // that loop can reach it; it polls every 10 ms until the dialog is the active modal widget.
    timer->setInterval(10);
    // timer and action are captured by value, because the lambda outlives this function's frame.
    QObject::connect(timer, &QTimer::timeout, context, [timer, action] {
        // qobject_cast gives null for any other modal widget and for none at all, so the watch
        // keeps polling through unrelated message boxes.
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget())) {
            // Stopped before action runs, so a click that ends the dialog's loop cannot lead to
            // the action firing a second time.
            timer->stop();
            // deleteLater rather than delete, because this runs inside the timer's own timeout
            // signal.
            timer->deleteLater();
            action(d);
        }
    });
    // The QPointer lets the caller delete the watch when the dialog never came; it reads null once
    // the watch has removed itself.
    timer->start();
    return timer;
}

} // namespace

// Every test drives one MainForm, built once in initTestCase; the file-dialog and message-box
// seams, the palette and find_active are reset by init before each test, so each test starts from
// the book left open by the one before.
class TestAddrBookGui : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void openLinesUpColumns();
    void openWithoutAddressesWarns();
    void failedOpenNeverWritesOver();
    void editsAreSavedAtTheNextSavePoint();
    void cancelledOpenDialog();
    void editorWritesTheCell_data();
    void editorWritesTheCell();
    void typingIntoBookWithoutEntries_data();
    void typingIntoBookWithoutEntries();
    void editorLabelAndColour();
    void editorKeys();
    void shiftTab();
    void headerPressSorts();
    void deleteEntries_data();
    void deleteEntries();
    void newBook_data();
    void newBook();
    void newBookDialogButtons();
    void questionsTakeTheirDefault_data();
    void questionsTakeTheirDefault();
    void palette();
    void paletteFollowsOpenedBook();
    void editorWritesOnlyTheCellItLoaded_data();
    void editorWritesOnlyTheCellItLoaded();
    void emptyEntryOfBookWithoutEntries_data();
    void emptyEntryOfBookWithoutEntries();
    void savePointThatCannotWrite_data();
    void savePointThatCannotWrite();
    void bookThatCannotBeReadTakesNothing_data();
    void bookThatCannotBeReadTakesNothing();
    void newBookThatCannotBeCreated();

private:
    // Writes a book under a name not used before and opens it.
    QString openBook(const QByteArray &content, const QString &suffix = QStringLiteral(".csv"));
    QStringList column(int c) const;

    // Owns the fixture (deleted in cleanupTestCase); m and g point into the window it starts and
    // are never deleted here.
    MainFormFixture *f = nullptr;
    MainForm *m = nullptr;
    FlexGrid *g = nullptr;
    // Counts the books openBook has written, so each call gets a fresh name: book1.csv, book2.csv
    // and so on.
    int books = 0;
};

void TestAddrBookGui::initTestCase()
{
    // The setting is written before start(), so it is already in place when the main window comes
    // up.
    f = new MainFormFixture;
    f->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    m = f->start();
    g = m->MSFlexGrid1;
    // The window must be exposed before the tests click into the grid or wait for focus.
    QVERIFY(QTest::qWaitForWindowExposed(m));
}

void TestAddrBookGui::init()
{
    // The seams keep shown texts and queued answers between calls, so each test begins with none.
    msgbox_seam::clear();
    // With OK answered automatically, a message box that a test does not expect returns at once
    // instead of waiting for a user.
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    filedialog_seam::clear();
    // Tests such as cancelledOpenDialog and palette leave the palette open; unloading it here
    // keeps isOpen() checks independent.
    FormEmail::unload();
    // editorLabelAndColour sets find_active to true; without this reset, every later test would
    // keep the focus on the grid.
    m->find_active = false;
}

void TestAddrBookGui::cleanupTestCase()
{
    msgbox_seam::clear();
    delete f;
}

QString TestAddrBookGui::openBook(const QByteArray &content, const QString &suffix)
{
    // With books at 2 and suffix ".txt.csv" the path is progDir() + "addrbooks/book3.txt.csv"; the
    // number grows on every call, so an earlier book is never written over.
    const QString path = f->progDir() + QStringLiteral("addrbooks/book%1%2").arg(++books).arg(suffix);
    writeFileOrFail(path, content);
    // Opening is also a save point: the book open before is written first, which many checks below
    // rely on.
    openAddressBook(m, path);
    return path;
}

QStringList TestAddrBookGui::column(int c) const
{
    // Row 0 is the heading, so the loop starts at 1: for kFiveEntries (Rows() 6) it returns the
    // five entry values of column c.
    QStringList out;
    for (int r = 1; r < g->Rows(); ++r)
        out << g->TextMatrix(r, c);
    return out;
}

void TestAddrBookGui::openLinesUpColumns()
{
    // The start-up opened the shipped default book.
    QVERIFY(m->open_address_book.endsWith(QStringLiteral("addrbooks/myaddrbk.csv")));

    // The file lists Email, Phone, First, Last; the checks below show the grid reorders the
    // columns to First, Last, Email, Phone.
    const QString path = openBook("Email,Phone,First,Last,\r\na@x.org,1,Ann,Lee,\r\n");
    QCOMPARE(m->open_address_book, path);
    QCOMPARE(m->LabelBkName->text(), QStringLiteral(" Address Book:  ") + QFileInfo(path).fileName());
    QVERIFY(!g->isHidden());
    // Five columns: the four names plus the empty field after the trailing comma. Two rows: the
    // heading and Ann.
    QCOMPARE(g->Cols(), 5);
    QCOMPARE(g->Rows(), 2);
    QCOMPARE((QStringList{g->TextMatrix(0, 0), g->TextMatrix(0, 1), g->TextMatrix(0, 2), g->TextMatrix(0, 3)}),
             (QStringList{"First", "Last", "Email", "Phone"}));
    QCOMPARE((QStringList{g->TextMatrix(1, 0), g->TextMatrix(1, 1), g->TextMatrix(1, 2), g->TextMatrix(1, 3)}),
             (QStringList{"Ann", "Lee", "a@x.org", "1"}));
    // first_col, last_col and email_col index the reordered grid, not the file's order.
    QCOMPARE(m->first_col, 0);
    QCOMPARE(m->last_col, 1);
    QCOMPARE(m->email_col, 2);
    // The widths come from the grid's own units; the trailing column is given width 0, so it is
    // never shown.
    QCOMPARE(g->ColWidth(2), 1300);
    QCOMPARE(g->ColWidth(1), 700);
    QCOMPARE(g->ColWidth(4), 0);
    // After an open, column 0 counts as the sorted column and its heading is remembered without a
    // mark.
    QCOMPARE(m->last_sort_col, 0);
    QCOMPARE(m->last_sort_header, QStringLiteral("First"));
    QVERIFY(msgbox_seam::shownTexts().isEmpty());

    // "book.txt.csv" is read tab-delimited.
    openBook("First\tLast\tEmail\t\r\nA, B\tC\tc@x.org\t\r\n", QStringLiteral(".txt.csv"));
    // The comma stays inside the cell, because this book is split on tabs, not on commas.
    QCOMPARE(g->TextMatrix(1, 0), QStringLiteral("A, B"));
    QCOMPARE(m->email_col, 2);
}

void TestAddrBookGui::openWithoutAddressesWarns()
{
    // No heading names an e-mail column, so the open warns once.
    openBook("Name,Phone,\r\nAnn,12,\r\n");
    QCOMPARE(msgbox_seam::shownTexts(),
             QStringList{"Warning: Your address book does not appear to contain any email addresses."});
    // email_col falls back to column 0, and the grid is still shown.
    QCOMPARE(m->email_col, 0);
    QVERIFY(!g->isHidden());
}

void TestAddrBookGui::failedOpenNeverWritesOver()
{
    const QString good = openBook(kFiveEntries);
    // An unsaved edit that the failed open below must still save into the good book.
    g->setTextMatrix(1, 0, QStringLiteral("Annie"));

    // A folder in place of the file cannot be read: the grid is left empty
    // and hidden, and no later save point writes anything there.
    const QString unreadable = f->progDir() + QStringLiteral("addrbooks/folder.csv");
    // mkpath makes a folder under the book's name, so opening it cannot read a file.
    QVERIFY(QDir().mkpath(unreadable));
    openAddressBook(m, unreadable);
    QVERIFY(readFile(good).contains("\"Annie\"")); // the book open before was saved first
    QCOMPARE(m->open_address_book, unreadable);
    QVERIFY(g->isHidden());
    // The heading is cleared as well, so nothing from the previous book remains to be saved under
    // the new name.
    QCOMPARE(g->TextMatrix(0, 0), QString());
    g->setTextMatrix(0, 0, QStringLiteral("typed")); // even with a name in the header
    // An explicit save point: it must leave the folder a folder even with a heading typed in.
    m->SaveAddressList();
    QVERIFY(QFileInfo(unreadable).isDir());

    // A missing file and an empty file are not created or written either.
    const QString missing = f->progDir() + QStringLiteral("addrbooks/missing.csv");
    // Open_CSV opens whatever open_book names, here a path that does not exist.
    m->open_book = missing;
    m->Open_CSV();
    g->setTextMatrix(0, 0, QStringLiteral("typed"));
    const QString empty = openBook(QByteArray());
    QVERIFY(!QFile::exists(missing));
    g->setTextMatrix(0, 0, QStringLiteral("typed"));
    openBook(kFiveEntries);
    QCOMPARE(readFile(empty), QByteArray());

    // Empty lines before the heading are no heading: the first line holding
    // anything names the columns, and the book is saved with its edits.
    const QString later = openBook("\r\n \r\nEmail\r\nann@x.org\r\n");
    QCOMPARE(g->TextMatrix(0, 0), QString("Email"));
    g->setTextMatrix(1, 0, QStringLiteral("changed@x.org"));
    openBook(kFiveEntries);
    // On save every field is quoted, an empty field is added at the end and lines end in CRLF.
    QCOMPARE(readFile(later), QByteArray("\"Email\",\"\"\r\n\"changed@x.org\",\"\"\r\n"));

    // A book whose first heading is empty is saved all the same.
    const QString unnamed = openBook(",Email\r\n0,ann@x.org\r\n");
    // The empty first heading is kept as an empty cell and written back as "".
    QCOMPARE(g->TextMatrix(0, 0), QString());
    g->setTextMatrix(1, 0, QStringLiteral("7"));
    openBook(kFiveEntries);
    QCOMPARE(readFile(unnamed), QByteArray("\"\",\"Email\",\"\"\r\n\"7\",\"ann@x.org\",\"\"\r\n"));

    // A one-column list names its column and is saved with its edits and
    // added entries.
    const QString single = openBook("Addresses\r\nann@x.org\r\n");
    QCOMPARE(g->TextMatrix(0, 0), QString("Addresses"));
    QCOMPARE(m->email_col, 0);
    g->setTextMatrix(1, 0, QStringLiteral("changed@x.org"));
    // A third row is added by hand, as a user adding an entry would.
    g->setRows(3);
    g->setTextMatrix(2, 0, QStringLiteral("added@x.org"));
    openBook(kFiveEntries);
    QCOMPARE(readFile(single), QByteArray("\"Addresses\",\"\"\r\n\"changed@x.org\",\"\"\r\n\"added@x.org\",\"\"\r\n"));
}

void TestAddrBookGui::editsAreSavedAtTheNextSavePoint()
{
    const QString path = openBook(kFiveEntries);
    // Row 2, column 1 is bo's last name, "Bee".
    g->setRow(2);
    g->setCol(1);
    // Setting the editor's text writes it into the current cell straight away.
    m->TextEdit->setText(QStringLiteral("say \"hi\", Jr"));
    // The new row takes the editor in the same column, so "Zed" lands in its last-name cell.
    m->AddAddressRow();
    m->TextEdit->setText(QStringLiteral("Zed"));
    QCOMPARE(readFile(path), kFiveEntries); // nothing is written while editing

    m->SaveAddressList();
    const QByteArray saved = readFile(path);
    // Inner quotes are doubled on saving, and the comma stays inside the quoted field.
    QVERIFY(saved.contains("\"bo\",\"say \"\"hi\"\", Jr\",\"bo@y.net\",\"2\",\"\"\r\n"));
    QVERIFY(saved.endsWith("\"\",\"Zed\",\"\",\"\",\"\"\r\n")); // the new row, edited in the same column

    // Reopened, every cell is back as it was, the quotes included.
    openAddressBook(m, path);
    QCOMPARE(g->TextMatrix(2, 1), QStringLiteral("say \"hi\", Jr"));
    // Seven rows: the heading, the five entries and the row added above.
    QCOMPARE(g->Rows(), 7);
    QCOMPARE(g->TextMatrix(6, 1), QStringLiteral("Zed"));
}

void TestAddrBookGui::cancelledOpenDialog()
{
    const QString path = openBook(kFiveEntries);
    // The palette is opened so the test can see the open button close it.
    m->emailaddress_Click();
    QVERIFY(FormEmail::isOpen());
    g->setTextMatrix(1, 0, QStringLiteral("Annie"));

    // An empty file name stands for a cancelled file dialog.
    filedialog_seam::setNextFileName(QString());
    m->Toolbar2_ButtonClick(QStringLiteral("open"));
    // The save point comes before the dialog, so even a cancelled open has written Annie and
    // closed the palette.
    QVERIFY(readFile(path).contains("\"Annie\""));
    QVERIFY(!FormEmail::isOpen());
    QCOMPARE(m->open_address_book, path);
    QCOMPARE(g->TextMatrix(1, 0), QStringLiteral("Annie"));

    // A name picked in the dialog is opened.
    const QString other = f->progDir() + QStringLiteral("addrbooks/picked.csv");
    writeFileOrFail(other, "First,Last,Email,\r\nPia,Q,p@q.org,\r\n");
    filedialog_seam::setNextFileName(other);
    // OpenProject_Click takes the same route as the toolbar's open button.
    m->OpenProject_Click();
    QCOMPARE(m->open_address_book, other);
    QCOMPARE(g->TextMatrix(1, 0), QStringLiteral("Pia"));
}

void TestAddrBookGui::editorWritesTheCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    // Each row gives the editor's text and what the cell gets: the cell keeps only what comes
    // before the first CR, LF or tab.
    QTest::newRow("plain") << "new@x.org" << "new@x.org";
    QTest::newRow("line break") << "first line\r\nsecond" << "first line";
    QTest::newRow("LF") << "first\nsecond" << "first";
    QTest::newRow("TAB") << "left\tright" << "left";
    QTest::newRow("empty") << "" << "";
}

void TestAddrBookGui::editorWritesTheCell()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    openBook(kFiveEntries);
    // Row 3, column 2 is Cy's empty e-mail cell.
    g->setRow(3);
    g->setCol(2);
    m->TextEdit->setText(text);
    QCOMPARE(g->TextMatrix(3, 2), cell);
    QCOMPARE(m->TextEdit->Text(), text); // the editor keeps what it holds
}

void TestAddrBookGui::typingIntoBookWithoutEntries_data()
{
    // The book column holds either "new", for a book made through the dialog, or the content of
    // the file openBook writes.
    QTest::addColumn<QString>("book"); // "new": from blank.dat; else the file's content
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    const QByteArray blank = "\"First Name\",\"Last Name\",\"Email\",\"\"\r\n";
    QTest::newRow("new book") << "new" << "Ann" << blank + "\"Ann\",\"\",\"\",\"\"\r\n";
    QTest::newRow("header-only file") << "Name,Email,\r\n" << "Bo"
                                      << QByteArray("\"Name\",\"Email\",\"\"\r\n\"Bo\",\"\",\"\"\r\n");
    // Emptying the cell once emptied the header's first cell, and with it
    // every later save.
    QTest::newRow("header-only file, cell emptied") << "Name,Email,\r\n" << ""
                                                    << QByteArray("\"Name\",\"Email\",\"\"\r\n\"\",\"\",\"\"\r\n");
}

// Keys typed into the editor of a book without entries go into an entry row.
void TestAddrBookGui::typingIntoBookWithoutEntries()
{
    QFETCH(QString, book);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    QString path;
    // The new book is made the way a user does it: the dialog's name field and its OK button.
    if (book == u"new") {
        path = f->progDir() + QStringLiteral("addrbooks/fresh%1.csv").arg(++books);
        DialogNewAddrBook dialog(m);
        dialog.show();
        dialog.Text1->setText(QFileInfo(path).fileName());
        dialog.OKButton->click();
        QCOMPARE(m->open_address_book, path);
    } else {
        path = openBook(book.toLatin1());
    }
    // The heading row is kept, so the test can show that typing never reaches it.
    const QStringList header = g->cells().first();
    QCOMPARE(g->Rows(), 2);
    // A book without entries is shown with one empty entry row, and that row is current.
    QCOMPARE(g->Row(), 1);

    // The user clicks the first entry cell and types.
    QVERIFY(QTest::qWaitForWindowExposed(m));
    // The model has no heading row: its row 0 is grid row 1, here the empty entry.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 0)).center());
    // The editor gets the focus after the click, possibly only once queued events have run, hence
    // the QTRY wait.
    QTRY_VERIFY(m->TextEdit->hasFocus());
    QTest::keyClicks(m->TextEdit, QStringLiteral("xyz"));
    // Ctrl+A and Backspace empty what was typed, so for the "cell emptied" row the entry ends up
    // empty while the heading stays whole.
    QTest::keyClick(m->TextEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m->TextEdit, Qt::Key_Backspace);
    QTest::keyClicks(m->TextEdit, typed);
    QCOMPARE(g->cells().first(), header);
    QCOMPARE(g->TextMatrix(1, 0), typed);

    // Opening another book saves this one, so the file can be compared.
    openBook(kFiveEntries); // a save point
    QCOMPARE(readFile(path), saved);
}

void TestAddrBookGui::editorLabelAndColour()
{
    // The "v " in front of "Card" matches the grid's sort mark, and the label below shows it
    // dropped: "Card :".
    openBook("First,v Card,Email,\r\nAnn,12,a@x.org,\r\nBo,13,b@x.org,\r\n");
    // Going to (2,0) before (1,1) makes the editor leave one cell for another, so clearing the old
    // cell's mark is exercised too.
    g->setRow(2);
    g->setCol(0);
    g->setRow(1);
    g->setCol(1);
    QCOMPARE(m->LabelEdit->text(), QStringLiteral("Card :"));
    QCOMPARE(m->TextEdit->Text(), QStringLiteral("12"));
    // The value the grid reports for the marked cell, and the one every later check of a marked
    // cell expects.
    QCOMPARE(g->CellBackColor(), 65535);
    QTRY_COMPARE(m->focusWidget(), m->TextEdit);

    // Typing goes straight into the cell.
    m->TextEdit->selectAll();
    QTest::keyClicks(m->TextEdit, QStringLiteral("99"));
    QCOMPARE(g->TextMatrix(1, 1), QStringLiteral("99"));

    // Leaving the cell clears its mark; a click marks and loads the new one.
    const QPoint cell = g->visualRect(g->model()->index(1, 2)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(g->Row(), 2);
    QCOMPARE(g->Col(), 2);
    QCOMPARE(g->CellBackColor(), 65535);
    QCOMPARE(m->TextEdit->Text(), QStringLiteral("b@x.org"));
    QCOMPARE(m->LabelEdit->text(), QStringLiteral("Email :"));
    // background takes grid rows and subtracts one to get model rows.
    const auto background = [&](int r, int c) {
        return g->model()->data(g->model()->index(r - 1, c), Qt::BackgroundRole);
    };
    QCOMPARE(background(1, 1), QVariant()); // the cell left behind is plain again
    QCOMPARE(background(2, 2).value<QColor>(), QColor(255, 255, 0));

    // While the find window steps through the grid the focus stays put.
    m->find_active = true;
    g->setFocus();
    g->setRow(1);
    QCOMPARE(m->focusWidget(), static_cast<QWidget *>(g));
    QCOMPARE(m->TextEdit->Text(), QStringLiteral("a@x.org"));
}

void TestAddrBookGui::editorKeys()
{
    openBook(kFiveEntries);
    g->setRow(1);
    g->setCol(0);

    // Row 1 is the first entry; Up would reach the heading, so the row stays.
    QTest::keyClick(m->TextEdit, Qt::Key_Up); // row 1: nothing moves
    QCOMPARE(g->Row(), 1);
    QTest::keyClick(m->TextEdit, Qt::Key_Right);
    QCOMPARE(g->Col(), 1);
    QTRY_COMPARE(m->focusWidget(), m->TextEdit);
    QCOMPARE(m->TextEdit->Text(), QStringLiteral("Lee"));
    QTest::keyClick(m->TextEdit, Qt::Key_Down);
    QCOMPARE(g->Row(), 2);
    QCOMPARE(m->TextEdit->Text(), QStringLiteral("Bee"));
    QTest::keyClick(m->TextEdit, Qt::Key_Left);
    QCOMPARE(g->Col(), 0);
    QTest::keyClick(m->TextEdit, Qt::Key_Up);
    QCOMPARE(g->Row(), 1);
    // Back at (1,0) the cell is marked again and still holds "Ann".
    QCOMPARE(g->CellBackColor(), 65535);
    QCOMPARE(g->TextMatrix(1, 0), QStringLiteral("Ann"));

    // Down, then Enter, on the last row add an empty entry and edit it.
    g->setRow(5);
    QTest::keyClick(m->TextEdit, Qt::Key_Down);
    // Down on the last row appends an empty entry: Rows() goes from 6 to 7, and row 6 becomes
    // current with an empty editor.
    QCOMPARE(g->Rows(), 7);
    QCOMPARE(g->Row(), 6);
    QCOMPARE(m->TextEdit->Text(), QString());
    QCOMPARE(g->CellBackColor(), 65535);
    QTest::keyClicks(m->TextEdit, QStringLiteral("Gil"));
    // Return on the new last row appends another entry (8 rows) and moves to row 7, while "Gil"
    // stays in row 6.
    QTest::keyClick(m->TextEdit, Qt::Key_Return);
    QCOMPARE(g->Rows(), 8);
    QCOMPARE(g->Row(), 7);
    QCOMPARE(g->TextMatrix(6, 0), QStringLiteral("Gil"));
    QVERIFY(g->RowIsVisible(7));
    QCOMPARE(m->TextEdit->Text(), QString()); // Enter typed nothing
    // Enter on another row moves down.
    g->setRow(2);
    // The keypad's Enter acts as Return; on row 2, which is not the last row, it only moves down
    // and adds no row.
    QTest::keyClick(m->TextEdit, Qt::Key_Enter);
    QCOMPARE(g->Row(), 3);
    QCOMPARE(g->Rows(), 8);
}

void TestAddrBookGui::shiftTab()
{
    openBook(kFiveEntries);
    g->setRow(2);
    g->setCol(2);
    // QTest sends Backtab with Shift as a keyboard does; each one moves one column to the left.
    QTest::keyClick(m->TextEdit, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(g->Col(), 1);
    QTRY_COMPARE(m->focusWidget(), m->TextEdit);
    QCOMPARE(m->TextEdit->Text(), QStringLiteral("Bee"));
    QTest::keyClick(m->TextEdit, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(g->Col(), 0);
    // In column 0 the focus stays on the grid.
    QTest::keyClick(m->TextEdit, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(g->Col(), 0);
    QTRY_COMPARE(m->focusWidget(), static_cast<QWidget *>(g));
    QCOMPARE(m->TextEdit->Text(), QStringLiteral("bo"));
}

void TestAddrBookGui::headerPressSorts()
{
    const QString path = openBook(kFiveEntries);
    QHeaderView *h = g->horizontalHeader();
    const auto press = [&](int c) {
        // The centre of section c in the header viewport's coordinates, whatever the column widths
        // are.
        const QPoint p(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
    };
    // A current row is set first, because the checks expect the editor to be loaded again after
    // the press.
    g->setRow(1);
    press(2);
    // The pressed heading gets "^ " while the other headings stay plain: an ascending sort.
    QCOMPARE(g->TextMatrix(0, 2), QStringLiteral("^ Email"));
    QCOMPARE(g->TextMatrix(0, 0), QStringLiteral("First Name"));
    QCOMPARE(column(2), (QStringList{"", "ann@x.org", "bo@y.net", "cy@z.com", "Joann@x.org"}));
    // Whole rows move: column 0 follows the order of the addresses.
    QCOMPARE(column(0), (QStringList{"Cy", "Ann", "bo", "Eve", "Dora"}));
    // sort_dir reads 5 after this ascending sort and 6 after the descending one below.
    QCOMPARE(m->sort_dir, 5);
    QCOMPARE(m->last_sort_col, 2);
    QCOMPARE(m->last_sort_header, QStringLiteral("Email"));
    QCOMPARE(m->LabelEdit->text(), QStringLiteral("Email :"));
    QCOMPARE(g->CellBackColor(), 65535); // the click after the press marks the cell again

    // A second press on the same column reverses the order and shows "v ".
    press(2);
    QCOMPARE(g->TextMatrix(0, 2), QStringLiteral("v Email"));
    QCOMPARE(column(2), (QStringList{"Joann@x.org", "cy@z.com", "bo@y.net", "ann@x.org", ""}));
    QCOMPARE(m->sort_dir, 6);

    // Pressing another column drops the mark from Email and sorts the new column ascending.
    press(0);
    QCOMPARE(g->TextMatrix(0, 2), QStringLiteral("Email"));
    QCOMPARE(g->TextMatrix(0, 0), QStringLiteral("^ First Name"));
    QCOMPARE(column(0), (QStringList{"Ann", "bo", "Cy", "Dora", "Eve"}));

    // The file gets the plain name.
    m->SaveAddressList();
    QVERIFY(readFile(path).startsWith("\"First Name\",\"Last Name\",\"Email\",\"Phone\",\"\"\r\n\"Ann\""));

    // After an open, column 0 is the sorted column: its first press flips the
    // direction kept from before (descending after an ascending sort).
    openBook(kFiveEntries);
    // The direction kept from the last sort is ascending, so the first press on column 0 sorts it
    // descending.
    QCOMPARE(m->sort_dir, 5);
    press(0);
    QCOMPARE(g->TextMatrix(0, 0), QStringLiteral("v First Name"));
    QCOMPARE(column(0), (QStringList{"Eve", "Dora", "Cy", "bo", "Ann"}));

    // A press below the header sorts nothing.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, 2));
    QCOMPARE(g->TextMatrix(0, 0), QStringLiteral("v First Name"));
}

void TestAddrBookGui::deleteEntries_data()
{
    // row and rowSel bound the selected block in either order; asked counts the questions shown;
    // current is the row left current.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("rowSel");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("current");
    // A single entry is deleted without a question; row 2 then holds Cy.
    QTest::newRow("one entry, no question") << 2 << 2 << QList<MsgAnswer>{} << QStringList{"Ann", "Cy", "Dora", "Eve"}
                                            << 0 << 2;
    // Rows 2 to 4 (bo, Cy, Dora) go after one Yes, and row 2 is then Eve.
    QTest::newRow("a block, asked once") << 2 << 4 << QList<MsgAnswer>{MsgAnswer::Yes}
                                         << QStringList{"Ann", "Eve"} << 1 << 2;
    QTest::newRow("a block selected upwards") << 4 << 2 << QList<MsgAnswer>{MsgAnswer::Yes}
                                              << QStringList{"Ann", "Eve"} << 1 << 2;
    QTest::newRow("No keeps the block") << 2 << 4 << QList<MsgAnswer>{MsgAnswer::No}
                                        << QStringList{"Ann", "bo", "Cy", "Dora", "Eve"} << 1 << 2;
    // Rows 3 to 5 leave only two entries, so row 2, the last one left, becomes current.
    QTest::newRow("block at the end: the row above becomes current")
        << 3 << 5 << QList<MsgAnswer>{MsgAnswer::Yes} << QStringList{"Ann", "bo"} << 1 << 2;
    QTest::newRow("last entry alone") << 5 << 5 << QList<MsgAnswer>{} << QStringList{"Ann", "bo", "Cy", "Dora"} << 0
                                      << 4;
    // Deleting all five leaves one empty entry as row 1; the test checks its address cell as well.
    QTest::newRow("every entry: one empty entry stays")
        << 1 << 5 << QList<MsgAnswer>{MsgAnswer::Yes} << QStringList{""} << 1 << 1;
}

void TestAddrBookGui::deleteEntries()
{
    QFETCH(int, row);
    QFETCH(int, rowSel);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(QStringList, left);
    QFETCH(int, asked);
    QFETCH(int, current);
    openBook(kFiveEntries);
    g->setRow(row);
    g->setRowSel(rowSel);
    // The answers are queued before the menu item runs, because the question is asked during
    // trigger().
    msgbox_seam::setNextAnswers(answers);
    m->menuItem(QStringLiteral("deleteadd"))->trigger();
    QCOMPARE(column(0), left);
    QCOMPARE(msgbox_seam::shownTexts().size(), asked);
    if (asked)
        QCOMPARE(msgbox_seam::shownTexts().first(), QStringLiteral("Delete the selected addresses?"));
    QCOMPARE(g->Row(), current);
    // Whatever row ends up current, the editor holds its cell in the current column.
    QCOMPARE(m->TextEdit->Text(), g->TextMatrix(current, g->Col()));
    // Only the row that deletes every entry expects an empty e-mail column too.
    if (left == QStringList{""})
        QCOMPARE(column(2), QStringList{""});
}

void TestAddrBookGui::newBook_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QList<MsgAnswer>>("answers");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("message");
    const QString overwrite = QStringLiteral("An address book with this name already exists. Do you want to overwrite it?");
    const QString invalid = QStringLiteral(
        "Unable to create address book. Please check to make sure you have entered a valid file name.");
    // The name is trimmed and ".csv" is added when it has no extension.
    QTest::newRow("blanks around the name") << " friends " << "friends.csv" << false << QList<MsgAnswer>{} << true
                                            << QString();
    // An extension typed as ".CSV" is kept as it was typed, with no second ".csv".
    QTest::newRow("extension kept") << "Family.CSV" << "Family.CSV" << false << QList<MsgAnswer>{} << true
                                    << QString();
    QTest::newRow("existing, Yes") << "old" << "old.csv" << true << QList<MsgAnswer>{MsgAnswer::Yes} << true
                                   << overwrite;
    QTest::newRow("existing, No") << "old" << "old.csv" << true << QList<MsgAnswer>{MsgAnswer::No} << false
                                  << overwrite;
    // A name that leads out of the address-book folder is refused with the invalid-name message.
    QTest::newRow("outside the folder") << "../escaped" << "../escaped.csv" << false << QList<MsgAnswer>{} << false
                                        << invalid;
    // Trimmed to nothing, the name is invalid; file is then empty, so path is the folder itself.
    QTest::newRow("only blanks") << "   " << "" << false << QList<MsgAnswer>{} << false << invalid;
}

void TestAddrBookGui::newBook()
{
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QFETCH(bool, exists);
    QFETCH(QList<MsgAnswer>, answers);
    QFETCH(bool, created);
    QFETCH(QString, message);
    const QString dir = f->progDir() + QStringLiteral("addrbooks/");
    const QString path = dir + file;
    const QString before = openBook(kFiveEntries);
    g->setTextMatrix(1, 0, QStringLiteral("Annie"));
    // Removed first, so a file left by an earlier row cannot decide the outcome.
    QFile::remove(path);
    const QByteArray old = "\"Name\",\"Email\",\"\"\r\n\"Old\",\"o@x.org\",\"\"\r\n";
    if (exists)
        writeFileOrFail(path, old);

    DialogNewAddrBook dialog(m);
    dialog.show();
    dialog.Text1->setText(typed);
    msgbox_seam::setNextAnswers(answers);
    dialog.OKButton->click();

    QCOMPARE(msgbox_seam::shownTexts(), message.isEmpty() ? QStringList{} : QStringList{message});
    if (created) {
        // The open book is saved before anything is created, so Annie reaches its file.
        QVERIFY(readFile(before).contains("\"Annie\"")); // saved before the new one opened
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.isHidden());
        // A new book starts as a copy of blank.dat.
        QCOMPARE(readFile(path), readFile(f->progDir() + QStringLiteral("blank.dat")));
        QCOMPARE(m->open_address_book, path);
        // open_book is cleared once the new book is open.
        QCOMPARE(m->open_book, QString());
        QCOMPARE(g->TextMatrix(0, 2), QStringLiteral("Email"));
    } else {
        // Refused or declined, the dialog stays open and keeps the typed name.
        QVERIFY(dialog.isVisible()); // the user can type another name
        QCOMPARE(dialog.Text1->Text(), typed);
        QCOMPARE(m->open_address_book, before);
        // An existing file keeps its old content; when the name was empty, path is the folder and
        // its existence says nothing.
        if (exists)
            QCOMPARE(readFile(path), old);
        else if (!file.isEmpty())
            QVERIFY(!QFile::exists(path));
    }
}

void TestAddrBookGui::newBookDialogButtons()
{
    DialogNewAddrBook dialog(m);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Address Book"));
    // OK is disabled while the name field is empty and enabled by any text.
    QVERIFY(!dialog.OKButton->isEnabled());
    QVERIFY(dialog.OKButton->isDefault());
    dialog.Text1->setText(QStringLiteral("x"));
    QVERIFY(dialog.OKButton->isEnabled());
    dialog.Text1->setText(QString());
    QVERIFY(!dialog.OKButton->isEnabled());
    dialog.show();
    const QString opened = m->open_address_book;
    // Cancel rejects the dialog and leaves the open book as it was.
    dialog.CancelButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(m->open_address_book, opened);

    // The menu item saves the open book and shows the dialog modally.
    g->setTextMatrix(1, 0, QStringLiteral("Before new"));
    bool shown = false;
    // A zero timer fires inside the modal loop that FileNewProject_Click starts; clicking Cancel
    // ends that loop, so the call below returns.
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<DialogNewAddrBook *>(QApplication::activeModalWidget());
        shown = d != nullptr;
        if (d)
            d->CancelButton->click();
    });
    m->FileNewProject_Click();
    QVERIFY(shown);
    // The menu item saved the open book before it showed the dialog.
    QVERIFY(readFile(opened).contains("\"Before new\""));
}

void TestAddrBookGui::questionsTakeTheirDefault_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<bool>("done"); // the book overwritten, the block deleted
    // Overwrite defaults to No, so Return keeps the file; delete defaults to Yes, so Return
    // deletes; Escape keeps things in both cases.
    QTest::newRow("overwrite: Enter keeps the book") << "overwrite" << int(Qt::Key_Return) << "No" << false;
    QTest::newRow("overwrite: Escape keeps the book") << "overwrite" << int(Qt::Key_Escape) << "No" << false;
    QTest::newRow("delete: Enter deletes the block") << "delete" << int(Qt::Key_Return) << "Yes" << true;
    QTest::newRow("delete: Escape keeps the block") << "delete" << int(Qt::Key_Escape) << "Yes" << false;
}

// The real message box, answered with a key.
void TestAddrBookGui::questionsTakeTheirDefault()
{
    QFETCH(QString, question);
    QFETCH(int, key);
    QFETCH(QString, defaultButton);
    QFETCH(bool, done);
    // Clearing drops the automatic OK answer that init set, so the real message box comes up and
    // takes the key.
    msgbox_seam::clear();
    test::MessageBoxSeen seen;
    const QString opened = openBook(kFiveEntries);

    if (question == u"overwrite") {
        const QString path = f->progDir() + QStringLiteral("addrbooks/kept.csv");
        const QByteArray old = "\"Name\",\"Email\",\"\"\r\n\"Old\",\"o@x.org\",\"\"\r\n";
        writeFileOrFail(path, old);
        DialogNewAddrBook dialog(m);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.Text1->setText(QStringLiteral("kept"));
        // Armed before the action, because the box is modal and the call that shows it does not
        // return until it is answered.
        test::pressOnNextMessageBox(Qt::Key(key), &seen);
        // Return in the name field presses OK, the dialog's default button.
        QTest::keyClick(dialog.Text1, Qt::Key_Return); // OK is the dialog's default button
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("An address book with this name already exists. Do you want to overwrite it?"));
        QCOMPARE(dialog.isVisible(), !done);
        QCOMPARE(readFile(path) == old, !done);
        // Only an overwrite opens the new book; otherwise the book opened at the start stays open.
        QCOMPARE(m->open_address_book, done ? path : opened);
    } else {
        g->setRow(2);
        g->setRowSel(4);
        test::pressOnNextMessageBox(Qt::Key(key), &seen);
        m->menuItem(QStringLiteral("deleteadd"))->trigger();
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("Delete the selected addresses?"));
        QCOMPARE(column(0), done ? QStringList({"Ann", "Eve"}) : QStringList({"Ann", "bo", "Cy", "Dora", "Eve"}));
    }
    QCOMPARE(seen.defaultButton, defaultButton);
    // The automatic OK answer is set again for the tests after this one.
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
}

void TestAddrBookGui::palette()
{
    // Rows A to E hold two equal addresses, one empty address and two that differ only in case.
    openBook("First,Last,Email,\r\nA,,bob@x.org,\r\nB,,Ann@x.org,\r\nC,,,\r\nD,,bob@x.org,\r\nE,,ann@x.org,\r\n");
    QVERIFY(!FormEmail::isOpen());
    // With no palette open, setLeftIfOpen does nothing and does not create one.
    FormEmail::setLeftIfOpen(300); // asking or placing never opens it
    QVERIFY(!FormEmail::isOpen());

    m->menuItem(QStringLiteral("emailaddress"))->trigger();
    FormEmail *p = FormEmail::instance();
    QVERIFY(p);
    QVERIFY(p->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(p->windowTitle(), QStringLiteral("Email Addresses"));
    QVERIFY(!p->parentWidget());
    QStringList listed;
    for (int i = 0; i < p->Combo1->ListCount(); ++i)
        listed << p->Combo1->List(i);
    // The list is sorted, the empty address comes first and duplicates are kept.
    QCOMPARE(listed, (QStringList{"", "Ann@x.org", "ann@x.org", "bob@x.org", "bob@x.org"}));
    // Nothing is selected when the palette opens, so no address is picked.
    QCOMPARE(p->Combo1->ListIndex(), -1);
    QCOMPARE(FormEmail::pickedAddress(), QString());

    // A second request neither makes a second window nor rebuilds the list.
    g->setTextMatrix(1, 2, QStringLiteral("changed@x.org"));
    m->CommandTo_Click();
    QCOMPARE(FormEmail::instance(), p);
    QCOMPARE(p->Combo1->List(3), QStringLiteral("bob@x.org"));
    // Exactly one visible palette exists among all top-level windows.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget *w) { return qobject_cast<FormEmail *>(w) && !w->isHidden(); }),
             1);

    // Asked for a left edge of 1500, the palette ends at x 100, the placement this test expects.
    FormEmail::setLeftIfOpen(1500);
    QCOMPARE(p->x(), 100);

    // A stale e-mail column gives an empty list rather than a failure.
    m->UnloadAddressPalette();
    QVERIFY(!FormEmail::isOpen());
    const auto saved = m->email_col;
    // Column 42 does not exist in this five-column grid.
    m->email_col = 42;
    m->emailaddress_Click();
    QCOMPARE(FormEmail::instance()->Combo1->ListCount(), 0);
    FormEmail::unload();
    // email_col holds no column at all after reset(); the palette again opens with an empty list.
    m->email_col.reset();
    m->emailaddress_Click();
    QCOMPARE(FormEmail::instance()->Combo1->ListCount(), 0);
    FormEmail::unload();
    // The real column is restored for the rest of the test and the tests after it.
    m->email_col = saved;

    // Closed by its own close box, it is gone.
    m->emailaddress_Click();
    QPointer<FormEmail> closing = FormEmail::instance();
    // Closing hides the palette at once, so isOpen() is false, while the object is deleted later,
    // which the QTRY wait observes.
    closing->close();
    QVERIFY(!FormEmail::isOpen());
    QTRY_VERIFY(closing.isNull());
}

void TestAddrBookGui::paletteFollowsOpenedBook()
{
    openBook("First,Last,Email,\r\nA,,a@x.org,\r\n");
    m->emailaddress_Click();
    // The QPointer shows whether this window is deleted when the next book opens.
    QPointer<FormEmail> first = FormEmail::instance();
    openBook("First,Last,Email,\r\nB,,b@x.org,\r\nC,,c@x.org,\r\n");
    QVERIFY(FormEmail::isOpen());
    QCOMPARE(FormEmail::instance()->Combo1->ListCount(), 2);
    QCOMPARE(FormEmail::instance()->Combo1->List(0), QStringLiteral("b@x.org"));
    QTRY_VERIFY(first.isNull());

    // A failed open leaves it closed.
    openAddressBook(m, f->progDir() + QStringLiteral("addrbooks/not-there.csv"));
    QVERIFY(!FormEmail::isOpen());
}

void TestAddrBookGui::editorWritesOnlyTheCellItLoaded_data()
{
    // before names what happened last; label is the editor's label afterwards; written says
    // whether the next key reaches a cell.
    QTest::addColumn<QString>("before"); // what happened last before the keys
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("written");
    // Right after an open the editor is tied to no cell: the label is empty and typing writes
    // nothing.
    QTest::newRow("a book opened") << "open" << "" << false;
    QTest::newRow("a cell clicked") << "click" << "Email :" << true;
    // An accepted import also unties the editor; a cancelled one leaves it on the cell that was
    // clicked.
    QTest::newRow("an import") << "import" << "" << false;
    QTest::newRow("an import cancelled") << "import cancelled" << "Email :" << true;
    QTest::newRow("a sort, then the click after the press") << "sort" << "Email :" << true;
    // A column without a heading gives an empty label, yet the editor still writes its cell.
    QTest::newRow("a column without a name") << "nameless" << "" << true;
}

void TestAddrBookGui::editorWritesOnlyTheCellItLoaded()
{
    QFETCH(QString, before);
    QFETCH(QString, label);
    QFETCH(bool, written);
    // "Name,,Email" leaves column 1 without a heading.
    const QString path = openBook(before == u"nameless" ? QByteArray("Name,,Email,\r\nAnn,x,a@x.org,\r\n")
                                                        : kFiveEntries);
    if (before != u"open") {
        g->setRow(1);
        g->setCol(before == u"nameless" ? 1 : 2);
        // The click loads the cell into the editor, as a user's click does.
        m->MSFlexGrid1_Click();
    }
    if (before.startsWith(u"import")) {
        const QString other = f->progDir() + QStringLiteral("addrbooks/import.csv");
        writeFileOrFail(other, "First,Last,Email,\r\nGus,Hay,g@x.org,\r\n");
        filedialog_seam::setNextFileName(other);
        // OK accepts the import of Gus, Cancel abandons it.
        onNextModal<DialogImport>(this, [before](DialogImport *d) {
            (before == u"import" ? d->OKButton : d->CancelButton)->click();
        });
        m->ImportAddressList();
        // An accepted import adds Gus: seven rows instead of six.
        QCOMPARE(g->Rows(), before == u"import" ? 7 : 6);
    } else if (before == u"sort") {
        // The press sorts by Email ascending, so Cy's empty address comes first and the click
        // loads it.
        m->MSFlexGrid1_MouseDown(1, 0, 10, 10); // on the header of Email: its empty cell comes first
        m->MSFlexGrid1_Click();
        QCOMPARE(m->TextEdit->Text(), QString());
    }
    // Snapshots taken so the only expected change is the one key at the current cell.
    const QList<QStringList> cells = g->cells();
    const QString shown = m->TextEdit->Text();
    QCOMPARE(m->LabelEdit->text(), label);

    m->TextEdit->setFocus();
    // end(false) puts the cursor after the text without selecting it, so "Q" is appended rather
    // than replacing it.
    m->TextEdit->end(false);
    QTest::keyClicks(m->TextEdit, QStringLiteral("Q"));
    QCOMPARE(m->TextEdit->Text(), shown + u'Q');
    QList<QStringList> expected = cells;
    // Only the current cell may change, and only when the editor is tied to it.
    if (written)
        expected[g->Row()][g->Col()] = shown + u'Q';
    QCOMPARE(g->cells(), expected);
    QCOMPARE(m->LabelEdit->text(), label);
    if (!written) {
        // Even after a save point, the Q must not reach the file, since in a saved field it would
        // stand before the closing quote.
        openBook(kFiveEntries); // a save point
        QCOMPARE(readFile(path).contains("Q\""), false);
    }
}

void TestAddrBookGui::emptyEntryOfBookWithoutEntries_data()
{
    // Steps: "type X" into the cell the editor holds, "cell R C" clicked,
    // "add" (Ctrl+I), "sort C" (a press on column C's header), "delete R".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("saved");
    // The empty entry the program adds is not written unless somebody typed into it: only the
    // heading is saved.
    QTest::newRow("nobody typed") << QStringList{} << kHeaderOnly;
    QTest::newRow("clicked, nothing typed") << QStringList{"cell 1 0", "cell 1 2"} << kHeaderOnly;
    QTest::newRow("typed into it") << QStringList{"cell 1 2", "type a@x.org"}
                                   << kHeaderOnly + "\"\",\"\",\"a@x.org\",\"\"\r\n";
    QTest::newRow("typed into it, then emptied")
        << QStringList{"cell 1 0", "type A", "type "} << kHeaderOnly + "\"\",\"\",\"\",\"\"\r\n";
    QTest::newRow("an entry added below it and filled")
        << QStringList{"add", "cell 2 0", "type Bo"} << kHeaderOnly + "\"Bo\",\"\",\"\",\"\"\r\n";
    QTest::newRow("an entry added and left empty")
        << QStringList{"add"} << kHeaderOnly + "\"\",\"\",\"\",\"\"\r\n";
    // Sorted descending by last name, the empty entry goes last.
    QTest::newRow("sorted to the end")
        << QStringList{"add", "cell 2 0", "type Al", "cell 2 1", "type a", "add", "cell 3 0", "type Bo", "cell 3 1",
                       "type b", "sort 1", "sort 1"}
        << kHeaderOnly + "\"Bo\",\"b\",\"\",\"\"\r\n\"Al\",\"a\",\"\",\"\"\r\n";
    QTest::newRow("sorted to the end, an entry above it deleted")
        << QStringList{"add", "cell 2 0", "type Al", "cell 2 1", "type a", "add", "cell 3 0", "type Bo", "cell 3 1",
                       "type b", "sort 1", "sort 1", "delete 1"}
        << kHeaderOnly + "\"Al\",\"a\",\"\",\"\"\r\n";
    // Deleting row 1, the empty entry, leaves Bo as the only entry.
    QTest::newRow("deleted, the entry below stays")
        << QStringList{"add", "cell 2 0", "type Bo", "delete 1"} << kHeaderOnly + "\"Bo\",\"\",\"\",\"\"\r\n";
}

// The program gives a book without entries one empty entry; the file gets it
// only once somebody typed into it.
void TestAddrBookGui::emptyEntryOfBookWithoutEntries()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, saved);
    const QString path = openBook(kHeaderOnly);
    QCOMPARE(g->Rows(), 2);
    for (const QString &step : steps) {
        // mid(5) takes everything after "type ", so the text may contain spaces, and "type " gives
        // an empty string.
        const QStringList w = step.split(u' ');
        if (w[0] == u"type") {
            m->TextEdit->setText(step.mid(5));
        } else if (w[0] == u"cell") {
            g->setRow(w[1].toInt());
            g->setCol(w[2].toInt());
            // Each click loads the cell into the editor, so the next "type" step writes there.
            m->MSFlexGrid1_Click();
        } else if (w[0] == u"add") {
            m->menuItem(QStringLiteral("newaddress"))->trigger();
        } else if (w[0] == u"sort") {
            // The column is set first, because the mouse-down and click pair sorts the current
            // column, as a press on its heading does.
            g->setCol(w[1].toInt());
            m->MSFlexGrid1_MouseDown(1, 0, 10, 10);
            m->MSFlexGrid1_Click();
        } else if (w[0] == u"delete") {
            g->setRow(w[1].toInt());
            // DeleteSelectedAddresses deletes the current row; no block is selected here.
            m->DeleteSelectedAddresses();
        }
    }
    // Saved once explicitly; the second save below must give the same bytes.
    m->SaveAddressList();
    QCOMPARE(readFile(path), saved);
    // Saved again (the next save point), the file stays the same.
    openBook(kFiveEntries);
    QCOMPARE(readFile(path), saved);
}

void TestAddrBookGui::savePointThatCannotWrite_data()
{
    QTest::addColumn<QString>("savePoint");
    QTest::addColumn<bool>("writable");
    // The answer is stored as an int of MsgAnswer; none (OK) marks rows where no question is
    // expected.
    QTest::addColumn<int>("answer"); // to the question whether to go on without the changes
    QTest::addColumn<bool>("goesOn");
    const int none = int(MsgAnswer::OK);
    QTest::newRow("opening another book, changes kept") << "open" << false << int(MsgAnswer::No) << false;
    QTest::newRow("opening another book, changes given up") << "open" << false << int(MsgAnswer::Yes) << true;
    QTest::newRow("creating a book, changes kept") << "new" << false << int(MsgAnswer::No) << false;
    QTest::newRow("creating a book, changes given up") << "new" << false << int(MsgAnswer::Yes) << true;
    QTest::newRow("starting an import") << "import" << false << none << true;
    QTest::newRow("opening another book, writable") << "open" << true << none << true;
    QTest::newRow("starting an import, writable") << "import" << true << none << true;
}

// A book that cannot be written at a save point: the user is told; where the
// grid would be emptied, the user is asked first and No keeps the typed rows
// in the grid, the same book open.
void TestAddrBookGui::savePointThatCannotWrite()
{
    QFETCH(QString, savePoint);
    QFETCH(bool, writable);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    const QString path = openBook(kFiveEntries);
    g->setTextMatrix(1, 0, QStringLiteral("Annie"));
    // Afterwards the check below finds a folder at the book's path, so no save can write it.
    if (!writable)
        QVERIFY(makeUnwritable(path));
    // Queued before the save point, which asks during the call that triggers it.
    msgbox_seam::setNextAnswers({MsgAnswer(answer)});

    bool dialogShown = false;
    if (savePoint == u"open") {
        openBook(kFiveEntries);
    } else if (savePoint == u"new") {
        // The dialog appears only when the user gave up the changes, so dialogShown must come out
        // equal to goesOn.
        onNextModal<DialogNewAddrBook>(this, [&dialogShown](DialogNewAddrBook *d) {
            dialogShown = true;
            d->CancelButton->click();
        });
        m->menuItem(QStringLiteral("FileNewProject"))->trigger();
        QTRY_COMPARE(dialogShown, goesOn);
    } else {
        // An import is cancelled at its file dialog, so only the save point that precedes it runs.
        filedialog_seam::setNextFileName(QString()); // the import is cancelled at its file dialog
        m->menuItem(QStringLiteral("Import"))->trigger();
    }
    const QString name = QFileInfo(path).fileName();
    // An import only tells the user; opening and creating also ask whether to go on.
    const bool asked = !writable && savePoint != u"import";
    // For "book3.csv" that can't be written and an open, the text is the save message with " Close
    // it all the same and lose them?" appended.
    const QString told = kCannotSave.arg(name) + (asked ? QStringLiteral(" Close it all the same and lose them?") : QString());
    QCOMPARE(msgbox_seam::shownTexts(), writable ? QStringList() : QStringList{told});
    if (writable)
        QVERIFY(readFile(path).contains("\"Annie\""));
    else
        QVERIFY(QFileInfo(path).isDir());
    // The book stays open unless the user gave up the changes for an open; creating is cancelled
    // in its dialog, so the book stays either way.
    QCOMPARE(m->open_address_book == path, !goesOn || savePoint != u"open");
    if (!goesOn)
        QCOMPARE(g->TextMatrix(1, 0), QStringLiteral("Annie"));
    // Yes lets the final open leave the unwritable book even when it is still open.
    msgbox_seam::setNextAnswers({MsgAnswer::Yes});
    openBook(kFiveEntries); // the next test starts from a book that can be written
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
}

void TestAddrBookGui::bookThatCannotBeReadTakesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("UTF-16") << "utf16";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("missing") << "missing";
}

void TestAddrBookGui::bookThatCannotBeReadTakesNothing()
{
    QFETCH(QString, kind);
    const QString path = f->progDir() + QStringLiteral("addrbooks/unread-%1.csv").arg(kind);
    QByteArray bytes;
    if (kind == u"utf16") {
        // FF FE is the UTF-16 little-endian byte order mark; each ASCII byte after it is followed
        // by a zero byte.
        bytes = QByteArray("\xFF\xFE", 2);
        for (const char ch : QByteArray("\"First\",\"Email\",\"\"\r\n\"Ann\",\"a@x.org\",\"\"\r\n"))
            bytes += QByteArray(1, ch) + QByteArray(1, '\0');
        writeFileOrFail(path, bytes);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    }
    // The palette is opened first, so the test can see the failed open close it.
    m->emailaddress_Click();
    openAddressBook(m, path);
    const QString said = kind == u"missing" ? kDoesNotExist : kCannotRead;
    // One message only: "does not exist" for a missing file, "unable to read" for the others.
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{said.arg(QFileInfo(path).fileName())});
    QCOMPARE(m->open_address_book, path);
    QVERIFY(g->isHidden());
    QVERIFY(!FormEmail::isOpen());
    // The grid after the failed open, which none of the steps below may change.
    const QList<QStringList> cleared = g->cells();

    // Ctrl+I, keys and Down in the editor, Ctrl+M, an import, a paste.
    m->menuItem(QStringLiteral("newaddress"))->trigger();
    m->TextEdit->setFocus();
    QTest::keyClicks(m->TextEdit, QStringLiteral("b@x.org"));
    QTest::keyClick(m->TextEdit, Qt::Key_Down);
    m->TextEdit->setText(QStringLiteral("pasted"));
    m->menuItem(QStringLiteral("addfrommsg"))->trigger();
    // A marker: if the import ran, it would set import_file to the chosen file.
    m->import_file = QStringLiteral("untouched");
    const QString other = f->progDir() + QStringLiteral("addrbooks/import.csv");
    writeFileOrFail(other, "First,Last,Email,\r\nGus,Hay,g@x.org,\r\n");
    filedialog_seam::setNextFileName(other);
    // The import may never show its dialog, so the watch is deleted explicitly below; if it
    // already removed itself, the QPointer is null and delete does nothing.
    QPointer<QTimer> importWatch =
        onNextModal<DialogImport>(this, [](DialogImport *d) { d->OKButton->click(); });
    m->menuItem(QStringLiteral("Import"))->trigger();
    delete importWatch.data();
    QCOMPARE(m->import_file, QStringLiteral("untouched"));
    m->import_file.clear();
    filedialog_seam::clear();
    QCOMPARE(g->cells(), cleared);
    // None of these steps showed another message.
    QCOMPARE(msgbox_seam::shownTexts().size(), 1);
    QCOMPARE(m->LabelEdit->text(), QString());

    // The folder stays a folder, the UTF-16 bytes stay as written and the missing file is not
    // created.
    openBook(kFiveEntries); // a save point: the book that was not read is not written
    QCOMPARE(msgbox_seam::shownTexts().size(), 1);
    if (kind == u"utf16")
        QCOMPARE(readFile(path), bytes);
    else if (kind == u"folder")
        QVERIFY(QFileInfo(path).isDir());
    else
        QVERIFY(!QFileInfo::exists(path));
}

// A new book in a folder that cannot take it: the dialog says so and stays,
// and the book that was open stays open.
void TestAddrBookGui::newBookThatCannotBeCreated()
{
    const QString before = openBook(kFiveEntries);
    // A file where the address-book folder should be: nothing can be made in
    // it, whoever runs the test.
    QTemporaryDir prog;
    QVERIFY(prog.isValid());
    // A plain file named addrbooks stands where the folder should be, so no book can be created
    // inside it.
    writeFileOrFail(prog.path() + QStringLiteral("/addrbooks"), "not a folder");
    // blank.dat is copied, so only the blocked folder can make the creation fail.
    QVERIFY(QFile::copy(f->progDir() + QStringLiteral("blank.dat"), prog.path() + QStringLiteral("/blank.dat")));
    const QString mainDir = m->main_dir;
    // main_dir is changed for the one click only and set back right after it, before any check can
    // fail, so later tests use the real folder.
    m->main_dir = prog.path() + u'/';

    DialogNewAddrBook dialog(m);
    dialog.show();
    dialog.Text1->setText(QStringLiteral("fresh"));
    dialog.OKButton->click();
    m->main_dir = mainDir;
    QCOMPARE(msgbox_seam::shownTexts(),
             QStringList{"Unable to create address book. Please check to make sure you have entered a valid file name."});
    QVERIFY(dialog.isVisible());
    QCOMPARE(m->open_address_book, before);
    QVERIFY(!g->isHidden());
    QCOMPARE(g->TextMatrix(1, 0), QStringLiteral("Ann"));
    QCOMPARE(readFile(prog.path() + QStringLiteral("/addrbooks")), QByteArray("not a folder"));
    // The dialog is still shown, so it is rejected before it goes out of scope.
    dialog.reject();
}

// The plain test main, not QM_X11_WEB_TEST_MAIN, so these tests get no X session of their own;
// their input comes from QTest's events and direct calls.
QM_WEB_TEST_MAIN(TestAddrBookGui)
#include "tst_addrbook_gui.moc"

// The address book's cell editor and its messages as a user meets them under
// a real X server: keys typed before any cell is loaded, a book that cannot be
// written at a save point and at shut-down, a book that cannot be read.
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

#include <QDir>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>

#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

const QByteArray kBook = "\"First Name\",\"Last Name\",\"Email\",\"\"\r\n\"Cy\",\"Lee\",\"cy@x.org\",\"\"\r\n"
                         "\"Ann\",\"Smith\",\"ann@x.org\",\"\"\r\n\"Bo\",\"Dee\",\"bo@x.org\",\"\"\r\n";

const QString kCannotSave = QStringLiteral("Unable to save the address book %1. Your changes to it were not saved.");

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

private:
    // A started main window with the address pane in view.
    MainForm *start();
    QString books() const { return m_fixture->progDir() + QStringLiteral("addrbooks/"); }
    QString writeBook(const QString &name, const QByteArray &content);
    // Opens path with the address toolbar's "open" button, clicked.
    bool clickOpen(const QString &path);
    bool clickHeader(int col);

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

    // At a save point (opening another book) the user is told, and the book
    // that could be opened is opened all the same.
    const QString stuck = writeBook(QStringLiteral("stuck.csv"), kBook);
    openAddressBook(m, stuck);
    QVERIFY(makeUnwritable(stuck));
    const QString other = writeBook(QStringLiteral("other.csv"), kBook);
    MessageBoxSeen seen;
    xPressOnNextMessageBox(Qt::Key_Return, &seen);
    QVERIFY(clickOpen(other));
    QVERIFY(waitUntil([&] { return seen.shown && m->open_address_book == other; }));
    QCOMPARE(seen.text, kCannotSave.arg(QStringLiteral("stuck.csv")));
    QCOMPARE(seen.defaultButton, QStringLiteral("OK"));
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

QM_X11_WEB_TEST_MAIN(TestAddrBookX11)
#include "tst_addrbook_x11.moc"

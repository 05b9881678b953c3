// The local stores as a user reaches them under a real X server: arrow keys in
// the saved-message list and then Delete or Move, Enter on the two questions
// of the address book, typing into a book without entries.
#include "support/mainformfixture.h"
#include "support/msgboxkeys.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "mainwindow/dialognewaddrbook.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/msgbox.h"
#include "stores/savedmessagelist.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

// Listed newest first: A, B, C, D.
const QStringList kABCD = {"A&&a&&Wed, 4 Dec 2002 10^00^00&&t.htm", "B&&b&&Tue, 3 Dec 2002 10^00^00&&t.htm",
                           "C&&c&&Mon, 2 Dec 2002 10^00^00&&t.htm", "D&&d&&Sun, 1 Dec 2002 10^00^00&&t.htm"};

} // namespace

class TestStoresX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void savedListKeysThenCommand_data();
    void savedListKeysThenCommand();
    void enterOnTheQuestions_data();
    void enterOnTheQuestions();
    void typingIntoBookWithoutEntries();

private:
    QString store() const { return m_fixture->progDir() + QStringLiteral("savedmgs/"); }
    QString books() const { return m_fixture->progDir() + QStringLiteral("addrbooks/"); }
    QString openBook(const QString &name, const QByteArray &content);

    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
};

void TestStoresX11::initTestCase()
{
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    m_fixture = std::make_unique<MainFormFixture>();
    m_fixture->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    m = m_fixture->start();
    QVERIFY(m);
    QVERIFY(xActivate(m));
}

void TestStoresX11::cleanupTestCase()
{
    msgbox_seam::clear();
    m_fixture.reset();
}

void TestStoresX11::init()
{
    msgbox_seam::clear(); // the real message boxes
}

QString TestStoresX11::openBook(const QString &name, const QByteArray &content)
{
    const QString path = books() + name;
    if (!writeFile(path, content))
        return QString();
    openAddressBook(m, path);
    return path;
}

void TestStoresX11::savedListKeysThenCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Delete") << "Delete";
    QTest::newRow("Move") << "Move";
}

void TestStoresX11::savedListKeysThenCommand()
{
    QFETCH(QString, command);
    QDir(store()).removeRecursively();
    for (const char *folder : {"Saved", "Sent", "Work"})
        QVERIFY(QDir().mkpath(store() + folder));
    for (const QString &name : kABCD)
        QVERIFY(writeFile(store() + "Saved/" + name, "<html>" + name.left(1).toLatin1() + "</html>"));
    m->FillFolderLists();
    m->ComboFolders4->setListIndex(indexOf(m->ComboFolders4, "Work"));
    m->TabStrip2->selectTab(3);
    m->ComboFolders2->setListIndex(indexOf(m->ComboFolders2, "Saved"));
    QCOMPARE(m->ListMsg->topLevelItemCount(), 4);
    const auto previewed = [this] { return QUrl(m->WebBrowser2->LocationURL()).toLocalFile(); };

    QTreeWidgetItem *a = m->ListMsg->topLevelItem(0);
    QVERIFY(xClick(m->ListMsg->viewport(), QPoint(10, m->ListMsg->visualItemRect(a).center().y())));
    QVERIFY(waitUntil([&] { return previewed() == store() + "Saved/" + kABCD[0]; }));
    QVERIFY(xKey(Qt::Key_Down));
    QVERIFY(xKey(Qt::Key_Down));
    QVERIFY(waitUntil([&] { return previewed() == store() + "Saved/" + kABCD[2] && !m->WebBrowser2->Busy(); }));

    QVERIFY(xClick(command == u"Delete" ? m->CommandDelete : m->CommandMove));
    QVERIFY(waitUntil([&] { return m->ListMsg->topLevelItemCount() == 3; }));
    QVERIFY(!QFile::exists(store() + "Saved/" + kABCD[2]));
    QCOMPARE(QFile::exists(store() + "Work/" + kABCD[2]), command == u"Move");
    for (int i : {0, 1, 3})
        QVERIFY(QFile::exists(store() + "Saved/" + kABCD[i]));
}

void TestStoresX11::enterOnTheQuestions_data()
{
    QTest::addColumn<QString>("question");
    QTest::newRow("overwrite the book: No") << "overwrite";
    QTest::newRow("delete the addresses: Yes") << "delete";
}

void TestStoresX11::enterOnTheQuestions()
{
    QFETCH(QString, question);
    const QByteArray five = "\"First Name\",\"Last Name\",\"Email\",\"\"\r\n\"Ann\",\"Lee\",\"a@x.org\",\"\"\r\n"
                            "\"Bo\",\"Bee\",\"b@x.org\",\"\"\r\n\"Cy\",\"Dee\",\"c@x.org\",\"\"\r\n"
                            "\"Dora\",\"Ek\",\"d@x.org\",\"\"\r\n";
    const QString opened = openBook(QStringLiteral("questions.csv"), five);
    QVERIFY(!opened.isEmpty());
    m->TabStrip2->selectTab(1);
    MessageBoxSeen asked;

    if (question == u"overwrite") {
        const QByteArray old = "\"Name\",\"Email\",\"\"\r\n\"Old\",\"o@x.org\",\"\"\r\n";
        QVERIFY(writeFile(books() + "kept.csv", old));
        DialogNewAddrBook dialog(m);
        dialog.show();
        QVERIFY(xActivate(&dialog));
        QVERIFY(xClick(dialog.Text1));
        QVERIFY(xType(QStringLiteral("kept")));
        xPressOnNextMessageBox(Qt::Key_Return, &asked);
        QVERIFY(xKey(Qt::Key_Return)); // OK, the dialog's default button
        QVERIFY(waitUntil([&] { return asked.shown; }));
        QCOMPARE(asked.text, QStringLiteral("An address book with this name already exists. Do you want to overwrite it?"));
        QVERIFY(waitUntil([] { return !qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); }));
        QVERIFY(dialog.isVisible());
        QCOMPARE(readFile(books() + "kept.csv"), old);
        QCOMPARE(m->open_address_book, opened);
        dialog.reject();
    } else {
        FlexGrid *g = m->MSFlexGrid1;
        QVERIFY(xClick(g->viewport(), g->visualRect(g->model()->index(1, 0)).center())); // row 2
        QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus(); }));
        g->setRowSel(4);
        xPressOnNextMessageBox(Qt::Key_Return, &asked);
        // The address toolbar's "remove" button.
        QVERIFY(xClick(m->Toolbar2->widgetForAction(m->toolbar2Button(QStringLiteral("remove")))));
        QVERIFY(waitUntil([&] { return asked.shown; }));
        QCOMPARE(asked.text, QStringLiteral("Delete the selected addresses?"));
        QVERIFY(waitUntil([&] { return g->Rows() == 2; }));
        QCOMPARE(g->TextMatrix(1, 0), QStringLiteral("Ann"));
    }
}

void TestStoresX11::typingIntoBookWithoutEntries()
{
    const QString path = openBook(QStringLiteral("headeronly.csv"), "Name,Email,\r\n");
    QVERIFY(!path.isEmpty());
    m->TabStrip2->selectTab(1);
    FlexGrid *g = m->MSFlexGrid1;
    QVERIFY(xClick(g->viewport(), g->visualRect(g->model()->index(0, 1)).center()));
    QVERIFY(waitUntil([&] { return m->TextEdit->hasFocus(); }));
    QVERIFY(xType(QStringLiteral("bo@x.org")));
    QVERIFY(waitUntil([&] { return g->TextMatrix(1, 1) == u"bo@x.org"; }));
    QCOMPARE(g->TextMatrix(0, 1), QStringLiteral("Email"));
    m->SaveAddressList();
    QCOMPARE(readFile(path), QByteArray("\"Name\",\"Email\",\"\"\r\n\"\",\"bo@x.org\",\"\"\r\n"));
}

QM_X11_WEB_TEST_MAIN(TestStoresX11)
#include "tst_stores_x11.moc"

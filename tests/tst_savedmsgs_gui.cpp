// The saved-messages tab: listing, sorting, preview, new folders, moving,
// deleting, dragging over the folder list, and the writer's own checks.
#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"

#include "mainwindow/dialognewfolder.h"
#include "mainwindow/savedmsgsseam.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "platform/twips.h"
#include "stores/savedmessage.h"
#include "stores/savedmessagelist.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

using namespace qm;
using qm::test::indexOf;
using qm::test::MainFormFixture;

namespace {

const QString kMoveError = QStringLiteral("There was an error in attempting to move this file.");
const QString kDirError = QStringLiteral(
    "Unable to create directory. Please check to make sure you have entered a valid directory name.");

// Four messages that the start-up order (newest first) lists as A, B, C, D.
const QStringList kABCD = {"A&&a&&Wed, 4 Dec 2002 10^00^00&&t.htm", "B&&b&&Tue, 3 Dec 2002 10^00^00&&t.htm",
                           "C&&c&&Mon, 2 Dec 2002 10^00^00&&t.htm", "D&&d&&Sun, 1 Dec 2002 10^00^00&&t.htm"};

} // namespace

class TestSavedMsgsGui : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void listing();
    void sentFolderListing();
    void missingFolderListsEmpty();
    void sorting();
    void headerClickSortsByDay();
    void previewRunsNoScript();
    void moveRefusals();
    void moveOntoExistingName();
    void moveSelectsNeighbour();
    void deleteSelects_data();
    void deleteSelects();
    void deleteLastDisablesButtons();
    void deleteReadOnlyFile();
    void commandsActOnWhatIsShown_data();
    void commandsActOnWhatIsShown();
    void linksNeitherListedNorActedOn();
    void newFolder();
    void newFolderRefused_data();
    void newFolderRefused();
    void manageFolders();
    void manageFoldersWithoutFileManager_data();
    void manageFoldersWithoutFileManager();
    void dragOverFolderList();
    void writerChecks();
    void sentCopies();

private:
    QString store() const { return m_fixture->progDir() + QStringLiteral("savedmgs/"); }
    void put(const QString &folder, const QString &name, const QByteArray &content = "<html>x</html>");
    void list(const QString &folder);
    QStringList column(int c) const;
    QTreeWidgetItem *row(const QString &first) const;
    void click(QTreeWidgetItem *item);
    QString previewFile() const { return QUrl(m->WebBrowser2->LocationURL()).toLocalFile(); }

    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
};

void TestSavedMsgsGui::initTestCase()
{
    m_fixture = std::make_unique<MainFormFixture>();
    m = m_fixture->start();
    QVERIFY(m);
    m->TabStrip2->selectTab(3);
}

void TestSavedMsgsGui::cleanupTestCase()
{
    msgbox_seam::clear();
    filemanager_seam::clear();
    m_fixture.reset();
}

void TestSavedMsgsGui::init()
{
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    QDir(store()).removeRecursively();
    QVERIFY(QDir().mkpath(store() + "Saved"));
    QVERIFY(QDir().mkpath(store() + "Sent"));
    m->FillFolderLists();
    m->ComboFolders->setListIndex(indexOf(m->ComboFolders, "Saved"));
    m->ComboFolders3->setListIndex(indexOf(m->ComboFolders3, "Saved"));
    // The start-up order: newest first.
    m->ListMsg->sortItems(MsgColSortKey, Qt::DescendingOrder);
    m->msg_sort_col = 4;
    m->msg_sort_order = Qt::DescendingOrder;
    m->LabelSaved->hide();
    m->setPanelText(2, QString());
}

void TestSavedMsgsGui::put(const QString &folder, const QString &name, const QByteArray &content)
{
    QFile f(store() + folder + u'/' + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void TestSavedMsgsGui::list(const QString &folder)
{
    const int i = indexOf(m->ComboFolders2, folder);
    QVERIFY(i >= 0);
    m->ComboFolders2->setListIndex(i);
    QTRY_VERIFY(m->WebBrowser2->LocationURL().toLower().contains("blankmsg.htm"));
    QVERIFY(test::waitUntilIdle(m->WebBrowser2));
}

QStringList TestSavedMsgsGui::column(int c) const
{
    QStringList texts;
    for (int i = 0; i < m->ListMsg->topLevelItemCount(); ++i)
        texts << m->ListMsg->topLevelItem(i)->text(c);
    return texts;
}

QTreeWidgetItem *TestSavedMsgsGui::row(const QString &first) const
{
    for (int i = 0; i < m->ListMsg->topLevelItemCount(); ++i) {
        if (m->ListMsg->topLevelItem(i)->text(MsgColFrom) == first)
            return m->ListMsg->topLevelItem(i);
    }
    return nullptr;
}

void TestSavedMsgsGui::click(QTreeWidgetItem *item)
{
    QVERIFY(item);
    m->ListMsg->setCurrentItem(item);
    m->ListMsg_ItemClick(item);
    QTRY_COMPARE(previewFile(), m->file1_path + u'/' + item->text(MsgColFile));
    QVERIFY(test::waitUntilIdle(m->WebBrowser2));
}

void TestSavedMsgsGui::listing()
{
    put("Saved", "Ann  al &&Re  Lunch&&Mon, 9 Dec 2002 10^22^33 -0800&&Bob  bb.htm");
    put("Saved", "x&&y&&Tue, 10 Dec 2002&&z.txt");
    put("Saved", "three&&parts&&only.htm");
    put("Saved", "abc");
    put("Saved", ".hidden&&s&&d&&t.htm");
    QVERIFY(QDir().mkpath(store() + "Saved/sub&&folder&&is&&skipped"));
    list("Saved");

    QCOMPARE(m->ListMsg->headerItem()->text(MsgColFrom), "From");
    QCOMPARE(m->ListMsg->headerItem()->text(MsgColTo), "To");
    QCOMPARE(column(MsgColFrom), QStringList({"x", "Ann  al "}));
    QCOMPARE(column(MsgColSubject), QStringList({"y", "Re:  Lunch"}));
    QCOMPARE(column(MsgColTo), QStringList({"z", "Bob  bb"}));
    QCOMPARE(column(MsgColDate), QStringList({"Tue, 10 Dec 2002", "Mon, 9 Dec 2002"}));
    QCOMPARE(column(MsgColSortKey), QStringList({"19336", "19335"}));
    QVERIFY(m->ListMsg->isColumnHidden(MsgColFile));
    QVERIFY(m->ListMsg->isColumnHidden(MsgColSortKey));
    QVERIFY(m->ListMsg->selectedItems().isEmpty());
    QTRY_VERIFY(m->WebBrowser2->LocationURL().toLower().contains("blankmsg.htm"));
    for (QPushButton *b : {m->CommandReplyText, m->CommandReplyNoText, m->CommandForward, m->CommandSendAgain,
                           m->CommandDelete, m->CommandMove})
        QVERIFY(!b->isEnabled());
    QVERIFY(!m->CommandReplyText->isHidden());
    QVERIFY(m->CommandSendAgain->isHidden());

    // A click previews the message and enables the buttons, Move included.
    click(row("x"));
    QCOMPARE(previewFile(), store() + "Saved/x&&y&&Tue, 10 Dec 2002&&z.txt");
    for (QPushButton *b : {m->CommandReplyText, m->CommandReplyNoText, m->CommandForward, m->CommandDelete,
                           m->CommandMove})
        QVERIFY(b->isEnabled());
}

void TestSavedMsgsGui::sentFolderListing()
{
    put("Sent", "carol&&Hi&&12#14#2002 1^23^45 PM&&sent message.htm");
    list("Sent");
    QCOMPARE(m->ListMsg->headerItem()->text(MsgColFrom), "Sent To");
    QCOMPARE(m->ListMsg->headerItem()->text(MsgColTo), "From");
    QCOMPARE(column(MsgColFrom), QStringList{"carol"});
    QCOMPARE(column(MsgColTo), QStringList{"sent message"});
    QCOMPARE(column(MsgColDate), QStringList{"12/14/2002"});
    QCOMPARE(column(MsgColSortKey), QStringList{"19340"});
    QVERIFY(m->CommandReplyText->isHidden());
    QVERIFY(m->CommandReplyNoText->isHidden());
    QVERIFY(m->CommandForward->isHidden());
    QVERIFY(!m->CommandSendAgain->isHidden());

    // The file name has a "#": the preview still finds the file.
    click(row("carol"));
    QCOMPARE(previewFile(), store() + "Sent/carol&&Hi&&12#14#2002 1^23^45 PM&&sent message.htm");
    QVERIFY(m->CommandSendAgain->isEnabled());
    QVERIFY(m->CommandDelete->isEnabled());
    QVERIFY(!m->CommandMove->isEnabled());

    list("Saved");
    QVERIFY(!m->CommandReplyText->isHidden());
    QVERIFY(m->CommandSendAgain->isHidden());
}

void TestSavedMsgsGui::missingFolderListsEmpty()
{
    put("Saved", kABCD[0]);
    list("Saved");
    QCOMPARE(m->ListMsg->topLevelItemCount(), 1);
    QVERIFY(QDir(store() + "Saved").removeRecursively());
    list("Saved");
    QCOMPARE(m->ListMsg->topLevelItemCount(), 0);
    QCOMPARE(m->ListMsg->headerItem()->text(MsgColFrom), "From");
    QVERIFY(!m->CommandDelete->isEnabled());
}

void TestSavedMsgsGui::sorting()
{
    put("Saved", "m1&&cherry&&Mon, 2 Dec 2002&&t.htm");
    put("Saved", "m2&&apple&&Sun, 1 Dec 2002&&t.htm");
    put("Saved", "m3&&Banana&&Tue, 3 Dec 2002&&t.htm");
    list("Saved");
    QCOMPARE(column(MsgColFrom), QStringList({"m3", "m1", "m2"}));

    m->ListMsg_ColumnClick(MsgColDate); // the same column as at start-up: oldest first
    QCOMPARE(column(MsgColFrom), QStringList({"m2", "m1", "m3"}));
    QCOMPARE(m->msg_sort_col, 4);
    m->ListMsg_ColumnClick(MsgColSubject); // another column: ascending, ignoring case
    QCOMPARE(column(MsgColSubject), QStringList({"apple", "Banana", "cherry"}));
    m->ListMsg_ColumnClick(MsgColSubject);
    QCOMPARE(column(MsgColSubject), QStringList({"cherry", "Banana", "apple"}));
    m->ListMsg_ColumnClick(MsgColDate);
    QCOMPARE(column(MsgColFrom), QStringList({"m2", "m1", "m3"}));

    // A new listing keeps the order chosen last.
    put("Saved", "m4&&date&&Sat, 30 Nov 2002&&t.htm");
    list("Saved");
    QCOMPARE(column(MsgColFrom), QStringList({"m4", "m2", "m1", "m3"}));
}

void TestSavedMsgsGui::headerClickSortsByDay()
{
    // Day numbers sort where the shown dates would not: "Sat" < "Sun" < "Wed".
    put("Saved", "old&&s&&Wed, 1 Jan 1997&&t.htm");
    put("Saved", "new&&s&&Sat, 1 Jan 2000&&t.htm");
    put("Saved", "mid&&s&&Sun, 1 Jan 1998&&t.htm");
    list("Saved");
    QCOMPARE(column(MsgColFrom), QStringList({"new", "mid", "old"}));

    QHeaderView *header = m->ListMsg->header();
    QTRY_VERIFY(header->isVisible());
    const QPoint date(header->sectionViewportPosition(MsgColDate) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, date);
    QCOMPARE(column(MsgColFrom), QStringList({"old", "mid", "new"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, date);
    QCOMPARE(column(MsgColFrom), QStringList({"new", "mid", "old"}));
}

void TestSavedMsgsGui::previewRunsNoScript()
{
    SavedMessage msg;
    msg.from = "a";
    msg.subject = "s";
    msg.date = "Mon, 9 Dec 2002";
    msg.to = "t";
    msg.body = "<p id=mark>quiet</p><script>document.getElementById('mark').textContent='ran';</script>"
               "<img src=\"nothing.png\" onerror=\"document.getElementById('mark').textContent='error ran'\">";
    QVERIFY(WriteSavedMessage(store() + "Saved", msg));
    list("Saved");
    click(row("a"));
    QTest::qWait(200);
    QCOMPARE(m->WebBrowser2->Document().All("mark").innerText(), "quiet");
    QCOMPARE(m->WebBrowser2->Document().All("subject").innerText(), QString::fromUtf8("Subject:\u00A0s"));
}

void TestSavedMsgsGui::moveRefusals()
{
    QVERIFY(QDir().mkpath(store() + "Work"));
    m->FillFolderLists();
    put("Saved", kABCD[0]);
    list("Saved");
    click(row("A"));

    // No target chosen.
    m->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m));
    m->ComboFolders4->setListIndex(-1);
    m->CommandMove_Click();
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{"You must select the folder you want to move the file to."});
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m->ComboFolders4));
    QVERIFY(QFile::exists(store() + "Saved/" + kABCD[0]));

    // The folder it is in, ignoring case.
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    QVERIFY(QDir(store()).rename("Saved", "SAVED"));
    m->FillFolderLists();
    list("SAVED");
    click(row("A"));
    m->ComboFolders4->setListIndex(indexOf(m->ComboFolders4, "SAVED"));
    m->CommandMove_Click();
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    QCOMPARE(m->ListMsg->topLevelItemCount(), 1);
    QVERIFY(QFile::exists(store() + "SAVED/" + kABCD[0]));

    // The sent folder is no target.
    QCOMPARE(indexOf(m->ComboFolders4, "Sent"), -1);
}

void TestSavedMsgsGui::moveOntoExistingName()
{
    QVERIFY(QDir().mkpath(store() + "Work"));
    m->FillFolderLists();
    put("Saved", kABCD[0], "in saved");
    put("Work", kABCD[0], "in work");
    list("Saved");
    click(row("A"));
    m->ComboFolders4->setListIndex(indexOf(m->ComboFolders4, "Work"));
    m->CommandMove_Click();
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kMoveError});
    QFile saved(store() + "Saved/" + kABCD[0]);
    QFile work(store() + "Work/" + kABCD[0]);
    QVERIFY(saved.open(QIODevice::ReadOnly) && work.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), "in saved");
    QCOMPARE(work.readAll(), "in work");
    QCOMPARE(column(MsgColFrom), QStringList{"A"});
}

void TestSavedMsgsGui::moveSelectsNeighbour()
{
    QVERIFY(QDir().mkpath(store() + "Work"));
    m->FillFolderLists();
    for (const QString &name : kABCD)
        put("Saved", name);
    list("Saved");
    QCOMPARE(column(MsgColFrom), QStringList({"A", "B", "C", "D"}));
    click(row("B"));
    m->ComboFolders4->setListIndex(indexOf(m->ComboFolders4, "Work"));
    QVERIFY(test::waitForDocument(m->WebBrowser2, [&] { m->CommandMove_Click(); }));
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    QVERIFY(!QFile::exists(store() + "Saved/" + kABCD[1]));
    QVERIFY(QFile::exists(store() + "Work/" + kABCD[1]));
    QCOMPARE(column(MsgColFrom), QStringList({"A", "C", "D"}));
    QCOMPARE(m->ListMsg->currentItem()->text(MsgColFrom), "C");
    QCOMPARE(previewFile(), store() + "Saved/" + kABCD[2]);
    QVERIFY(m->CommandMove->isEnabled());
}

void TestSavedMsgsGui::deleteSelects_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("selected");
    QTest::newRow("first") << "A" << "B";
    QTest::newRow("second") << "B" << "C";
    QTest::newRow("next-to-last selects the one before") << "C" << "B";
    QTest::newRow("last") << "D" << "C";
}

void TestSavedMsgsGui::deleteSelects()
{
    QFETCH(QString, removed);
    QFETCH(QString, selected);
    for (const QString &name : kABCD)
        put("Saved", name);
    list("Saved");
    click(row(removed));
    const QString file = row(removed)->text(MsgColFile);
    QVERIFY(test::waitForDocument(m->WebBrowser2, [&] { m->CommandDelete_Click(); }));
    QVERIFY(!QFile::exists(store() + "Saved/" + file));
    QCOMPARE(m->ListMsg->topLevelItemCount(), 3);
    QVERIFY(!row(removed));
    QCOMPARE(m->ListMsg->currentItem()->text(MsgColFrom), selected);
    QVERIFY(m->ListMsg->currentItem()->isSelected());
    QCOMPARE(previewFile(), store() + "Saved/" + m->ListMsg->currentItem()->text(MsgColFile));
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
}

void TestSavedMsgsGui::deleteLastDisablesButtons()
{
    put("Saved", kABCD[0]);
    list("Saved");
    click(row("A"));
    const QString shown = m->WebBrowser2->LocationURL();
    m->CommandDelete_Click();
    QCOMPARE(m->ListMsg->topLevelItemCount(), 0);
    for (QPushButton *b : {m->CommandReplyText, m->CommandReplyNoText, m->CommandForward, m->CommandSendAgain,
                           m->CommandDelete, m->CommandMove})
        QVERIFY(!b->isEnabled());
    QCOMPARE(m->WebBrowser2->LocationURL(), shown);
}

void TestSavedMsgsGui::deleteReadOnlyFile()
{
    put("Saved", kABCD[0]);
    const QString path = store() + "Saved/" + kABCD[0];
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    list("Saved");
    click(row("A"));
    m->CommandDelete_Click();
    QVERIFY(QFile::exists(path));
    QCOMPARE(m->ListMsg->topLevelItemCount(), 1);
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void TestSavedMsgsGui::commandsActOnWhatIsShown_data()
{
    QTest::addColumn<QString>("how");     // how the selection moves from A to C
    QTest::addColumn<QString>("command"); // the button then clicked
    QTest::newRow("arrow keys, Delete") << "keys" << "Delete";
    QTest::newRow("arrow keys, Move") << "keys" << "Move";
    QTest::newRow("from code, Delete") << "code" << "Delete";
}

// Whatever moves the selection, the preview shows the message that Delete
// and Move then act on.
void TestSavedMsgsGui::commandsActOnWhatIsShown()
{
    QFETCH(QString, how);
    QFETCH(QString, command);
    QVERIFY(QDir().mkpath(store() + "Work"));
    m->FillFolderLists();
    m->ComboFolders4->setListIndex(indexOf(m->ComboFolders4, "Work"));
    for (const QString &name : kABCD)
        put("Saved", name);
    list("Saved");
    QVERIFY(QTest::qWaitForWindowExposed(m));

    // A real click on A.
    const QRect a = m->ListMsg->visualItemRect(row("A"));
    QTest::mouseClick(m->ListMsg->viewport(), Qt::LeftButton, {}, QPoint(10, a.center().y()));
    QTRY_COMPARE(previewFile(), store() + "Saved/" + kABCD[0]);
    QVERIFY(m->CommandDelete->isEnabled());

    if (how == u"keys") {
        QTest::keyClick(m->ListMsg, Qt::Key_Down);
        QTest::keyClick(m->ListMsg, Qt::Key_Down);
    } else {
        m->ListMsg->setCurrentItem(row("C"));
    }
    QCOMPARE(m->ListMsg->selectedItems(), QList<QTreeWidgetItem *>{row("C")});
    QTRY_COMPARE(previewFile(), store() + "Saved/" + kABCD[2]);
    QVERIFY(test::waitUntilIdle(m->WebBrowser2));

    QPushButton *button = command == u"Delete" ? m->CommandDelete : m->CommandMove;
    QVERIFY(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    QCOMPARE(column(MsgColFrom), QStringList({"A", "B", "D"}));
    for (int i : {0, 1, 3})
        QVERIFY(QFile::exists(store() + "Saved/" + kABCD[i]));
    QVERIFY(!QFile::exists(store() + "Saved/" + kABCD[2]));
    QCOMPARE(QFile::exists(store() + "Work/" + kABCD[2]), command == u"Move");
    // The neighbour selected in its place (C was next-to-last) is also the one shown.
    QCOMPARE(m->ListMsg->selectedItems(), QList<QTreeWidgetItem *>{row("B")});
    QTRY_COMPARE(previewFile(), store() + "Saved/" + kABCD[1]);
}

void TestSavedMsgsGui::linksNeitherListedNorActedOn()
{
    QVERIFY(QDir().mkpath(store() + "Work"));
    m->FillFolderLists();
    m->ComboFolders4->setListIndex(indexOf(m->ComboFolders4, "Work"));
    const QString outside = m_fixture->progDir() + "X&&outside&&Mon, 2 Dec 2002&&t.htm";
    {
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html>not in the store</html>");
    }
    put("Saved", kABCD[0]);
    QVERIFY(QFile::link(outside, store() + "Saved/L&&link&&Mon, 2 Dec 2002&&t.htm"));
    list("Saved");
    QCOMPARE(column(MsgColFrom), QStringList{"A"});

    // A listed file that has become a link since is neither deleted nor moved.
    const QString a = store() + "Saved/" + kABCD[0];
    click(row("A"));
    QVERIFY(QFile::remove(a));
    QVERIFY(QFile::link(outside, a));
    m->CommandDelete_Click();
    QVERIFY(QFileInfo(a).isSymLink());
    QVERIFY(QFile::exists(outside));
    QCOMPARE(column(MsgColFrom), QStringList{"A"});
    m->CommandMove_Click();
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kMoveError});
    QVERIFY(QFileInfo(a).isSymLink());
    QVERIFY(QFile::exists(outside));
    QVERIFY(QDir(store() + "Work").isEmpty());
    QCOMPARE(column(MsgColFrom), QStringList{"A"});
    QFile::remove(outside);
}

void TestSavedMsgsGui::newFolder()
{
    bool stillOpen = true;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<DialogNewFolder *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), "New Folder");
        QVERIFY(!dialog->OKButton->isEnabled());
        dialog->Text1->setText("Work");
        QVERIFY(dialog->OKButton->isEnabled());
        dialog->OKButton->click();
        stillOpen = dialog->isVisible();
    });
    m->CommandAddFolder_Click();
    QVERIFY(!stillOpen);
    QVERIFY(QFileInfo(store() + "Work").isDir());
    QCOMPARE(m->ComboFolders->Text(), "Work");
    QCOMPARE(m->ComboFolders2->List(m->ComboFolders2->ListIndex()), "Work");
    QCOMPARE(m->ComboFolders4->ListIndex(), -1);
    QVERIFY(indexOf(m->ComboFolders4, "Work") >= 0);
    QCOMPARE(m->ComboFolders3->Text(), "Saved");
    QCOMPARE(m->panelText(1), "Save to: Work");
    QCOMPARE(m->ListMsg->topLevelItemCount(), 0);
    QVERIFY(m->file1_path.endsWith("/savedmgs/Work"));

    // The same name again, in other letters: refused, the dialog stays open.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<DialogNewFolder *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->Text1->setText("work");
        dialog->OKButton->click();
        stillOpen = dialog->isVisible();
        dialog->CancelButton->click();
    });
    m->Command6_Click();
    QVERIFY(stillOpen);
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kDirError});
}

void TestSavedMsgsGui::newFolderRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("only blanks") << "   ";
    QTest::newRow("separator") << "../escape";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("existing") << "Saved";
}

void TestSavedMsgsGui::newFolderRefused()
{
    QFETCH(QString, typed);
    DialogNewFolder dialog(m);
    dialog.Text1->setText(typed);
    QVERIFY(dialog.OKButton->isEnabled());
    dialog.OKButton_Click();
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kDirError});
    QCOMPARE(QDir(store()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"Saved", "Sent"}));
    QVERIFY(!QFileInfo::exists(m_fixture->progDir() + "escape"));
}

void TestSavedMsgsGui::manageFolders()
{
    QList<QUrl> opened;
    filemanager_seam::setOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    m->RemoveFolder_Click();
    filemanager_seam::clear();
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(store())});
}

void TestSavedMsgsGui::manageFoldersWithoutFileManager_data()
{
    QTest::addColumn<QString>("opener"); // the desktop opener found on PATH; empty: none
    QTest::addColumn<bool>("complains");
    QTest::newRow("no opener") << "" << true;
    QTest::newRow("opener finds no program") << "exit 3" << true;
    QTest::newRow("opener fails") << "exit 4" << true;
    QTest::newRow("opener killed") << "kill -9 $$" << true;
    QTest::newRow("file manager opens") << "exit 0" << false;
}

// When no file manager opens, a message says where the saved messages are;
// the opener is handed the store's address.
void TestSavedMsgsGui::manageFoldersWithoutFileManager()
{
    QFETCH(QString, opener);
    QFETCH(bool, complains);
    QTemporaryDir bin;
    const QString handed = bin.filePath(QStringLiteral("handed"));
    if (!opener.isEmpty()) {
        const QString script = bin.filePath(QStringLiteral("xdg-open"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$*\" > '%1'\n%2\n").arg(handed, opener).toLocal8Bit());
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });
    const QString message = QStringLiteral("Unable to open a file manager. Your saved messages are in %1.")
                                .arg(QDir(store()).absolutePath());

    m->RemoveFolder_Click();
    if (!opener.isEmpty()) {
        QTRY_VERIFY(QFileInfo::exists(handed));
        QTRY_COMPARE(qm::test::readFile(handed), QUrl::fromLocalFile(store()).toEncoded());
    }
    if (complains) {
        QTRY_COMPARE(msgbox_seam::shownTexts(), QStringList{message});
    } else {
        QTest::qWait(200); // the opener has ended; nothing is said
        QCOMPARE(msgbox_seam::shownTexts(), QStringList());
    }

    // An opener of the tests' own that fails says the same.
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    filemanager_seam::setOpener([](const QUrl &) { return false; });
    m->RemoveFolder_Click();
    filemanager_seam::clear();
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{message});
}

void TestSavedMsgsGui::dragOverFolderList()
{
    QVERIFY(QDir().mkpath(store() + "Work"));
    m->FillFolderLists();
    put("Saved", kABCD[0]);
    list("Saved");
    const int listed = m->ComboFolders2->ListIndex();
    QCOMPARE(m->ComboFolders2->List(listed), "Saved");

    m->ListMsg_OLEStartDrag();
    QVERIFY(m->doing_drag);
    // The folder list takes a dragged message as a copy and highlights the
    // folder under the pointer (the third row here), listing nothing.
    QMimeData data;
    data.setData("application/x-quillmate-saved-message", kABCD[0].toUtf8());
    const int rowPx = m->ComboFolders2->sizeHintForRow(0);
    const auto dragTo = [&](QEvent::Type type, int y) {
        QDragMoveEvent move(QPoint(5, y), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {}, type);
        QApplication::sendEvent(m->ComboFolders2->viewport(), &move);
        return move.isAccepted() && move.dropAction() == Qt::CopyAction;
    };
    QVERIFY(dragTo(QEvent::DragEnter, 1));
    QVERIFY(dragTo(QEvent::DragMove, rowPx * 2));
    QCOMPARE(m->ComboFolders2->List(m->ComboFolders2->ListIndex()), "Work");
    QVERIFY(dragTo(QEvent::DragMove, rowPx * 9)); // below the last folder
    QCOMPARE(m->ComboFolders2->List(m->ComboFolders2->ListIndex()), "Work");
    QCOMPARE(column(MsgColFrom), QStringList{"A"});
    QDropEvent drop(QPointF(5, rowPx * 2), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m->ComboFolders2->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    m->ListMsg_OLECompleteDrag();
    QVERIFY(!m->doing_drag);
    QCOMPARE(m->ComboFolders2->ListIndex(), listed);
    QCOMPARE(column(MsgColFrom), QStringList{"A"});
    QVERIFY(QFile::exists(store() + "Saved/" + kABCD[0]));
}

void TestSavedMsgsGui::writerChecks()
{
    // Into the sent folder: refused, nothing written.
    m->ComboFolders->setListIndex(indexOf(m->ComboFolders, "Sent"));
    m->SaveMessageHtm("a", "s", "d", "t", "", "", "b", 0);
    QCOMPARE(msgbox_seam::shownTexts(),
             QStringList{"You cannot save incoming messages to the Sent Messages Folder."});
    QVERIFY(QDir(store() + "Sent").isEmpty());
    QVERIFY(m->LabelSaved->isHidden());
    QCOMPARE(m->panelText(2), "");

    // Saved: reported in the label and the status bar.
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    m->ComboFolders->setListIndex(indexOf(m->ComboFolders, "Saved"));
    m->SaveMessageHtm("Ann <al>", "Re: Lunch?", "Mon, 9 Dec 2002 10:22:33 -0800", "Bob <bb>", "", "", "b", 0);
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    QVERIFY(QFile::exists(store() + "Saved/Ann  al &&Re  Lunch&&Mon, 9 Dec 2002 10^22^33 -0800&&Bob  bb.htm"));
    QVERIFY(!m->LabelSaved->isHidden());
    QCOMPARE(m->panelText(2), "Msg Saved");

    // The chosen folder has gone.
    m->LabelSaved->hide();
    m->setPanelText(2, QString());
    QVERIFY(QDir(store() + "Saved").removeRecursively());
    m->SaveMessageHtm("a", "s", "d", "t", "", "", "b", 0);
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{"Unable to save message. Are you sure a message is displayed?"});
    QVERIFY(m->LabelSaved->isHidden());
    QCOMPARE(m->panelText(2), "");

    // No folder chosen: the command asks for one and leaves the tab alone.
    msgbox_seam::clear();
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);
    m->TabStrip2->selectTab(3);
    m->ComboFolders->setListIndex(-1);
    m->GetBody_Click();
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{"You must select a folder to save the message to"});
    QCOMPARE(m->TabStrip2->SelectedIndex(), 3);
}

void TestSavedMsgsGui::sentCopies()
{
    m->ComboFolders->setListIndex(indexOf(m->ComboFolders, "Saved"));
    m->SaveMessageHtm("Sent Message", "Hi", "12/14/2002 1:23:45 PM", "carol", "c", "", "<p>b</p>", 1);
    const QString path = store() + "Sent/carol&&Hi&&12#14#2002 1^23^45 PM&&sent message.htm";
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("<b>From:&nbsp;</b>Sent Message</font>"));
    QVERIFY(m->LabelSaved->isHidden());
    QCOMPARE(m->panelText(2), "");

    // The sent folder removed outside the program: nothing written, nothing shown.
    QVERIFY(QDir(store() + "Sent").removeRecursively());
    m->SaveMessageHtm("Sent Message", "Hi again", "d", "carol", "", "", "b", 1);
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    QVERIFY(!QFileInfo::exists(store() + "Sent"));
}

QM_WEB_TEST_MAIN(TestSavedMsgsGui)
#include "tst_savedmsgs_gui.moc"

/*
 * Starts the main window through MainFormFixture under chosen settings, command-line words and
 * environment, then checks what startup and shut-down leave behind. Most tests build their own
 * fixture, call setSetting before start(), and then read the window's controls, the status panel,
 * the welcome and help seams, the instance lock beside the settings file, or files in the program
 * folder. Setting "welcome" to "1" keeps the welcome step out of tests that are not about it. One
 * test calls EngineRefusesSandbox directly and needs no window. Tests that change process-wide
 * state, such as the working folder or an environment variable, put it back themselves.
 */
#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"

#include "mainwindow/singleinstance.h"
#include "mainwindow/welcome.h"
#include "platform/flexgrid.h"
#include "platform/controls.h"
#include "platform/helpviewer.h"
#include "platform/inifile/instancelock.h"
#include "platform/timer.h"
#include "platform/twips.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

using qm::test::entries;
using qm::test::MainFormFixture;

// QTest runs these slots in the order they are declared, and each slot ending in _data supplies
// rows for the test of the same name.
class TestMainFormStartup : public QObject
{
    Q_OBJECT

private slots:
    void firstRunWithoutSettingsFile();
    void placementFromSettings();
    void mailtoWordDecidesPollTimer_data();
    void mailtoWordDecidesPollTimer();
    void holdsInstanceLockForItsLife_data();
    void holdsInstanceLockForItsLife();
    void saysItIsClosingFromTheStartOfItsShutDown();
    void engineSandboxAsRoot_data();
    void engineSandboxAsRoot();
    void folderListsIgnoreCaseOfSent();
    void defaultFolderMatchesIgnoringCase();
    void statusBarNamesSelectedFolder_data();
    void statusBarNamesSelectedFolder();
    void missingDefaultTemplateSelectsNothing();
    void optionSettings_data();
    void optionSettings();
    void savedMessageListColumns();
};

// First run: there is no settings file, and the working folder is an unrelated temporary folder,
// so every default and every path has to come from the program folder.
void TestMainFormStartup::firstRunWithoutSettingsFile()
{
    MainFormFixture f;
    // No settings file at all, and started from another working folder: the
    // program folder is the one the program is in (the fixture's here).
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    qm::MainForm *m = f.startWithoutIni();
    // If a QCOMPARE returns early, this guard still closes the window and restores the working
    // folder. On the normal path it is dismissed further down, so the checks can run after close.
    auto restore = qScopeGuard([&] {
        f.close();
        QDir::setCurrent(oldCwd);
    });

    QCOMPARE(m->main_dir, f.progDir());
    QCOMPARE(m->open_address_book, f.progDir() + QStringLiteral("addrbooks/myaddrbk.csv"));
    QVERIFY(m->MSFlexGrid1->Rows() > 1);
    QCOMPARE(m->windowTitle(), QStringLiteral("Quillmate"));
    QVERIFY(m->isMaximized() || (m->windowState() & Qt::WindowMaximized));
    QCOMPARE(m->CheckGotoInbox->Value(), 1);
    QCOMPARE(m->CheckSpamUnread->Value(), 1);
    QCOMPARE(m->CheckNonEnglish->Value(), 1);
    QCOMPARE(m->CheckSaveSent->Value(), 1);
    QCOMPARE(m->CheckEmail->Value(), 0);
    QVERIFY(m->OptionY->Value());
    // With no "welcome" setting, the welcome step runs exactly once. In placementFromSettings,
    // setting "welcome" to "1" brings this count to 0.
    QCOMPARE(qm::welcome_seam::shownCount(), 1);
    const auto calls = qm::help_seam::calls();
    QVERIFY(!calls.isEmpty());
    // Only the first recorded help call is checked, and it must name topic 6000 in the "proc1"
    // window.
    QCOMPARE(calls.first().topic, 6000);
    QCOMPARE(calls.first().window, QStringLiteral("proc1"));
    QVERIFY(m->open_address_book.endsWith(QStringLiteral("addrbooks/myaddrbk.csv")));
    QCOMPARE(m->ComboTemplate->Text(), QStringLiteral("example.txt"));
    QCOMPARE(m->ComboTemplate2->Text(), QStringLiteral("example.txt"));
    QCOMPARE(m->ComboFolders->Text(), QStringLiteral("Saved"));
    QCOMPARE(m->panelText(1), QStringLiteral("Save to: Saved"));
    QVERIFY(!m->doing_init);
    QVERIFY(m->Timer2->isEnabled());
    QCOMPARE(m->TabStrip2->SelectedIndex(), 1);
    QVERIFY(m->WebBrowser1->isVisibleTo(m));
    QVERIFY(m->WebBrowser3->isHidden());
    QVERIFY(m->Picture2->isHidden());

    // The cleanup is done by hand here so that the folder checks below see what the window wrote
    // while closing.
    restore.dismiss();
    f.close();
    QDir::setCurrent(oldCwd);
    // Nothing landed in the working folder; the program folder has it all.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(QFileInfo(f.progDir() + QStringLiteral("savedmgs/Saved")).isDir());
    QVERIFY(QFileInfo::exists(f.progDir() + QStringLiteral("spamkeys.txt")));
    // The address book path from startup is saved to the settings file under
    // Settings/lastaddressbk.
    QCOMPARE(f.iniValue(QStringLiteral("Settings"), QStringLiteral("lastaddressbk")),
             f.progDir() + QStringLiteral("addrbooks/myaddrbk.csv"));
}

// The placement settings are in twips, and "setmax" set to "0" turns off the maximized start. The
// outer frame, not the client area, must match each value converted through twipsToPx.
void TestMainFormStartup::placementFromSettings()
{
    MainFormFixture f;
    f.setSetting(QStringLiteral("setmax"), QStringLiteral("0"));
    f.setSetting(QStringLiteral("left"), QStringLiteral("1200"));
    f.setSetting(QStringLiteral("top"), QStringLiteral("800"));
    f.setSetting(QStringLiteral("width"), QStringLiteral("9000"));
    f.setSetting(QStringLiteral("height"), QStringLiteral("7000"));
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    qm::MainForm *m = f.start();
    QVERIFY(!m->isMaximized());
    const QRect outer = m->frameGeometry();
    QCOMPARE(outer.x(), qm::twipsToPx(1200));
    QCOMPARE(outer.y(), qm::twipsToPx(800));
    QCOMPARE(outer.width(), qm::twipsToPx(9000));
    QCOMPARE(outer.height(), qm::twipsToPx(7000));
    QCOMPARE(qm::welcome_seam::shownCount(), 0);
}

// "mailto" counts anywhere inside an argument ("xmailtox" matches), but the match is
// case-sensitive: "MAILTO" still gives a normal start with Timer2 running.
void TestMainFormStartup::mailtoWordDecidesPollTimer_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("timerOn");
    QTest::newRow("plain start") << QStringList{} << true;
    QTest::newRow("mailto") << QStringList{QStringLiteral("mailto")} << false;
    QTest::newRow("mailto inside a word") << QStringList{QStringLiteral("xmailtox")} << false;
    QTest::newRow("capitals") << QStringList{QStringLiteral("MAILTO")} << true;
}

void TestMainFormStartup::mailtoWordDecidesPollTimer()
{
    QFETCH(QStringList, args);
    QFETCH(bool, timerOn);
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    qm::MainForm *m = f.start(args);
    QCOMPARE(m->Timer2->isEnabled(), timerOn);
    // started_for_mailto must always be the opposite of Timer2's enabled state.
    QCOMPARE(m->started_for_mailto, !timerOn);
}

// Each row sets the instance-lock variable differently: empty leaves it unset, "lock" passes a
// real lock descriptor, "other" passes a descriptor to /dev/null, "abc" is not a number, and
// "nofile" blocks the usual lock path.
void TestMainFormStartup::holdsInstanceLockForItsLife_data()
{
    QTest::addColumn<QString>("passed"); // what QM_INSTANCE_LOCK_FD names
    QTest::newRow("started by hand") << "";
    QTest::newRow("lock passed on by the launcher") << "lock";
    QTest::newRow("a descriptor of another file") << "other";
    QTest::newRow("not a descriptor") << "abc";
    // Root can write anywhere: a folder in the lock file's place stands for a
    // settings folder that cannot hold it.
    QTest::newRow("no lock file beside the settings") << "nofile";
}

// Launchers find the main program by the lock beside the settings file.
void TestMainFormStartup::holdsInstanceLockForItsLife()
{
    QFETCH(QString, passed);
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    const std::string ini = QFile::encodeName(f.iniPath()).toStdString();
    const char *var = qm::inifile::kInstanceLockFdVariable;
    int passedFd = -1;
    int otherFd = -1;
    if (passed == u"lock") {
        // launcherLock is destroyed at the end of this block, so only the duplicate descriptor
        // named in the variable is left for the window to take over.
        qm::inifile::InstanceLock launcherLock = qm::inifile::InstanceLock::tryTake(ini);
        QVERIFY(launcherLock.held());
        passedFd = ::dup(launcherLock.fd()); // the launcher's own copy ends with it
        QVERIFY(passedFd >= 0);
        qputenv(var, QByteArray::number(passedFd));
    } else if (passed == u"other") {
        otherFd = ::open("/dev/null", O_RDONLY);
        QVERIFY(otherFd >= 0);
        qputenv(var, QByteArray::number(otherFd));
    } else if (passed == u"abc") {
        qputenv(var, "abc");
    } else if (passed == u"nofile") {
        const QString beside = QString::fromStdString(qm::inifile::InstanceLockPath(ini));
        // An empty, unwritable file at the usual lock path keeps the lock from being taken there.
        // The cleanup at the end removes the lock at RuntimeInstanceLockPath, which is where the
        // lock ends up instead.
        QVERIFY(qm::test::writeFile(beside, ""));
        QVERIFY(qm::test::makeUnwritable(beside));
        qunsetenv(var);
    } else {
        qunsetenv(var);
    }

    f.start();
    QVERIFY(qEnvironmentVariableIsEmpty(var)); // not passed on to programs started later
    // tryTake returns a temporary lock. heldElsewhere means the running window holds the lock.
    QVERIFY(qm::inifile::InstanceLock::tryTake(ini).heldElsewhere());
    if (passedFd >= 0)
        QCOMPARE(::fcntl(passedFd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    if (otherFd >= 0) {
        // fcntl returns -1 on a closed descriptor, so a non-negative result shows the window left
        // the /dev/null descriptor open.
        QVERIFY(::fcntl(otherFd, F_GETFD) >= 0); // left alone
        ::close(otherFd);
    }
    // The window runs inside the test process, so the recorded holder pid must be this process's
    // own pid.
    QCOMPARE(qm::inifile::InstanceLock::tryTake(ini).holder().pid, long(::getpid()));
    f.close();
    // Once the window has closed, the lock is free and the test itself can take it.
    QVERIFY(qm::inifile::InstanceLock::tryTake(ini).held());
    if (passed == u"nofile")
        QFile::remove(QString::fromStdString(qm::inifile::RuntimeInstanceLockPath(ini)));
}

// A launcher run once the shut-down has begun knows that this program takes
// no more links.
void TestMainFormStartup::saysItIsClosingFromTheStartOfItsShutDown()
{
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    const std::string ini = QFile::encodeName(f.iniPath()).toStdString();
    f.start();
    QVERIFY(!qm::inifile::InstanceLock::tryTake(ini).holder().closing);
    // Runs while the shut-down lets pending events run.
    std::optional<qm::inifile::InstanceHolder> during;
    QTimer::singleShot(0, [&] { during = qm::inifile::InstanceLock::tryTake(ini).holder(); });
    f.close();
    QVERIFY(during.has_value());
    QVERIFY(during->closing);
    QCOMPARE(during->pid, long(::getpid()));
}

// "refused" is the expected result of EngineRefusesSandbox. Only a real "--no-sandbox" counts as
// opting out: "--no-sandboxing" does not, a double space before the switch still matches, and the
// switch may also come as a command-line argument.
void TestMainFormStartup::engineSandboxAsRoot_data()
{
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("disableSet");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("refused");
    QTest::newRow("ordinary user") << false << false << "" << QStringList() << false;
    QTest::newRow("root") << true << false << "" << QStringList() << true;
    QTest::newRow("root, other engine switches") << true << false << "--disable-gpu --no-sandboxing"
                                                 << QStringList{"mailto"} << true;
    QTest::newRow("root, sandbox turned off by the variable") << true << true << "" << QStringList() << false;
    QTest::newRow("root, --no-sandbox among the engine switches")
        << true << false << "--disable-gpu  --no-sandbox" << QStringList() << false;
    QTest::newRow("root, --no-sandbox on the command line") << true << false << "" << QStringList{"--no-sandbox"} << false;
}

void TestMainFormStartup::engineSandboxAsRoot()
{
    QFETCH(bool, root);
    QFETCH(bool, disableSet);
    QFETCH(QString, flags);
    QFETCH(QStringList, args);
    QFETCH(bool, refused);
    // This is a pure function of its four inputs, so no window is started.
    QCOMPARE(qm::EngineRefusesSandbox(root, disableSet, flags, args), refused);
}

// An existing "SENT" folder, in any letter case, is taken as the sent folder. The first three
// folder lists show it, while ComboFolders4 leaves it out.
void TestMainFormStartup::folderListsIgnoreCaseOfSent()
{
    MainFormFixture f;
    QDir().mkpath(f.progDir() + QStringLiteral("savedmgs/SENT"));
    QDir().mkpath(f.progDir() + QStringLiteral("savedmgs/work"));
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    qm::MainForm *m = f.start();
    const QStringList all{QStringLiteral("Saved"), QStringLiteral("SENT"), QStringLiteral("work")};
    QCOMPARE(entries(m->ComboFolders), all);
    QCOMPARE(entries(m->ComboFolders2), all);
    QCOMPARE(entries(m->ComboFolders3), all);
    QCOMPARE(entries(m->ComboFolders4), (QStringList{QStringLiteral("Saved"), QStringLiteral("work")}));
    // The existing "SENT" was not created again as "Sent".
    QVERIFY(!QFileInfo::exists(f.progDir() + QStringLiteral("savedmgs/Sent")));
}

// The "deffolder" setting "saved" matches the "Saved" folder regardless of case. All three folder
// combos select it, and ComboFolders3 selects the same index as ComboFolders.
void TestMainFormStartup::defaultFolderMatchesIgnoringCase()
{
    MainFormFixture f;
    QDir().mkpath(f.progDir() + QStringLiteral("savedmgs/Archive"));
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("deffolder"), QStringLiteral("saved"));
    qm::MainForm *m = f.start();
    QCOMPARE(m->ComboFolders->Text(), QStringLiteral("Saved"));
    QCOMPARE(m->ComboFolders2->Text(), QStringLiteral("Saved"));
    QCOMPARE(m->ComboFolders3->Text(), QStringLiteral("Saved"));
    QCOMPARE(m->ComboFolders3->ListIndex(), m->ComboFolders->ListIndex());
}

// Panel 1 shows "Save to:" followed by the folder name. A name that matches no folder, or an empty
// name, leaves just "Save to:".
void TestMainFormStartup::statusBarNamesSelectedFolder_data()
{
    QTest::addColumn<QString>("deffolder");
    QTest::addColumn<QString>("status");
    QTest::newRow("folder found") << "saved" << "Save to: Saved";
    QTest::newRow("other folder") << "archive" << "Save to: Archive";
    QTest::newRow("folder gone") << "Gone" << "Save to:";
    QTest::newRow("no default folder") << "" << "Save to:";
}

// Panel 1 names the folder selected in the Folder box, or none.
void TestMainFormStartup::statusBarNamesSelectedFolder()
{
    QFETCH(QString, deffolder);
    QFETCH(QString, status);
    MainFormFixture f;
    QDir().mkpath(f.progDir() + QStringLiteral("savedmgs/Archive"));
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("deffolder"), deffolder);
    qm::MainForm *m = f.start();
    QCOMPARE(m->panelText(1), status);
    // A folder is selected (ListIndex at least 0) exactly when panel 1 shows a name.
    QCOMPARE(m->ComboFolders->ListIndex() >= 0, status != u"Save to:");
}

// When the default template file is missing, the template list is still filled, but neither
// template combo selects anything (ListIndex -1).
void TestMainFormStartup::missingDefaultTemplateSelectsNothing()
{
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("deftemplate"), QStringLiteral("gone.txt"));
    qm::MainForm *m = f.start();
    QVERIFY(m->ComboTemplate->ListCount() > 0);
    QCOMPARE(m->ComboTemplate->ListIndex(), -1);
    QCOMPARE(m->ComboTemplate2->ListIndex(), -1);
}

// "expected" is the control's value or list index after startup. "yes" is not read as 1, so it
// gives 0. "smail" 2 and 0 select OptionH and OptionY. "unreadnum" 2.5 rounds to the even index 2,
// and 9 is past the list, so it gives -1.
void TestMainFormStartup::optionSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("expected");
    QTest::newRow("gotoinbox yes") << "gotoinbox" << "yes" << "CheckGotoInbox" << 0;
    QTest::newRow("gotoinbox 0") << "gotoinbox" << "0" << "CheckGotoInbox" << 0;
    QTest::newRow("showemail 1") << "showemail" << "1" << "CheckEmail" << 1;
    QTest::newRow("savesent 0") << "savesent" << "0" << "CheckSaveSent" << 0;
    QTest::newRow("smail 2 selects Hotmail") << "smail" << "2" << "OptionH" << 1;
    QTest::newRow("smail 0 selects Yahoo") << "smail" << "0" << "OptionY" << 1;
    QTest::newRow("unreadnum 2.5 rounds to even") << "unreadnum" << "2.5" << "ComboUnread" << 2;
    QTest::newRow("unreadnum beyond the list") << "unreadnum" << "9" << "ComboUnread" << -1;
}

void TestMainFormStartup::optionSettings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, control);
    QFETCH(int, expected);
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(key, value);
    qm::MainForm *m = f.start();
    // ComboUnread is checked by its list index and must stay hidden after startup. Every other
    // control is found by its object name, first as a CheckBox and then as an OptionButton.
    if (control == u"ComboUnread") {
        QCOMPARE(m->ComboUnread->ListIndex(), expected);
        QVERIFY(m->ComboUnread->isHidden());
    } else if (auto *box = m->findChild<qm::CheckBox *>(control)) {
        QCOMPARE(box->Value(), expected);
    } else {
        auto *option = m->findChild<qm::OptionButton *>(control);
        // This fails the row if the name matches neither a check box nor an option button.
        QVERIFY(option);
        QCOMPARE(int(option->Value()), expected);
    }
}

// The saved-message list has six columns, the last two with single-space headers. The list is
// sorted descending on column 5, while msg_sort_col holds 4; both values are checked as they are.
void TestMainFormStartup::savedMessageListColumns()
{
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    qm::MainForm *m = f.start();
    QCOMPARE(m->ListMsg->columnCount(), 6);
    const QStringList headers{QStringLiteral("From"), QStringLiteral("Subject"), QStringLiteral("To"),
                              QStringLiteral("Date"), QStringLiteral(" "), QStringLiteral(" ")};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(m->ListMsg->headerItem()->text(i), headers[i]);
    QCOMPARE(m->ListMsg->sortColumn(), 5);
    QCOMPARE(m->ListMsg->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(m->msg_sort_col, 4);
}

QM_WEB_TEST_MAIN(TestMainFormStartup)
#include "tst_mainform_startup.moc"

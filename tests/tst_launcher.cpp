// The mailto launcher, run as the built program: what it stores in the
// settings file, how it starts the main program, and, under Xvfb, how it
// finds and shows a running main window.
#include "platform/inifile/inifile.h"
#include "platform/inifile/instancelock.h"

#include "support/testsupport.h"

#include <QtTest>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

using qm::test::readFile;
using qm::test::writeFile;

namespace {

QString launcherPath()
{
    QString dir = qEnvironmentVariable("QM_BINDIR");
    if (dir.isEmpty())
        dir = QStringLiteral(QM_PROGDIR_BUILD);
    return dir + QStringLiteral("/quillstart");
}

// Stands in for the main program: records how it was started.
const char kFakeMainProgram[] =
    "#!/bin/sh\n"
    "{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
    "  printf 'maximized=%s\\n' \"${QM_START_MAXIMIZED-unset}\"; } > \"$QM_FAKE_OUT\"\n";

// A main program that stays up: it records whether it was handed the lock,
// then keeps it (exec keeps the descriptors) until it is killed.
const char kLastingMainProgram[] =
    "#!/bin/sh\n"
    "printf 'lockfd=%s\\n' \"${QM_INSTANCE_LOCK_FD-unset}\" > \"$QM_FAKE_OUT\"\n"
    "exec /bin/sleep 60\n";

// The processes that have the file at path open.
QList<int> processesHolding(const QString &path)
{
    QList<int> pids;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::Files)) {
            if (fd.symLinkTarget() == path) {
                pids << pid.toInt();
                break;
            }
        }
    }
    return pids;
}

QByteArray settingsWith(const QByteArray &mailto)
{
    return "[Settings]\r\nmailto=" + mailto + "\r\n";
}

// The windows a child process shows on the X display, by name:
// main - the main window (title and role); box - a larger window with the
// same title and no role, like a message box; plain - the title alone;
// near - a window whose title only begins with the program's name.
// A name followed by ":min" is shown minimised; by ":hidden", its X window is
// made but not shown (as the main window's behind the first-run dialog), and
// its line ends with the window's id.
int runWindowChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    struct Shown { QString name; QWidget *widget; bool minimized; bool hidden; };
    QList<Shown> shown;
    int offset = 0;
    for (const QString &spec : QString::fromLatin1(argv[2]).split(',')) {
        const QString name = spec.section(':', 0, 0);
        const bool minimized = spec.endsWith(QLatin1String(":min"));
        const bool hidden = spec.endsWith(QLatin1String(":hidden"));
        auto *w = new QWidget;
        w->setWindowTitle(name == QLatin1String("near") ? QStringLiteral("Quillmate - Draft")
                                                        : QStringLiteral("Quillmate"));
        if (name == QLatin1String("main"))
            w->setWindowRole(QStringLiteral("quillmate-main"));
        w->resize(name == QLatin1String("box") ? QSize(640, 480) : QSize(320, 240));
        w->move(20 + offset, 20 + offset);
        offset += 40;
        if (hidden)
            w->winId();
        else if (minimized)
            w->showMinimized();
        else
            w->show();
        shown.append({name, w, minimized, hidden});
    }
    QHash<QString, QByteArray> last;
    bool ready = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!ready) {
            ready = true;
            for (const Shown &s : shown)
                ready = ready && (s.minimized || s.hidden || s.widget->windowHandle()->isExposed());
            if (ready) {
                std::printf("ready\n");
                std::fflush(stdout);
            }
        }
        for (const Shown &s : shown) {
            const QWidget *w = s.widget;
            QByteArray line = QStringLiteral("%1 max=%2 min=%3 active=%4 size=%5x%6")
                                  .arg(s.name)
                                  .arg(int(w->isMaximized()))
                                  .arg(int(w->isMinimized()))
                                  .arg(int(w->isActiveWindow()))
                                  .arg(w->width())
                                  .arg(w->height())
                                  .toLatin1();
            if (s.hidden)
                line += " id=" + QByteArray::number(qulonglong(w->winId()));
            if (last.value(s.name) != line) {
                last.insert(s.name, line);
                std::printf("%s\n", line.constData());
                std::fflush(stdout);
            }
        }
    });
    timer.start(20);
    return app.exec();
}

// A helper process that is stopped when the test leaves its scope.
class Helper : public QProcess
{
public:
    ~Helper() override
    {
        if (state() != NotRunning) {
            kill();
            waitForFinished();
        }
    }
};

// Reads the child's reports and keeps each window's latest line.
class WindowReports
{
public:
    explicit WindowReports(QProcess *child) : m_child(child) {}
    void read()
    {
        m_pending += m_child->readAllStandardOutput();
        qsizetype nl;
        while ((nl = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(nl);
            m_pending.remove(0, nl + 1);
            if (line == "ready")
                m_ready = true;
            else
                m_lines.insert(line.left(line.indexOf(' ')), line);
        }
    }
    bool ready() { read(); return m_ready; }
    QByteArray line(const QByteArray &name) { read(); return m_lines.value(name); }

private:
    QProcess *m_child;
    QByteArray m_pending;
    QHash<QByteArray, QByteArray> m_lines;
    bool m_ready = false;
};

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void handover_data();
    void handover();
    void tooLongLinkIsRefused();
    void existingFile_data();
    void existingFile();
    void waitsForTheLock_data();
    void waitsForTheLock();
    void startsMainProgram_data();
    void startsMainProgram();
    void windowSearch_data();
    void windowSearch();
    void runningMainProgram_data();
    void runningMainProgram();
    void startedProgramHoldsTheLock();
    void handOverThatCannotBeWritten_data();
    void handOverThatCannotBeWritten();
    void mainProgramThatCannotStart_data();
    void mainProgramThatCannotStart();
    void lockWhereTheSettingsFolderCannotHoldIt();

private:
    QProcessEnvironment launcherEnvironment() const;
    int runLauncher(const QStringList &args, const QProcessEnvironment &env, QByteArray *errors = nullptr);
    QString settingsPath() const { return m_config + QStringLiteral("/quillcfg.ini"); }
    QString makeFakeMainProgram(const QString &folderName, const char *script = kFakeMainProgram);
    // A copy of the launcher in the folder, beside what may be a fake main program.
    QString copyLauncherTo(const QString &folderName);
    std::string settingsFile() const { return QFile::encodeName(settingsPath()).toStdString(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    // The launcher run, a copy in a folder of its own: without main dir it
    // starts the quillmain beside it, which must never be the build's.
    QString m_launcher;
    QString m_config;
    QString m_fakeOut;
};

void TestLauncher::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_config = m_dir->filePath(QStringLiteral("config"));
    m_fakeOut = m_dir->filePath(QStringLiteral("started.txt"));
    QVERIFY(QDir().mkpath(m_config));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("emptybin"))));
    m_launcher = copyLauncherTo(QStringLiteral("launcher"));
    QVERIFY(!m_launcher.isEmpty());
}

// No display, and a search path in which no main program can be found.
QProcessEnvironment TestLauncher::launcherEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QM_START_MAXIMIZED"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
    env.insert(QStringLiteral("PATH"), m_dir->filePath(QStringLiteral("emptybin")));
    env.insert(QStringLiteral("QM_FAKE_OUT"), m_fakeOut);
    return env;
}

QString TestLauncher::copyLauncherTo(const QString &folderName)
{
    const QString copy = m_dir->filePath(folderName) + QStringLiteral("/quillstart");
    if (!QDir().mkpath(m_dir->filePath(folderName)) || !QFile::copy(launcherPath(), copy))
        return QString();
    return copy;
}

int TestLauncher::runLauncher(const QStringList &args, const QProcessEnvironment &env, QByteArray *errors)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(env.value(QStringLiteral("QM_TEST_LAUNCHER"), m_launcher), args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (errors)
        *errors = p.readAllStandardError();
    return p.exitCode();
}

QString TestLauncher::makeFakeMainProgram(const QString &folderName, const char *script)
{
    const QString folder = m_dir->filePath(folderName);
    const QString program = folder + QStringLiteral("/quillmain");
    if (!QDir().mkpath(folder) || !writeFile(program, script))
        return QString();
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

void TestLauncher::handover_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("address and subject") << QStringList{"mailto:ann?subject=Hi"}
                                         << QByteArray("ann?subject=Hi");
    QTest::newRow("text after the first colon")
        << QStringList{"mailto:ann?subject=Re: hi"} << QByteArray("ann?subject=Re: hi");
    QTest::newRow("arguments split by a shell are joined by a blank")
        << QStringList{"mailto:ann?subject=Re:", "hi"} << QByteArray("ann?subject=Re: hi");
    QTest::newRow("no colon: the whole text") << QStringList{"ann@example.com"}
                                              << QByteArray("ann@example.com");
    QTest::newRow("empty command line") << QStringList{} << QByteArray();
    QTest::newRow("quoted link keeps its closing quote") << QStringList{"\"mailto:ann\""}
                                                         << QByteArray("ann\"");
    QTest::newRow("nothing decoded or trimmed")
        << QStringList{"mailto: ann%40x.org?subject=a%20b+c "}
        << QByteArray(" ann%40x.org?subject=a%20b+c ");
    // Letters arrive %-encoded as UTF-8, whatever the code page holds.
    QTest::newRow("code page letters") << QStringList{QString::fromUtf8("mailto:jörg?subject=Grüße €")}
                                       << QByteArray("j%C3%B6rg?subject=Gr%C3%BC%C3%9Fe %E2%82%AC");
    QTest::newRow("letters the code page lacks") << QStringList{QString::fromUtf8("mailto:日本@x")}
                                                 << QByteArray("%E6%97%A5%E6%9C%AC@x");
    QTest::newRow("letter outside the basic plane") << QStringList{QString::fromUtf8("mailto:a?subject=😀")}
                                                    << QByteArray("a?subject=%F0%9F%98%80");
    // A line break must not reach the file: it would add keys of its own.
    QTest::newRow("CR LF encoded")
        << QStringList{"mailto:ann\r\n[Locations]\r\nmain dir=/tmp/evil/"}
        << QByteArray("ann%0D%0A[Locations]%0D%0Amain dir=/tmp/evil/");
    QTest::newRow("LF encoded") << QStringList{"mailto:ann\nbug=1"} << QByteArray("ann%0Abug=1");
    QTest::newRow("tab, DEL and other controls encoded") << QStringList{"mailto:a\tb\x7f\x01"}
                                                         << QByteArray("a%09b%7F%01");
    // A bare link still asks for a compose page.
    QTest::newRow("bare link") << QStringList{"mailto:"} << QByteArray("?");
    QTest::newRow("bare link with a query") << QStringList{"mailto:?"} << QByteArray("?");
    // Long links arrive whole, up to 64 KiB of command line.
    QStringList rcpts;
    for (int i = 1; i <= 30; ++i)
        rcpts << QStringLiteral("rcpt%1@example.test").arg(i);
    const QString thirty = rcpts.join(u',') + QStringLiteral("?subject=Team%20lunch");
    QTest::newRow("30 recipients") << QStringList{"mailto:" + thirty} << thirty.toLatin1();
    QTest::newRow("long link of letters")
        << QStringList{"mailto:a?body=" + QString(2000, QChar(0xE9))}
        << "a?body=" + QByteArray("%C3%A9").repeated(2000);
    QTest::newRow("link of exactly 64 KiB")
        << QStringList{"mailto:" + QString(64 * 1024 - 7, 'a')} << QByteArray(64 * 1024 - 7, 'a');
}

// A longer link is refused with a word on standard error; nothing is written
// and no main program is started.
void TestLauncher::tooLongLinkIsRefused()
{
    const QString program = makeFakeMainProgram(QStringLiteral("prog"));
    QVERIFY(!program.isEmpty());
    const QByteArray before = "[Locations]\r\nmain dir=" + m_dir->filePath("prog/").toLatin1()
                              + "\r\n[Settings]\r\nmailto=\r\n";
    QVERIFY(writeFile(settingsPath(), before));
    QProcess p;
    p.setProcessEnvironment(launcherEnvironment());
    p.start(launcherPath(), {"mailto:a?body=" + QString(64 * 1024 - 13, 'x')});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(p.readAllStandardError(), QByteArray("Unable to hand the link over: it is longer than 64 KiB.\n"));
    QCOMPARE(readFile(settingsPath()), before);
    QTest::qWait(300);
    QVERIFY2(!QFile::exists(m_fakeOut), "a main program was started");
}

// No main window and no main program to start: the hand-over is written all
// the same, and the launcher says that it could not start the program.
void TestLauncher::handover()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, stored);

    QByteArray errors;
    QCOMPARE(runLauncher(args, launcherEnvironment(), &errors), 1);
    QCOMPARE(readFile(settingsPath()), settingsWith(stored));
    QVERIFY2(errors.startsWith("Unable to start "), errors.constData());
}

void TestLauncher::existingFile_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("key updated in place, names ignoring case, the rest kept")
        << QByteArray("; Quillmate settings\r\n[Locations]\r\nmain dir=/nowhere/\r\n\r\n"
                      "[settings]\r\nlastaddressbk=a.csv\r\nMAILTO = old\r\nhideaddr=0\r\n")
        << QByteArray("; Quillmate settings\r\n[Locations]\r\nmain dir=/nowhere/\r\n\r\n"
                      "[settings]\r\nlastaddressbk=a.csv\r\nMAILTO=ann\r\nhideaddr=0\r\n");
    QTest::newRow("new key after the section's last line, before the blank line")
        << QByteArray("[Settings]\r\nhideaddr=0\r\n\r\n[Locations]\r\nmain dir=/nowhere/\r\n")
        << QByteArray("[Settings]\r\nhideaddr=0\r\nmailto=ann\r\n\r\n[Locations]\r\n"
                      "main dir=/nowhere/\r\n");
    QTest::newRow("new section at the end of a file without a final line end")
        << QByteArray("[Locations]\r\nmain dir=/nowhere/")
        << QByteArray("[Locations]\r\nmain dir=/nowhere/\r\n[Settings]\r\nmailto=ann\r\n");
    QTest::newRow("the key of another section is not touched")
        << QByteArray("[Other]\r\nmailto=keep\r\n[Settings]\r\n")
        << QByteArray("[Other]\r\nmailto=keep\r\n[Settings]\r\nmailto=ann\r\n");
    QTest::newRow("only the first of two keys, other bytes unchanged")
        << QByteArray("[Settings]\r\nsig=Gr\xfc\xdf" "e\r\nmailto=one\r\nmailto=two\r\n")
        << QByteArray("[Settings]\r\nsig=Gr\xfc\xdf" "e\r\nmailto=ann\r\nmailto=two\r\n");
    QTest::newRow("LF line ends kept") << QByteArray("[Settings]\nmailto=old\nbug=2\n")
                                       << QByteArray("[Settings]\nmailto=ann\nbug=2\n");
}

void TestLauncher::existingFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    // Neither the temporary file's 0600 nor a new file's default.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    const QFile::Permissions notUser(0x7077);
    QVERIFY(writeFile(settingsPath(), before));
    QVERIFY(QFile::setPermissions(settingsPath(), mode));
    // main dir names no program: the link is stored, the start fails.
    QCOMPARE(runLauncher({"mailto:ann"}, launcherEnvironment()), 1);
    QCOMPARE(readFile(settingsPath()), after);
    QCOMPARE(QFile::permissions(settingsPath()) & notUser, mode);
    // No temporary file is left; the lock file stays for the next writer.
    QCOMPARE(QDir(m_config).entryList(QDir::Files),
             QStringList({"quillcfg.ini", "quillcfg.ini.lock", "quillmain.lock"}));
}

void TestLauncher::waitsForTheLock_data()
{
    QTest::addColumn<int>("heldMs"); // -1: longer than the launcher waits
    QTest::newRow("released after 600 ms: written after it") << 600;
    QTest::newRow("held on: written anyway after the wait") << -1;
}

// The main program holds the settings lock: the launcher waits for it, but not
// for ever.
void TestLauncher::waitsForTheLock()
{
    QFETCH(int, heldMs);
    const QByteArray before = "[Settings]\r\nmailto=\r\nbug=5\r\n";
    QVERIFY(writeFile(settingsPath(), before));
    auto lock = std::make_unique<qm::inifile::SettingsLock>(QFile::encodeName(settingsPath()).toStdString());
    QVERIFY(lock->locked());

    QProcess p;
    p.setProcessEnvironment(launcherEnvironment());
    QElapsedTimer t;
    t.start();
    p.start(m_launcher, {"mailto:ann"});
    QVERIFY(p.waitForStarted(10000));
    if (heldMs > 0) {
        QTest::qWait(heldMs - 200);
        QCOMPARE(readFile(settingsPath()), before); // still waiting
        QTest::qWait(200);
        lock.reset();
    }
    QVERIFY(p.waitForFinished(15000));
    const qint64 took = t.elapsed();
    QCOMPARE(readFile(settingsPath()), QByteArray("[Settings]\r\nmailto=ann\r\nbug=5\r\n"));
    if (heldMs > 0) {
        QVERIFY2(took >= heldMs, qPrintable(QString::number(took)));
    } else {
        QVERIFY2(took >= qm::inifile::kLockWaitMs, qPrintable(QString::number(took)));
        QVERIFY2(took < qm::inifile::kLockWaitMs + 5000, qPrintable(QString::number(took)));
    }
}

void TestLauncher::startsMainProgram_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("mainDirFormat"); // %1: the folder
    QTest::addColumn<bool>("besideLauncher");
    QTest::addColumn<bool>("utf8"); // the folder written in UTF-8, else in the code page

    QTest::newRow("program folder") << "prog" << "main dir=%1/" << false << false;
    QTest::newRow("blank in the folder name") << "prog dir" << "main dir=%1/" << false << false;
    QTest::newRow("code page letter in the folder name")
        << QString::fromUtf8("Programmé") << "main dir=%1/" << false << false;
    // As an install in a home such as /home/łucja writes it.
    QTest::newRow("UTF-8 folder name") << QString::fromUtf8("Łódź programy é") << "main dir=%1/" << false << true;
    QTest::newRow("quoted value, key in other case") << "prog dir" << "MAIN DIR = \"%1/\"" << false << false;
    // Without the key: the folder the launcher itself is in, not the search path.
    QTest::newRow("no main dir: the launcher's own folder") << "prog" << "" << true << false;
}

void TestLauncher::startsMainProgram()
{
    QFETCH(QString, folder);
    QFETCH(QString, mainDirFormat);
    QFETCH(bool, besideLauncher);
    QFETCH(bool, utf8);

    const QString program = makeFakeMainProgram(folder);
    QVERIFY(!program.isEmpty());
    QByteArray ini = "[Locations]\r\n";
    if (!mainDirFormat.isEmpty()) {
        const QString line = mainDirFormat.arg(m_dir->filePath(folder));
        ini += (utf8 ? line.toUtf8() : line.toLatin1()) + "\r\n";
    }
    QVERIFY(writeFile(settingsPath(), ini));
    QProcessEnvironment env = launcherEnvironment();
    if (besideLauncher) {
        // A main program on the search path is not the one started.
        QVERIFY(!makeFakeMainProgram(QStringLiteral("onpath")).isEmpty());
        env.insert(QStringLiteral("PATH"), m_dir->filePath(QStringLiteral("onpath")));
        const QString launcher = copyLauncherTo(folder);
        QVERIFY(!launcher.isEmpty());
        env.insert(QStringLiteral("QM_TEST_LAUNCHER"), launcher);
    }

    QCOMPARE(runLauncher({"mailto:ann"}, env), 0);
    QCOMPARE(readFile(settingsPath()), ini + "[Settings]\r\nmailto=ann\r\n");
    const QString expected = program + QStringLiteral("\n[mailto]\nmaximized=1\n");
    QTRY_COMPARE(QString::fromUtf8(readFile(m_fakeOut)), expected);
}

void TestLauncher::runningMainProgram_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("started");
    // The lock is held by a main program that runs or is still starting.
    QTest::newRow("lock held: only the hand-over") << "held" << false;
    // A crashed program left its lock file behind, with any content.
    QTest::newRow("lock file left behind: started") << "stale" << true;
    QTest::newRow("lock file of a program that crashed while closing: started") << "stale closing" << true;
    QTest::newRow("no lock file: started") << "none" << true;
    // A closing program takes no more links: the launcher waits for its end.
    QTest::newRow("held by a closing program that ends: started after it") << "closing" << true;
    QTest::newRow("held by a closing program that does not end: only the hand-over") << "closing on" << false;
}

// No main window on the display: whether the launcher starts the main
// program depends on the lock beside the settings file.
void TestLauncher::runningMainProgram()
{
    QFETCH(QString, state);
    QFETCH(bool, started);
    const QString program = makeFakeMainProgram(QStringLiteral("prog"));
    QVERIFY(!program.isEmpty());
    const QByteArray ini = "[Locations]\r\nmain dir=" + QFile::encodeName(m_dir->filePath("prog")) + "/\r\n";
    QVERIFY(writeFile(settingsPath(), ini));
    const QString lockPath = QString::fromStdString(qm::inifile::InstanceLockPath(settingsFile()));
    QCOMPARE(lockPath, m_config + QStringLiteral("/quillmain.lock"));
    qm::inifile::InstanceLock held;
    if (state == u"held" || state.startsWith(u"closing")) {
        held = qm::inifile::InstanceLock::tryTake(settingsFile());
        QVERIFY(held.held());
        if (state.startsWith(u"closing"))
            held.markClosing();
    } else if (state == u"stale") {
        QVERIFY(writeFile(lockPath, "4242\n"));
    } else if (state == u"stale closing") {
        QVERIFY(writeFile(lockPath, QByteArray::number(getpid()) + " closing\n"));
    }

    constexpr int kEndsAfterMs = 800;
    QProcess p;
    p.setProcessEnvironment(launcherEnvironment());
    QElapsedTimer took;
    took.start();
    p.start(m_launcher, {"mailto:ann?subject=Hi"});
    QVERIFY(p.waitForStarted(10000));
    if (state == u"closing") {
        QTest::qWait(kEndsAfterMs);
        QVERIFY(!QFile::exists(m_fakeOut)); // not before the end
        held = qm::inifile::InstanceLock();
    }
    QVERIFY(p.waitForFinished(qm::inifile::kClosingWaitMs + 10000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(readFile(settingsPath()), ini + "[Settings]\r\nmailto=ann?subject=Hi\r\n");
    if (state == u"closing on") {
        QVERIFY2(took.elapsed() >= qm::inifile::kClosingWaitMs, qPrintable(QString::number(took.elapsed())));
        QVERIFY(!p.readAllStandardError().isEmpty());
    }
    if (started) {
        QTRY_VERIFY(QFile::exists(m_fakeOut));
        if (state == u"closing")
            QVERIFY2(took.elapsed() >= kEndsAfterMs, qPrintable(QString::number(took.elapsed())));
    } else {
        QTest::qWait(300);
        QVERIFY(!QFile::exists(m_fakeOut));
    }
}

// The launcher that starts the main program passes its lock on: while the
// program runs, a second launcher starts nothing; once it has ended, even
// killed, the next launcher starts it again.
void TestLauncher::startedProgramHoldsTheLock()
{
    const QString program = makeFakeMainProgram(QStringLiteral("prog"), kLastingMainProgram);
    QVERIFY(!program.isEmpty());
    QVERIFY(writeFile(settingsPath(), "[Locations]\r\nmain dir=" + QFile::encodeName(m_dir->filePath("prog")) + "/\r\n"));
    QProcessEnvironment env = launcherEnvironment();
    // A value inherited from elsewhere is not passed on.
    env.insert(QString::fromLatin1(qm::inifile::kInstanceLockFdVariable), QStringLiteral("7"));

    QCOMPARE(runLauncher({"mailto:first"}, env), 0);
    QTRY_VERIFY(readFile(m_fakeOut).startsWith("lockfd="));
    const QByteArray passed = readFile(m_fakeOut).trimmed().mid(7);
    QVERIFY2(passed != "unset" && passed != "7", passed.constData());
    QVERIFY(qm::inifile::InstanceLock::tryTake(settingsFile()).heldElsewhere());

    QVERIFY(QFile::remove(m_fakeOut));
    QCOMPARE(runLauncher({"mailto:second"}, env), 0);
    QTest::qWait(300);
    QVERIFY(!QFile::exists(m_fakeOut));
    QCOMPARE(qm::inifile::GetPrivateProfileString("Settings", "mailto", "", 299, settingsFile()), "second");

    // The program dies without a word: its lock goes with it.
    const QString lockPath = m_config + QStringLiteral("/quillmain.lock");
    const QList<int> holders = processesHolding(lockPath);
    QCOMPARE(holders.size(), 1);
    QVERIFY(::kill(holders.first(), SIGKILL) == 0);
    QTRY_VERIFY(processesHolding(lockPath).isEmpty());
    QVERIFY(!qm::inifile::InstanceLock::tryTake(settingsFile()).heldElsewhere());
    QCOMPARE(runLauncher({"mailto:third"}, env), 0);
    QTRY_VERIFY(readFile(m_fakeOut).startsWith("lockfd="));
    for (int pid : processesHolding(lockPath))
        ::kill(pid, SIGKILL);
}

void TestLauncher::handOverThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("what");
    // Tests run as root, whom permission bits stop from nothing.
    QTest::newRow("settings file that is a folder") << "file";
    QTest::newRow("settings folder that is a file") << "folder";
}

// The link cannot be stored: the launcher says so, ends with 1 and starts nothing.
void TestLauncher::handOverThatCannotBeWritten()
{
    QFETCH(QString, what);
    QVERIFY(!makeFakeMainProgram(QStringLiteral("prog")).isEmpty());
    const QString launcher = copyLauncherTo(QStringLiteral("prog"));
    QVERIFY(!launcher.isEmpty());
    QProcessEnvironment env = launcherEnvironment();
    QString ini = settingsPath();
    if (what == u"file") {
        QVERIFY(writeFile(ini, "[Settings]\r\n"));
        QVERIFY(qm::test::makeUnwritable(ini));
    } else {
        const QString file = m_dir->filePath(QStringLiteral("config-file"));
        QVERIFY(writeFile(file, "a file\n"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), file);
        ini = file + QStringLiteral("/quillcfg.ini");
    }

    QProcess p;
    p.setProcessEnvironment(env);
    p.start(launcher, {"mailto:ann?subject=Hi"});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(p.readAllStandardError()),
             QStringLiteral("Unable to hand the link over: %1 cannot be written.\n").arg(ini));
    QTest::qWait(300);
    QVERIFY(!QFile::exists(m_fakeOut));
}

void TestLauncher::mainProgramThatCannotStart_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    // The folder an earlier install left: the user's saved messages only.
    QTest::newRow("main dir without quillmain") << "missing" << "No such file or directory";
    QTest::newRow("quillmain not executable") << "not executable" << "Permission denied";
    QTest::newRow("quillmain a folder") << "folder" << "Permission denied";
}

// No main program to start in main dir: the launcher says so on standard
// error, ends with 1, and the link waits in the settings file for the next start.
void TestLauncher::mainProgramThatCannotStart()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    const QString folder = m_dir->filePath(QStringLiteral("old prog"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/savedmgs/Sent")));
    const QString program = folder + QStringLiteral("/quillmain");
    if (what == u"not executable") {
        QVERIFY(writeFile(program, kFakeMainProgram));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    } else if (what == u"folder") {
        QVERIFY(QDir().mkpath(program));
    }
    const QByteArray ini = "[Locations]\r\nmain dir=" + QFile::encodeName(folder) + "/\r\n";
    QVERIFY(writeFile(settingsPath(), ini));

    QByteArray errors;
    QCOMPARE(runLauncher({"mailto:ann?subject=Hi"}, launcherEnvironment(), &errors), 1);
    QCOMPARE(QString::fromLocal8Bit(errors), QStringLiteral("Unable to start %1: %2\n").arg(program, reason));
    QCOMPARE(readFile(settingsPath()), ini + "[Settings]\r\nmailto=ann?subject=Hi\r\n");
    QVERIFY(!QFile::exists(m_fakeOut));
    // The lock it took for the start is free again for the next launcher.
    QVERIFY(!qm::inifile::InstanceLock::tryTake(settingsFile()).heldElsewhere());
}

// A settings folder that cannot hold the lock file: the lock lives in the
// runtime folder, one per settings file, and works the same.
void TestLauncher::lockWhereTheSettingsFolderCannotHoldIt()
{
    const QString file = m_dir->filePath(QStringLiteral("config-file"));
    QVERIFY(writeFile(file, "a file\n"));
    const std::string ini = QFile::encodeName(file + QStringLiteral("/quillcfg.ini")).toStdString();
    const std::string other = QFile::encodeName(file + QStringLiteral("/other/quillcfg.ini")).toStdString();

    qm::inifile::InstanceLock first = qm::inifile::InstanceLock::tryTake(ini);
    QVERIFY(first.held());
    QCOMPARE(first.path(), qm::inifile::RuntimeInstanceLockPath(ini));
    QVERIFY(first.path() != qm::inifile::RuntimeInstanceLockPath(other));
    const qm::inifile::InstanceLock second = qm::inifile::InstanceLock::tryTake(ini);
    QVERIFY(!second.held());
    QVERIFY(second.heldElsewhere());
    QCOMPARE(second.holder().pid, long(getpid()));
    QVERIFY(!second.holder().closing);
    first.markClosing();
    QVERIFY(second.holder().closing);
    QVERIFY(qm::inifile::InstanceLock::tryTake(other).held());

    first = qm::inifile::InstanceLock();
    QVERIFY(qm::inifile::InstanceLock::tryTake(ini).held());
    for (const std::string &settings : {ini, other})
        QFile::remove(QString::fromStdString(qm::inifile::RuntimeInstanceLockPath(settings)));
}

void TestLauncher::windowSearch_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QByteArray>("target"); // the window shown maximised; empty: none
    QTest::addColumn<QByteArray>("other");  // a window that must not be maximised

    QTest::newRow("no window manager: the main window, not the larger message box")
        << false << "main,box" << QByteArray("main") << QByteArray("box");
    QTest::newRow("no window manager: any window with the exact title")
        << false << "plain" << QByteArray("plain") << QByteArray();
    QTest::newRow("no window manager: a longer title is not the main window")
        << false << "near" << QByteArray() << QByteArray("near");
    QTest::newRow("window manager: the main window, not the message box")
        << true << "main,box" << QByteArray("main") << QByteArray("box");
    QTest::newRow("window manager: a minimised main window")
        << true << "main:min,box" << QByteArray("main") << QByteArray("box");
    QTest::newRow("window manager: no main window") << true << "near" << QByteArray()
                                                    << QByteArray("near");
    // Its program shows it when it is ready, and takes the link itself.
    QTest::newRow("no window manager: a main window not shown yet")
        << false << "main:hidden" << QByteArray() << QByteArray("main");
    QTest::newRow("window manager: a main window not shown yet")
        << true << "main:hidden" << QByteArray() << QByteArray("main");
}

// Whether the X window with this id on display is mapped.
static bool xWindowMapped(const QString &display, const QByteArray &id)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {"-display", display, "-id", QString::fromLatin1(id)});
    if (!p.waitForFinished(5000))
        return true;
    const QByteArray out = p.readAllStandardOutput();
    return !out.contains("Map State: IsUnMapped");
}

void TestLauncher::windowSearch()
{
    QFETCH(bool, windowManager);
    QFETCH(QString, windows);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, other);

    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed");
    if (windowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        QSKIP("openbox is not installed");

    // Declared in this order so that they end in the reverse one.
    Helper xvfb, wm, child;
    xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1024x768x24",
                                        "-nolisten", "tcp"});
    QByteArray number;
    while (!number.endsWith('\n') && xvfb.waitForReadyRead(10000))
        number += xvfb.readAllStandardOutput();
    QVERIFY2(number.endsWith('\n'), "Xvfb did not start");
    const QString display = ':' + QString::fromLatin1(number.trimmed());

    QProcessEnvironment xenv = QProcessEnvironment::systemEnvironment();
    xenv.insert(QStringLiteral("DISPLAY"), display);
    xenv.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("xconfig")));
    xenv.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir->filePath(QStringLiteral("xcache")));
    xenv.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
    if (windowManager) {
        wm.setProcessEnvironment(xenv);
        wm.start(QStringLiteral("openbox"),
                 {"--sm-disable", "--startup", "/bin/echo openbox-ready"});
        QByteArray out;
        while (!out.contains("openbox-ready") && wm.waitForReadyRead(10000))
            out += wm.readAllStandardOutput();
        QVERIFY2(out.contains("openbox-ready"), "openbox did not start");
    }

    QProcessEnvironment childEnv = xenv;
    childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(childEnv);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--window-child", windows});
    WindowReports reports(&child);
    QTRY_VERIFY_WITH_TIMEOUT(reports.ready(), 10000);
    if (windowManager)
        QTest::qWait(300); // let the window manager settle the new windows

    const QString program = makeFakeMainProgram(QStringLiteral("prog"));
    QVERIFY(writeFile(settingsPath(),
                       "[Locations]\r\nmain dir=" + m_dir->filePath("prog/").toLatin1() + "\r\n"));
    QProcessEnvironment env = launcherEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    QCOMPARE(runLauncher({"mailto:ann?subject=Hi"}, env), 0);
    QVERIFY(readFile(settingsPath()).endsWith("[Settings]\r\nmailto=ann?subject=Hi\r\n"));

    if (target.isEmpty()) {
        QTRY_VERIFY(QFile::exists(m_fakeOut));
    } else {
        const QByteArray shown = target + " max=1 min=0 active=1";
        QTRY_VERIFY_WITH_TIMEOUT(reports.line(target).startsWith(shown), 5000);
        if (!windowManager) // nothing else decides the size: the whole screen
            QCOMPARE(reports.line(target), shown + " size=1024x768");
    }
    QTest::qWait(300);
    if (!target.isEmpty())
        QVERIFY2(!QFile::exists(m_fakeOut), "a second main program was started");
    if (!other.isEmpty())
        QVERIFY(!reports.line(other).contains("max=1"));
    const QByteArray otherLine = other.isEmpty() ? QByteArray() : reports.line(other);
    if (const qsizetype id = otherLine.indexOf(" id="); id >= 0) {
        if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
            QSKIP("xwininfo is not installed");
        QVERIFY2(!xWindowMapped(display, otherLine.mid(id + 4)), "the window not shown yet was mapped");
    }
}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--window-child") == 0)
        return runWindowChild(argc, argv);
    QApplication app(argc, argv);
    TestLauncher test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_launcher.moc"

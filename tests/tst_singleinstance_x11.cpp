// One main program per settings file, started the way a desktop starts it:
// the installed menu entry started twice, a link clicked while the program
// closes, a settings folder that cannot hold the lock, a start without
// "main dir" from another folder, and a start as root that the browser
// engine refuses. The programs run as processes of their own on this test's
// X server; the user's part is real input.

#include "support/fixtureserver.h"
#include "support/mainformfixture.h"
#include "support/mainprogram.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "mainwindow/singleinstance.h"
#include "platform/flexgrid.h"
#include "platform/inifile/inifile.h"
#include "platform/inifile/instancelock.h"
#include "platform/profile.h"
#include "platform/twips.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <unistd.h>

using qm::test::FixtureResponse;
using qm::test::FixtureServer;
using qm::test::MainFormFixture;
using qm::test::argumentsOf;
using qm::test::kReportingCompose;
using qm::test::lastReportIs;
using qm::test::mainProgramsIn;
using qm::test::readFile;
using qm::test::stopMainPrograms;
using qm::test::waitUntil;
using qm::test::writeFileOrFail;

namespace {

constexpr int kLeft = 1500, kTop = 1500, kWidth = 9000, kHeight = 7005;
constexpr unsigned long kNormalState = 1, kIconicState = 3;

// A top-level window as the window manager manages it.
struct ClientWindow
{
    Window id = None;
    QString title;
    QString role;
    long pid = 0;
    unsigned long state = 0; // WM_STATE: 1 normal, 3 iconic
    QPoint origin;           // the client area's top left on the screen
};

// The test's own connection to its X server, for looking at other programs' windows.
class XLook
{
public:
    XLook() : m_d(XOpenDisplay(qPrintable(qm::test::xDisplay()))) {}
    ~XLook()
    {
        if (m_d)
            XCloseDisplay(m_d);
    }
    XLook(const XLook &) = delete;
    XLook &operator=(const XLook &) = delete;

    QList<ClientWindow> windows()
    {
        QList<ClientWindow> out;
        if (!m_d)
            return out;
        XSync(m_d, False);
        collect(DefaultRootWindow(m_d), 0, &out);
        return out;
    }

    // The windows titled title, of process pid when not 0.
    QList<ClientWindow> titled(const QString &title, long pid = 0)
    {
        QList<ClientWindow> out;
        for (const ClientWindow &w : windows()) {
            if (w.title == title && (pid == 0 || w.pid == pid))
                out << w;
        }
        return out;
    }

    Window active()
    {
        const QByteArray v = property(DefaultRootWindow(m_d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return v.size() >= long(sizeof(long)) ? Window(*reinterpret_cast<const long *>(v.constData())) : None;
    }

    // A window titled title of process pid is up and the active one.
    bool activeTitled(const QString &title, long pid)
    {
        const QList<ClientWindow> w = titled(title, pid);
        return !w.isEmpty() && active() == w.first().id;
    }

    bool maximised(Window w)
    {
        const QByteArray v = property(w, "_NET_WM_STATE", XA_ATOM);
        const auto *atoms = reinterpret_cast<const long *>(v.constData());
        int found = 0;
        for (qsizetype i = 0; i < v.size() / qsizetype(sizeof(long)); ++i) {
            const Atom a = Atom(atoms[i]);
            found += a == XInternAtom(m_d, "_NET_WM_STATE_MAXIMIZED_VERT", False)
                     || a == XInternAtom(m_d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        }
        return found == 2;
    }

    // What the window manager's close button sends.
    void askToClose(Window w)
    {
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(m_d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(m_d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_d, w, False, NoEventMask, &e);
        XSync(m_d, False);
    }

    // What the window manager's minimise button does.
    void minimise(Window w)
    {
        XIconifyWindow(m_d, w, DefaultScreen(m_d));
        XSync(m_d, False);
    }

private:
    QByteArray property(Window w, const char *name, Atom type)
    {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, rest = 0;
        unsigned char *data = nullptr;
        QByteArray out;
        if (XGetWindowProperty(m_d, w, XInternAtom(m_d, name, False), 0, 1 << 16, False, type, &actual, &format,
                               &count, &rest, &data) == Success && data) {
            const int unit = format == 32 ? int(sizeof(long)) : format / 8;
            out = QByteArray(reinterpret_cast<const char *>(data), int(count) * unit);
        }
        if (data)
            XFree(data);
        return out;
    }

    long firstLong(Window w, const char *name, Atom type)
    {
        const QByteArray v = property(w, name, type);
        return v.size() >= long(sizeof(long)) ? *reinterpret_cast<const long *>(v.constData()) : 0;
    }

    void collect(Window w, int depth, QList<ClientWindow> *out)
    {
        const Atom wmState = XInternAtom(m_d, "WM_STATE", False);
        if (depth > 0 && !property(w, "WM_STATE", wmState).isEmpty()) {
            ClientWindow c;
            c.id = w;
            c.title = QString::fromUtf8(property(w, "_NET_WM_NAME", XInternAtom(m_d, "UTF8_STRING", False)));
            c.role = QString::fromLatin1(property(w, "WM_WINDOW_ROLE", XA_STRING));
            c.pid = firstLong(w, "_NET_WM_PID", XA_CARDINAL);
            c.state = static_cast<unsigned long>(firstLong(w, "WM_STATE", wmState));
            Window child = None;
            int x = 0, y = 0;
            XTranslateCoordinates(m_d, w, DefaultRootWindow(m_d), 0, 0, &x, &y, &child);
            c.origin = QPoint(x, y);
            out->append(c);
            return;
        }
        if (depth == 4)
            return;
        Window root = None, parent = None, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(m_d, w, &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i)
                collect(children[i], depth + 1, out);
        }
        if (children)
            XFree(children);
    }

    Display *m_d;
};

// The program a desktop entry's Exec line starts: its first item, in double
// quotes with backslash escapes.
QString execProgram(const QString &entryFile)
{
    for (const QString &line : QString::fromUtf8(readFile(entryFile)).split(u'\n')) {
        if (!line.startsWith(QStringLiteral("Exec=")))
            continue;
        const QString exec = line.mid(5);
        if (!exec.startsWith(u'"'))
            return exec.section(u' ', 0, 0);
        QString program;
        for (qsizetype i = 1; i < exec.size() && exec[i] != u'"'; ++i) {
            if (exec[i] == u'\\' && i + 1 < exec.size())
                ++i;
            program += exec[i];
        }
        return program;
    }
    return QString();
}

// QProcess::waitForFinished() fails for a process that has ended already.
bool ended(QProcess &p, int ms)
{
    return p.state() == QProcess::NotRunning || p.waitForFinished(ms);
}

// Positions within the main window, taken from one started in this process
// with the same settings, so that they match the program's own layout.
struct Layout
{
    QPoint cell; // the first entry's first cell in the address grid
};

} // namespace

class TestSingleInstanceX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void secondStartBringsTheFirstForward_data();
    void secondStartBringsTheFirstForward();
    void secondStartWithLinkHandsItOver();
    void linkClickedWhileClosingStartsTheNextProgram();
    void closeRequestDuringQuestionEndsAfterTheAnswer();
    void settingsFolderThatCannotBeWritten();
    void startWithoutMainDirUsesTheProgramFolder();
    void rootStartThatTheEngineRefusesSaysWhy();

private:
    QString progDir() const { return m_home + QStringLiteral("/.local/share/quillmate/"); }
    QString configDir() const { return m_home + QStringLiteral("/.config"); }
    QString iniPath() const { return configDir() + QStringLiteral("/quillcfg.ini"); }
    QString book() const { return progDir() + QStringLiteral("addrbooks/myaddrbk.csv"); }
    void writeSettings();
    // Writes the settings and starts the installed program on a compose page
    // that reports what it holds; true once the page has reported (the window
    // is up then).
    bool startWithReportingCompose(QProcess &program, const QByteArray &page = kReportingCompose);
    QString setting(const char *key) const
    {
        return qm::GetPrivateProfileString(QStringLiteral("Settings"), QString::fromLatin1(key),
                                           QStringLiteral("<missing>"), iniPath(), qm::kWholeProfileValue);
    }
    // Clicks the first entry's first cell of the window and types text there.
    bool editFirstCell(const ClientWindow &w, const QString &text);

    QTemporaryDir m_dir;
    QString m_home;
    QString m_program;  // the installed menu entry's program
    QString m_launcher; // the installed mailto handler
    QByteArray m_shippedBook;
    QProcessEnvironment m_env;
    Layout m_layout;
};

void TestSingleInstanceX11::initTestCase()
{
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
    if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty())
        QSKIP("cmake is not installed");

    {
        MainFormFixture f;
        f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
        f.setSetting(QStringLiteral("setmax"), QStringLiteral("0"));
        f.setSetting(QStringLiteral("left"), QString::number(kLeft));
        f.setSetting(QStringLiteral("top"), QString::number(kTop));
        f.setSetting(QStringLiteral("width"), QString::number(kWidth));
        f.setSetting(QStringLiteral("height"), QString::number(kHeight));
        qm::MainForm *m = f.start();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        qm::FlexGrid *grid = m->MSFlexGrid1;
        const int y = qm::twipsToPx(grid->RowHeight(0)) + qm::twipsToPx(grid->RowHeight(1)) / 2;
        m_layout.cell = grid->mapTo(m, QPoint(qm::twipsToPx(grid->ColWidth(0)) / 2, y));
    }

    // Installed as a user installs it, into a home of the test's own.
    QVERIFY(m_dir.isValid());
    m_home = m_dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(m_home));
    QProcessEnvironment install = QProcessEnvironment::systemEnvironment();
    install.insert(QStringLiteral("HOME"), m_home);
    install.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir());
    install.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    install.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
    install.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir.filePath(QStringLiteral("etc-xdg")));
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BUILD_DIR"})
        install.remove(QString::fromLatin1(name));
    QProcess script;
    script.setProcessEnvironment(install);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {QStringLiteral(QM_SOURCE_DIR) + QStringLiteral("/scripts/install.sh"),
                                          QStringLiteral("--build-dir"),
                                          QFileInfo(QStringLiteral(QM_PROGDIR_BUILD)).absolutePath()});
    QVERIFY(ended(script, 180000));
    QVERIFY2(script.exitCode() == 0, script.readAll().constData());

    m_program = execProgram(m_home + QStringLiteral("/.local/share/applications/quillmate.desktop"));
    QCOMPARE(m_program, progDir() + QStringLiteral("quillmain"));
    m_launcher = progDir() + QStringLiteral("quillstart");
    QVERIFY(QFileInfo(m_launcher).isExecutable());
    m_shippedBook = readFile(book());
    QVERIFY(m_shippedBook.contains("Sample"));

    m_env = QProcessEnvironment::systemEnvironment();
    qm::test::addMainProgramEnvironment(m_env);
    m_env.insert(QStringLiteral("DISPLAY"), qm::test::xDisplay());
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_env.insert(QStringLiteral("HOME"), m_home);
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir());
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    // Started from the menu: the splash screen comes first.
    m_env.remove(QStringLiteral("QM_NO_SPLASH"));
}

void TestSingleInstanceX11::cleanupTestCase()
{
    if (!m_home.isEmpty())
        stopMainPrograms(progDir());
}

void TestSingleInstanceX11::init()
{
    FixtureServer::instance().resetRoutes();
    FixtureServer::instance().clearRequests();
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/login"),
                                    FixtureResponse::html("<html><body>Sign in</body></html>"));
}

void TestSingleInstanceX11::cleanup()
{
    stopMainPrograms(progDir());
    qm::test::writeFile(book(), m_shippedBook);
}

void TestSingleInstanceX11::writeSettings()
{
    writeFileOrFail(iniPath(), QStringLiteral("[Locations]\r\nmain dir=%1\r\n[Settings]\r\nwelcome=1\r\nsetmax=0\r\n"
                                              "left=%2\r\ntop=%3\r\nwidth=%4\r\nheight=%5\r\nhideaddr=0\r\n"
                                              "ystart=http://mail.yahoo.test/ym/login\r\n")
                                   .arg(progDir())
                                   .arg(kLeft)
                                   .arg(kTop)
                                   .arg(kWidth)
                                   .arg(kHeight)
                                   .toLocal8Bit());
}

bool TestSingleInstanceX11::editFirstCell(const ClientWindow &w, const QString &text)
{
    qm::test::XInputToOtherProgram elsewhere;
    if (!qm::test::xClickAt(w.origin + m_layout.cell))
        return false;
    qm::test::xSettle(300);
    return qm::test::xType(text);
}

bool TestSingleInstanceX11::startWithReportingCompose(QProcess &program, const QByteArray &page)
{
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose"), FixtureResponse::html(page));
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/report"), FixtureResponse::html("ok"));
    writeSettings();
    program.setProcessEnvironment(m_env);
    program.start(m_program, {});
    return program.waitForStarted(10000)
           && waitUntil([] { return !FixtureServer::instance().requests("GET", QStringLiteral("/report")).isEmpty(); },
                        30000);
}

void TestSingleInstanceX11::secondStartBringsTheFirstForward_data()
{
    QTest::addColumn<int>("apartMs");
    QTest::addColumn<bool>("minimised"); // the first window minimised before the second start
    // The first program is still behind its splash screen.
    QTest::newRow("1 s apart") << 1000 << false;
    QTest::newRow("8 s apart, the first window minimised") << 8000 << true;
}

// Two clicks on the menu entry: the second start brings the first program's
// window forward and ends; the edit made in that one window is kept.
void TestSingleInstanceX11::secondStartBringsTheFirstForward()
{
    QFETCH(int, apartMs);
    QFETCH(bool, minimised);
    writeSettings();
    XLook x;

    QProcess first;
    first.setProcessEnvironment(m_env);
    first.start(m_program, {});
    QVERIFY(first.waitForStarted(10000));
    const long firstPid = long(first.processId());
    QElapsedTimer since;
    since.start();
    if (minimised) {
        QVERIFY(waitUntil([&] { return !x.titled(QStringLiteral("Quillmate"), firstPid).isEmpty(); }, 30000));
        qm::test::xSettle(500);
        x.minimise(x.titled(QStringLiteral("Quillmate"), firstPid).first().id);
        QVERIFY(waitUntil([&] {
            const auto w = x.titled(QStringLiteral("Quillmate"), firstPid);
            return !w.isEmpty() && w.first().state == kIconicState;
        }, 5000));
    }
    // The two starts are this far apart, the way a user clicks twice.
    QTest::qWait(int(qMax<qint64>(0, apartMs - since.elapsed())));

    QProcess second;
    second.setProcessEnvironment(m_env);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(m_program, {});
    QVERIFY(second.waitForStarted(10000));
    const long secondPid = long(second.processId());
    // While the second start looks for the first program, no other program
    // runs and it shows no window of its own.
    int most = 0;
    bool secondShowedWindow = false;
    QVERIFY(waitUntil([&] {
        QList<qint64> others = mainProgramsIn(progDir());
        others.removeAll(secondPid);
        most = qMax(most, int(others.size()));
        for (const ClientWindow &w : x.windows())
            secondShowedWindow = secondShowedWindow || w.pid == secondPid;
        return second.state() == QProcess::NotRunning;
    }, 30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(most, 1);
    QVERIFY(!secondShowedWindow);
    QCOMPARE(mainProgramsIn(progDir()), QList<qint64>{firstPid});

    // One window, shown and active.
    QVERIFY(waitUntil([&] {
        const auto w = x.titled(QStringLiteral("Quillmate"));
        return w.size() == 1 && w.first().state == kNormalState && x.active() == w.first().id;
    }, 10000));
    // Where the window manager's restoring animation leaves it.
    ClientWindow window = x.titled(QStringLiteral("Quillmate")).first();
    QElapsedTimer still;
    still.start();
    QVERIFY(waitUntil([&] {
        const auto now = x.titled(QStringLiteral("Quillmate"));
        if (now.size() != 1 || now.first().origin != window.origin) {
            if (!now.isEmpty())
                window = now.first();
            still.restart();
        }
        return still.elapsed() >= 300;
    }, 10000));
    QCOMPARE(window.pid, firstPid);
    QCOMPARE(window.role, QStringLiteral("quillmate-main"));

    qm::test::xSettle(300);
    QVERIFY(editFirstCell(window, QStringLiteral("Zed")));
    qm::test::xSettle(300);

    x.askToClose(window.id);
    QVERIFY(ended(first, 30000));
    QCOMPARE(first.exitCode(), 0);
    QVERIFY2(readFile(book()).contains("SampleZed"), readFile(book()).constData());
}

// A second start with a link on its command line hands the link over to the
// running program and shows its window maximised, as the launcher does.
void TestSingleInstanceX11::secondStartWithLinkHandsItOver()
{
    XLook x;
    QProcess first;
    QVERIFY(startWithReportingCompose(first));
    const long firstPid = long(first.processId());
    const Window window = x.titled(QStringLiteral("Quillmate"), firstPid).first().id;
    QVERIFY(!x.maximised(window));

    QProcess second;
    second.setProcessEnvironment(m_env);
    second.start(m_program, {QStringLiteral("mailto:bob@example.test?subject=Hi")});
    QVERIFY(ended(second, 30000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(waitUntil([] { return lastReportIs(QStringLiteral("bob@example.test"), QStringLiteral("Hi")); }, 10000));
    QVERIFY(waitUntil([&] { return x.maximised(window) && x.active() == window; }, 10000));
    QCOMPARE(mainProgramsIn(progDir()), QList<qint64>{firstPid});
}

// A link clicked just after the close request: the closing program takes no
// more links; the launcher waits for it to end and starts the next one,
// which fills its compose page with the link.
void TestSingleInstanceX11::linkClickedWhileClosingStartsTheNextProgram()
{
    XLook x;
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    QVERIFY(startWithReportingCompose(first));
    const long firstPid = long(first.processId());
    const QList<ClientWindow> windows = x.titled(QStringLiteral("Quillmate"), firstPid);
    QCOMPARE(windows.size(), 1);

    // The settings lock, held here for a second, keeps the shut-down going
    // that long: its first settings write waits for it.
    auto settingsBusy = std::make_unique<qm::inifile::SettingsLock>(QFile::encodeName(iniPath()).toStdString());
    QVERIFY(settingsBusy->locked());
    x.askToClose(windows.first().id);
    QTest::qWait(200);
    QCOMPARE(first.state(), QProcess::Running);
    QProcess launcher;
    launcher.setProcessEnvironment(m_env);
    launcher.setProcessChannelMode(QProcess::ForwardedChannels);
    launcher.start(m_launcher, {QStringLiteral("mailto:late@example.test?subject=Closing")});
    QVERIFY(launcher.waitForStarted(10000));
    QTest::qWait(800);
    settingsBusy.reset();
    QVERIFY(ended(launcher, 30000));
    QCOMPARE(launcher.exitCode(), 0);
    QVERIFY(ended(first, 30000));
    QCOMPARE(first.exitCode(), 0);
    // The closing program wrote its settings, and did not take the link.
    QCOMPARE(setting("welcome"), QStringLiteral("1"));
    QCOMPARE(setting("gotoinbox"), QStringLiteral("1"));

    QVERIFY(waitUntil([&] { return mainProgramsIn(progDir()).size() == 1; }, 10000));
    const qint64 next = mainProgramsIn(progDir()).first();
    QVERIFY(next != firstPid);
    QCOMPARE(argumentsOf(next).mid(1), QStringList{QStringLiteral("mailto")});
    QVERIFY(waitUntil([] { return lastReportIs(QStringLiteral("late@example.test"), QStringLiteral("Closing")); },
                      30000));
    QCOMPARE(mainProgramsIn(progDir()).size(), 1);
}

// The window manager's close while the question before a link's fill is up:
// nothing happens until the question has been answered; then the program
// closes as a close does, with status 0 and its settings written.
void TestSingleInstanceX11::closeRequestDuringQuestionEndsAfterTheAnswer()
{
    XLook x;
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    // A compose form that holds a message nobody filled in from a link.
    QByteArray page = kReportingCompose;
    page.replace("<input name=\"To\">", "<input name=\"To\" value=\"draft@example.test\">");
    QVERIFY(startWithReportingCompose(first, page));
    QVERIFY(waitUntil([] { return lastReportIs(QStringLiteral("draft@example.test"), QString()); }, 10000));
    const long pid = long(first.processId());

    QProcess launcher;
    launcher.setProcessEnvironment(m_env);
    launcher.start(m_launcher, {QStringLiteral("mailto:link@example.test?subject=Link")});
    QVERIFY(ended(launcher, 30000));
    QCOMPARE(launcher.exitCode(), 0);
    ClientWindow main, box;
    QVERIFY(waitUntil([&] {
        for (const ClientWindow &w : x.titled(QStringLiteral("Quillmate"), pid)) {
            if (w.role == u"quillmate-main")
                main = w;
            else
                box = w;
        }
        return main.id && box.id && x.active() == box.id;
    }, 30000));

    x.askToClose(main.id);
    QTest::qWait(300);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(x.titled(QStringLiteral("Quillmate"), pid).size(), 2); // the question waits for its answer
    {
        qm::test::XInputToOtherProgram elsewhere;
        QVERIFY(qm::test::xKey(Qt::Key_Return));
    }
    QVERIFY(ended(first, 30000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(setting("gotoinbox"), QStringLiteral("1"));
    QCOMPARE(setting("mailto"), QString());
    // Enter kept the message.
    QVERIFY(lastReportIs(QStringLiteral("draft@example.test"), QString()));
}

// The settings folder is no folder at all: nothing can be written there, and
// the lock lives in the runtime folder. The launcher says so and starts
// nothing; a second start of the menu entry still finds the first program.
void TestSingleInstanceX11::settingsFolderThatCannotBeWritten()
{
    const QString notAFolder = m_dir.filePath(QStringLiteral("config-file"));
    writeFileOrFail(notAFolder, "not a folder\n");
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), notAFolder);
    const QString ini = notAFolder + QStringLiteral("/quillcfg.ini");

    QProcess launcher;
    launcher.setProcessEnvironment(env);
    launcher.start(m_launcher, {QStringLiteral("mailto:ann@example.test")});
    QVERIFY(ended(launcher, 10000));
    QCOMPARE(launcher.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(launcher.readAllStandardError()),
             QStringLiteral("Unable to hand the link over: %1 cannot be written.\n").arg(ini));
    QTest::qWait(500);
    QVERIFY(mainProgramsIn(progDir()).isEmpty());

    // No settings: the first run's welcome dialog is up in the first program.
    XLook x;
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(m_program, {});
    QVERIFY(first.waitForStarted(10000));
    const long firstPid = long(first.processId());
    QVERIFY(waitUntil([&] { return !x.titled(QStringLiteral("Welcome!"), firstPid).isEmpty(); }, 30000));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(m_program, {});
    QVERIFY(ended(second, 30000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(mainProgramsIn(progDir()), QList<qint64>{firstPid});
    const Window welcome = x.titled(QStringLiteral("Welcome!"), firstPid).first().id;
    QVERIFY(waitUntil([&] { return x.active() == welcome; }, 10000));

    {
        qm::test::XInputToOtherProgram elsewhere;
        QVERIFY(qm::test::xKey(Qt::Key_Return));
    }
    QVERIFY(waitUntil([&] { return !x.titled(QStringLiteral("Quillmate"), firstPid).isEmpty(); }, 30000));
    x.askToClose(x.titled(QStringLiteral("Quillmate"), firstPid).first().id);
    QVERIFY(ended(first, 30000));
    QCOMPARE(first.exitCode(), 0);
    QFile::remove(QString::fromStdString(qm::inifile::RuntimeInstanceLockPath(QFile::encodeName(ini).toStdString())));
}

// No settings file (deleted, as by a user starting afresh) and a start from
// another working folder: the program works in its own folder.
void TestSingleInstanceX11::startWithoutMainDirUsesTheProgramFolder()
{
    QFile::remove(iniPath());
    QFile::remove(progDir() + QStringLiteral("spamkeys.txt"));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    XLook x;

    QProcess main;
    main.setProcessEnvironment(m_env);
    main.setWorkingDirectory(elsewhere.path());
    main.start(m_program, {});
    QVERIFY(main.waitForStarted(10000));
    const long pid = long(main.processId());
    // The first run's welcome dialog, answered with Enter.
    QVERIFY(waitUntil([&] { return x.activeTitled(QStringLiteral("Welcome!"), pid); }, 30000));
    {
        qm::test::XInputToOtherProgram other;
        QVERIFY(qm::test::xKey(Qt::Key_Return));
    }
    QVERIFY(waitUntil([&] { return !x.titled(QStringLiteral("Quillmate"), pid).isEmpty(); }, 30000));
    qm::test::xSettle(1000);
    // No box about a book that cannot be read: the one window is the main one.
    const QList<ClientWindow> windows = x.titled(QStringLiteral("Quillmate"), pid);
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first().role, QStringLiteral("quillmate-main"));

    x.askToClose(windows.first().id);
    QVERIFY(ended(main, 30000));
    QCOMPARE(main.exitCode(), 0);
    QCOMPARE(setting("lastaddressbk"), book());
    QVERIFY(QFileInfo::exists(progDir() + QStringLiteral("spamkeys.txt")));
    QVERIFY(QFileInfo(progDir() + QStringLiteral("savedmgs/Saved")).isDir());
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // The program never writes the key itself.
    QCOMPARE(qm::GetPrivateProfileString(QStringLiteral("Locations"), QStringLiteral("main dir"),
                                         QStringLiteral("<missing>"), iniPath()),
             QStringLiteral("<missing>"));
}

// As root, with nothing turning the engine's sandbox off, the program says
// why it cannot run and ends when the box is answered.
void TestSingleInstanceX11::rootStartThatTheEngineRefusesSaysWhy()
{
    if (geteuid() != 0)
        QSKIP("the browser engine refuses its sandbox only to root");
    writeSettings();
    QProcessEnvironment env = m_env;
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    XLook x;

    QProcess main;
    main.setProcessEnvironment(env);
    main.start(m_program, {});
    QVERIFY(main.waitForStarted(10000));
    const long pid = long(main.processId());
    QVERIFY(waitUntil([&] { return x.activeTitled(QStringLiteral("Quillmate"), pid); }, 30000));
    const QList<ClientWindow> windows = x.titled(QStringLiteral("Quillmate"), pid);
    QCOMPARE(windows.size(), 1);
    QVERIFY(windows.first().role != QStringLiteral("quillmate-main")); // the box, no main window
    QCOMPARE(main.state(), QProcess::Running);
    {
        qm::test::XInputToOtherProgram other;
        QVERIFY(qm::test::xKey(Qt::Key_Return));
    }
    QVERIFY(ended(main, 10000));
    QCOMPARE(main.exitCode(), 1);
    const QString said = QString::fromUtf8(main.readAllStandardError());
    QVERIFY2(said.contains(QString::fromUtf8(qm::kSandboxRefusalText)), qPrintable(said));
    // Nothing was started or written.
    QCOMPARE(setting("welcome"), QStringLiteral("1"));
    QCOMPARE(setting("gotoinbox"), QStringLiteral("<missing>"));
}

QM_X11_WEB_TEST_MAIN(TestSingleInstanceX11)
#include "tst_singleinstance_x11.moc"

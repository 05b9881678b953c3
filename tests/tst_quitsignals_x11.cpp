// A logout ends the main program the way closing its window does: SIGTERM,
// SIGHUP and SIGINT sent to a running quillmain after a user moved its
// window, edited a cell and changed a setting by real input; with a question
// due or a window of its own up, nothing waits for an answer; an edit to a
// book another program wrote meanwhile kept beside it; a signal right after
// the start; and the X server going away under the program.

#include "support/composepage.h"
#include "support/fixtureserver.h"
#include "support/mainformfixture.h"
#include "support/mainprogram.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "mainwindow/dialogmerge.h"
#include "mainwindow/dialogtemplate.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/htmldom.h"
#include "platform/profile.h"
#include "platform/twips.h"
#include "platform/webbrowser.h"

#include <QDateTime>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include "support/xlib.h"

#include <csignal>
#include <initializer_list>
#include <optional>
#include <thread>

using qm::test::FixtureResponse;
using qm::test::FixtureServer;
using qm::test::kReportingCompose;
using qm::DialogMerge;
using qm::DialogTemplate;
using qm::test::MainFormFixture;
using qm::test::XWindowSeen;
using qm::test::xWindowNamed;

namespace {

constexpr int kLeft = 1500, kTop = 1500, kWidth = 9000, kHeight = 7005;

// What xprop says of a window on display (the test's own when empty).
QString xprop(QStringList args, const QString &display)
{
    if (!display.isEmpty())
        args = QStringList{QStringLiteral("-display"), display} + args;
    QProcess p;
    p.start(QStringLiteral("xprop"), args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

const QRegularExpression &windowIds()
{
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    return id;
}

QString windowTitle(const QString &id, const QString &display)
{
    static const QRegularExpression name(QStringLiteral("= \"(.*)\""));
    return name.match(xprop({QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME")}, display)).captured(1);
}

// The titles of the windows the window manager keeps on display.
QStringList clientTitles(const QString &display = QString())
{
    QStringList titles;
    const QString list = xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}, display);
    for (auto it = windowIds().globalMatch(list.mid(list.indexOf(u'#') + 1)); it.hasNext();)
        titles << windowTitle(it.next().captured(), display);
    return titles;
}

// The window the window manager has made active on display.
QString activeWindow(const QString &display)
{
    const QString said = xprop({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}, display);
    return windowIds().match(said.mid(said.indexOf(u'#') + 1)).captured();
}

// The last report of the reporting compose page received after sinceMs.
std::optional<qm::test::FixtureRequest> reportSince(qint64 sinceMs)
{
    const QList<qm::test::FixtureRequest> reports =
        FixtureServer::instance().requests("GET", QStringLiteral("/report"));
    if (reports.isEmpty() || reports.last().receivedMs <= sinceMs)
        return std::nullopt;
    return reports.last();
}

XWindowSeen findMainWindow()
{
    return xWindowNamed(QStringLiteral("Quillmate"));
}

// Positions within the main window, taken from one started in this process
// with the same settings, so they match the program's own layout.
struct Layout
{
    QPoint cell;      // the first entry's first cell in the address grid
    int titleBar = 0; // height of the window manager's title bar
    // In the template dialog's client area: New, the subject and the body.
    QPoint templateNew, templateSubject, templateBody;
    QPoint newFolder;  // the saved-messages frame's New Folder button
    QPoint mergeStart; // in the merge window's client area: Start
    QPoint mailTab, composeTab; // the Inbox/Login and Compose tabs
    QPoint composeTo;           // the To field of the reporting compose page
};

void routeSignInPage()
{
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/login"),
                                    FixtureResponse::html("<html><body>Sign in</body></html>"));
}

constexpr const char *kKeptSettings = "deffolder=Saved\r\ndeftemplate=example.txt\r\nunreadnum=2\r\n"
                                      "spamunread=0\r\nsmail=0\r\nshowemail=0\r\n";

// An X server with a window manager for a program of its own, so that the
// server can end under it; input goes to it through the server's XTEST.
class OtherXSession
{
public:
    ~OtherXSession()
    {
        end();
        m_wm.kill();
        m_wm.waitForFinished(5000);
    }

    bool start()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10000))
            return false;
        QByteArray number;
        if (!qm::test::waitUntil([&] {
                number += m_server.readAllStandardOutput();
                return number.endsWith('\n');
            }, 15000))
            return false;
        m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        m_dpy = XOpenDisplay(m_name.toLocal8Bit().constData());
        if (!m_dpy)
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        m_wm.setProcessEnvironment(env);
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                               QStringLiteral("/bin/echo openbox-ready")});
        QByteArray out;
        return qm::test::waitUntil([&] {
            out += m_wm.readAllStandardOutput();
            return out.contains("openbox-ready");
        }, 15000);
    }

    QString name() const { return m_name; }

    // The window manager holds a click until it has looked at it, while keys
    // sent after it go on: this returns once the click has gone on too.
    void click(QPoint at)
    {
        XTestFakeMotionEvent(m_dpy, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(m_dpy, Button1, True, CurrentTime);
        XTestFakeButtonEvent(m_dpy, Button1, False, CurrentTime);
        XSync(m_dpy, False);
        qm::test::waitUntil([this] {
            if (XGrabPointer(m_dpy, DefaultRootWindow(m_dpy), False, 0, GrabModeAsync, GrabModeAsync, 0, 0,
                             CurrentTime) != GrabSuccess)
                return false;
            XUngrabPointer(m_dpy, CurrentTime);
            XSync(m_dpy, False);
            return true;
        }, 5000);
    }

    // Lower-case letters, digits, blanks and full stops.
    void type(const QString &text)
    {
        for (const QChar ch : text)
            key(ch == u' ' ? XK_space : ch == u'.' ? XK_period : KeySym(ch.unicode()));
    }

    // One key, with the modifier keys held (XK_Control_L, XK_Alt_L).
    void key(KeySym sym, std::initializer_list<KeySym> held = {})
    {
        for (const KeySym modifier : held)
            XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, modifier), True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, sym), False, CurrentTime);
        for (const KeySym modifier : held)
            XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, modifier), False, CurrentTime);
        XSync(m_dpy, False);
    }

    // Ends the server, as a session's end does.
    void end()
    {
        if (m_dpy) {
            XCloseDisplay(m_dpy);
            m_dpy = nullptr;
        }
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

private:
    QProcess m_server;
    QProcess m_wm;
    QString m_name;
    Display *m_dpy = nullptr;
};

// A main program run as a process of its own, on its own program folder and
// settings file.
class ProgramRun
{
public:
    ProgramRun()
    {
        m_main.setProcessChannelMode(QProcess::SeparateChannels);
    }

    ~ProgramRun()
    {
        if (m_main.state() != QProcess::NotRunning) {
            m_main.kill();
            m_main.waitForFinished(5000);
        }
    }

    // Links the program into the folder and writes the settings: the program
    // folder, the window placement, the start page, then settings.
    bool prepare(const QString &settings)
    {
        const QString binDir = qEnvironmentVariable("QM_BINDIR");
        if (!QFile::link(binDir + QStringLiteral("/quillmain"), prog() + QStringLiteral("quillmain")))
            return false;
        m_ini = QStringLiteral("[Locations]\r\nmain dir=%1\r\n[Settings]\r\nsetmax=0\r\nleft=%2\r\ntop=%3\r\n"
                               "width=%4\r\nheight=%5\r\nhideaddr=0\r\nystart=http://mail.yahoo.test/ym/login\r\n")
                    .arg(prog())
                    .arg(kLeft)
                    .arg(kTop)
                    .arg(kWidth)
                    .arg(kHeight)
                + settings;
        if (!qm::test::writeFile(m_files.iniPath(), m_ini.toLocal8Bit()))
            return false;
        // An old time on the book shows whether the shut-down wrote it.
        QFile f(book());
        return f.open(QIODevice::ReadWrite) && f.setFileTime(m_old, QFileDevice::FileModificationTime);
    }

    bool start(const QString &display)
    {
        m_main.setProcessEnvironment(qm::test::mainProgramEnvironment(m_files, display));
        m_main.start(prog() + QStringLiteral("quillmain"), {});
        return m_main.waitForStarted(10000);
    }

    // Sends sig and waits for the end; true when it came within the bound.
    bool signalAndWait(int sig)
    {
        return ::kill(pid_t(m_main.processId()), sig) == 0 && waitForEnd();
    }

    bool waitForEnd()
    {
        const bool ended = m_main.waitForFinished(int(qm::test::generousBound(5000)));
        m_err += m_main.readAllStandardError();
        if (!ended || m_main.exitStatus() != QProcess::NormalExit || m_main.exitCode() != 0)
            qWarning("quillmain said: %s", m_err.constData());
        return ended;
    }

    bool endedWithStatus0() const
    {
        return m_main.state() == QProcess::NotRunning && m_main.exitStatus() == QProcess::NormalExit &&
               m_main.exitCode() == 0;
    }

    QString prog() const { return m_files.progDir(); }
    QString book() const { return prog() + QStringLiteral("addrbooks/myaddrbk.csv"); }
    bool bookWritten() const { return QFileInfo(book()).lastModified() > m_old.addSecs(60); }
    QString errors() const { return QString::fromLocal8Bit(m_err); }

    QString value(const QString &key) const
    {
        return qm::GetPrivateProfileString(QStringLiteral("Settings"), key, QStringLiteral("<missing>"),
                                           m_files.iniPath(), qm::kWholeProfileValue);
    }

    // The [Settings] keys written by prepare() that now hold another value.
    QStringList changedSettings() const
    {
        QStringList changed;
        const QStringList lines = m_ini.split(QStringLiteral("\r\n"));
        for (qsizetype i = lines.indexOf(QStringLiteral("[Settings]")) + 1; i < lines.size(); ++i) {
            const qsizetype eq = lines[i].indexOf(u'=');
            if (eq > 0 && value(lines[i].left(eq)) != lines[i].mid(eq + 1))
                changed << lines[i].left(eq) + QStringLiteral(" is ") + value(lines[i].left(eq));
        }
        return changed;
    }

private:
    MainFormFixture m_files;
    QProcess m_main;
    QString m_ini;
    QByteArray m_err;
    const QDateTime m_old = QDateTime::currentDateTime().addDays(-2);
};

// Starts the program on the test's display; true once its window is up and
// its start page has been asked for.
bool startOnTestDisplay(ProgramRun &run, XWindowSeen *area)
{
    FixtureServer::instance().clearRequests();
    if (!run.start(qm::test::xDisplay())
        || !qm::test::waitUntil([area] { return (*area = findMainWindow()).viewable; }, 30000)
        || !qm::test::waitUntil(
            [] { return !FixtureServer::instance().requests("GET", QStringLiteral("/ym/login")).isEmpty(); }, 30000))
        return false;
    qm::test::xSettle(500);
    return true;
}

// Starts the program on session's display and, once its window is up and the
// start page asked for, types "zed" into the address grid's cell at cell.
bool startAndEditCell(OtherXSession &session, ProgramRun &run, QPoint cell, XWindowSeen *area)
{
    if (!run.start(session.name())
        || !qm::test::waitUntil(
            [&] { return (*area = xWindowNamed(QStringLiteral("Quillmate"), session.name())).viewable; }, 30000)
        || !qm::test::waitUntil(
            [] { return !FixtureServer::instance().requests("GET", QStringLiteral("/ym/login")).isEmpty(); },
            30000)) {
        qWarning("the program's window did not come up with its start page");
        return false;
    }
    qm::test::xSettle(500);
    session.click(area->origin + cell);
    qm::test::xSettle(300);
    session.type(QStringLiteral("zed"));
    return true;
}

} // namespace

class TestQuitSignalsX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalRunsShutDown_data();
    void signalRunsShutDown();
    void signalAsksNothing_data();
    void signalAsksNothing();
    void signalDuringWelcome();
    void signalKeepsEditBesideChangedBook();
    void signalSoonAfterStart_data();
    void signalSoonAfterStart();
    void displayGoneKeepsEdit();
    void displayGoneUnderWindow_data();
    void displayGoneUnderWindow();

private:
    Layout m_layout;
};

void TestQuitSignalsX11::initTestCase()
{
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        QSKIP("no xwininfo here");
    routeSignInPage();
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose"),
                                    FixtureResponse::html(kReportingCompose));
    auto routes = qScopeGuard([] {
        FixtureServer::instance().resetRoutes();
        routeSignInPage();
    });
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("setmax"), QStringLiteral("0"));
    f.setSetting(QStringLiteral("left"), QString::number(kLeft));
    f.setSetting(QStringLiteral("top"), QString::number(kTop));
    f.setSetting(QStringLiteral("width"), QString::number(kWidth));
    f.setSetting(QStringLiteral("height"), QString::number(kHeight));
    qm::MainForm *m = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(m));
    QVERIFY(qm::test::waitUntil([m] { return m->frameGeometry().top() < m->geometry().top(); }, 5000));
    qm::FlexGrid *grid = m->MSFlexGrid1;
    const int y = qm::twipsToPx(grid->RowHeight(0)) + qm::twipsToPx(grid->RowHeight(1)) / 2;
    m_layout.cell = grid->mapTo(m, QPoint(qm::twipsToPx(grid->ColWidth(0)) / 2, y));
    m_layout.titleBar = m->geometry().top() - m->frameGeometry().top();
    m_layout.newFolder = m->Command6->mapTo(m, m->Command6->rect().center());
    QTabBar *tabs = m->TabStrip2->bar();
    m_layout.mailTab = tabs->mapTo(m, tabs->tabRect(0).center());
    m_layout.composeTab = tabs->mapTo(m, tabs->tabRect(1).center());
    // The compose tab's browser takes the place of the mail tab's: the
    // page's To field is where it is there.
    // The start-up's own loads (the start page, its inbox, the compose
    // preload) end first, so that none takes the compose page's place.
    QVERIFY(qm::test::settleBrowsers({m->WebBrowser1, m->WebBrowser3}, 30000));
    const QString compose = QStringLiteral("http://mail.yahoo.test/ym/compose");
    QVERIFY(qm::test::navigateAndWait(m->WebBrowser1, compose));
    QVERIFY(qm::test::waitForMailTab(m, {compose}));
    const QRect to = m->WebBrowser1->Document().Forms(QStringLiteral("compose")).elements(QStringLiteral("To"))
                         .boundingRect();
    QVERIFY(!to.isEmpty());
    QCOMPARE(m->WebBrowser3->size(), m->WebBrowser1->size());
    m_layout.composeTo = m->WebBrowser3->mapTo(m, to.center());
    DialogMerge::showDialog(m);
    QVERIFY(DialogMerge::instance());
    m_layout.mergeStart = DialogMerge::instance()->CommandStart->mapTo(
        DialogMerge::instance(), DialogMerge::instance()->CommandStart->rect().center());
    DialogMerge::unload();
    QTimer::singleShot(0, m, [this] {
        if (!qm::test::waitUntil([] { return DialogTemplate::instance() && DialogTemplate::instance()->isVisible(); },
                                 10000)) {
            DialogTemplate::unload();
            return;
        }
        DialogTemplate *d = DialogTemplate::instance();
        const auto centre = [d](QWidget *w) { return w->mapTo(d, w->rect().center()); };
        m_layout.templateNew = centre(d->Command1);
        m_layout.templateSubject = centre(d->Text1);
        m_layout.templateBody = centre(d->Text2);
        DialogTemplate::unload();
    });
    DialogTemplate::showModal(m);
    QVERIFY(!m_layout.templateSubject.isNull());
    f.close();
}

void TestQuitSignalsX11::signalRunsShutDown_data()
{
    QTest::addColumn<int>("sig");
    QTest::addColumn<int>("times");
    QTest::newRow("SIGTERM") << int(SIGTERM) << 1;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 1;
    QTest::newRow("SIGINT") << int(SIGINT) << 1;
    QTest::newRow("SIGTERM twice") << int(SIGTERM) << 2;
}

void TestQuitSignalsX11::signalRunsShutDown()
{
    QFETCH(int, sig);
    QFETCH(int, times);
    const QString binDir = qEnvironmentVariable("QM_BINDIR");
    QVERIFY2(QFileInfo(binDir + QStringLiteral("/quillmain")).isExecutable(), "QM_BINDIR names no quillmain");

    MainFormFixture files; // a program folder with the shipped files, a settings folder
    const QString prog = files.progDir();
    QVERIFY(QFile::link(binDir + QStringLiteral("/quillmain"), prog + QStringLiteral("quillmain")));
    const QString marker = prog + QStringLiteral("companion-ran");
    qm::test::writeFileOrFail(prog + QStringLiteral("qlhp2"),
                              QStringLiteral("#!/bin/sh\necho ran >> '%1'\n").arg(marker).toLocal8Bit());
    QFile::setPermissions(prog + QStringLiteral("qlhp2"),
                          QFile::permissions(prog + QStringLiteral("qlhp2")) | QFile::ExeOwner);
    const QString book = prog + QStringLiteral("addrbooks/myaddrbk.csv");
    QVERIFY(qm::test::readFile(book).contains("Sample"));
    qm::test::writeFileOrFail(files.iniPath(),
                              QStringLiteral("[Locations]\r\nmain dir=%1\r\n[Settings]\r\nwelcome=1\r\nsetmax=0\r\n"
                                             "left=%2\r\ntop=%3\r\nwidth=%4\r\nheight=%5\r\nhideaddr=0\r\n"
                                             "ystart=http://mail.yahoo.test/ym/login\r\n")
                                  .arg(prog)
                                  .arg(kLeft)
                                  .arg(kTop)
                                  .arg(kWidth)
                                  .arg(kHeight)
                                  .toLocal8Bit());

    const QProcessEnvironment env = qm::test::mainProgramEnvironment(files, qm::test::xDisplay());

    FixtureServer::instance().clearRequests();
    QProcess main;
    main.setProcessEnvironment(env);
    main.setProcessChannelMode(QProcess::ForwardedChannels);
    main.start(prog + QStringLiteral("quillmain"), {});
    QVERIFY(main.waitForStarted(10000));
    auto stop = qScopeGuard([&main] {
        if (main.state() != QProcess::NotRunning) {
            main.kill();
            main.waitForFinished(5000);
        }
    });
    // The window is up and the start page has been asked for.
    XWindowSeen area;
    QVERIFY(qm::test::waitUntil([&area] { return (area = findMainWindow()).viewable; }, 30000));
    QVERIFY(qm::test::waitUntil(
        [] { return !FixtureServer::instance().requests("GET", QStringLiteral("/ym/login")).isEmpty(); }, 30000));
    qm::test::xSettle(500);

    // Move the window by its title bar. The drag and the click go to the other
    // program without waiting for this one to see them; the X server hands them
    // over in order, ahead of the keys below, whose waits give that program
    // time to take them all before the signal.
    std::optional<qm::test::XInputToOtherProgram> elsewhere(std::in_place);
    const QPoint grip = area.origin + QPoint(150, -m_layout.titleBar / 2);
    const QPoint moved(60, 45);
    QVERIFY(qm::test::xDrag(grip, grip + moved));
    QVERIFY(qm::test::waitUntil([&] {
        const XWindowSeen now = findMainWindow();
        return now.viewable && now.origin == area.origin + moved;
    }, 5000));
    area.origin += moved;

    // Edit the first entry's first cell, then hide the pane with its menu key.
    QVERIFY(qm::test::xClickAt(area.origin + m_layout.cell));
    qm::test::xSettle(300);
    elsewhere.reset();
    QVERIFY(qm::test::xType(QStringLiteral("Zed")));
    QVERIFY(qm::test::xKey(Qt::Key_H, Qt::ControlModifier));
    qm::test::xSettle(300);

    for (int i = 0; i < times; ++i)
        QCOMPARE(::kill(pid_t(main.processId()), sig), 0);
    QVERIFY(main.waitForFinished(30000));
    QCOMPARE(main.exitStatus(), QProcess::NormalExit);
    QCOMPARE(main.exitCode(), 0);

    const auto value = [&files](const char *key) {
        return qm::GetPrivateProfileString(QStringLiteral("Settings"), QString::fromLatin1(key),
                                           QStringLiteral("<missing>"), files.iniPath(), qm::kWholeProfileValue);
    };
    QVERIFY2(qm::test::readFile(book).contains("SampleZed"), qm::test::readFile(book).constData());
    QCOMPARE(value("hideaddr"), QStringLiteral("1"));
    QCOMPARE(value("lastaddressbk"), book);
    QCOMPARE(value("setmax"), QStringLiteral("0"));
    QCOMPARE(value("left"), QString::number(kLeft + qm::pxToTwips(moved.x())));
    QCOMPARE(value("top"), QString::number(kTop + qm::pxToTwips(moved.y())));
    QCOMPARE(value("width"), QString::number(kWidth));
    QCOMPARE(value("gotoinbox"), QStringLiteral("1"));
    QVERIFY(QFileInfo::exists(prog + QStringLiteral("spamkeys.txt")));
    // The companion started once, a second signal notwithstanding.
    QVERIFY(qm::test::waitUntil([&marker] { return QFileInfo::exists(marker); }, 5000));
    qm::test::xSettle(300);
    QCOMPARE(qm::test::readFile(marker), QByteArray("ran\n"));
}

// SIGTERM while the template dialog holds typed text, or while the box that
// tells of a book that cannot be written is due: nothing is asked, the typed
// template is saved when Save takes it, what cannot be saved is told on
// standard error, and the book and settings are written.
void TestQuitSignalsX11::signalAsksNothing_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("template text Save takes") << QStringLiteral("named template");
    QTest::newRow("template text without a name") << QStringLiteral("unnamed template");
    QTest::newRow("book that cannot be written") << QStringLiteral("unwritable book");
    QTest::newRow("box of a book that cannot be written up") << QStringLiteral("box up");
}

void TestQuitSignalsX11::signalAsksNothing()
{
    QFETCH(QString, situation);
    ProgramRun run;
    QVERIFY(run.prepare(QString::fromLatin1(kKeptSettings) + QStringLiteral("welcome=1\r\n")));
    XWindowSeen area;
    QVERIFY(startOnTestDisplay(run, &area));

    qm::test::XInputToOtherProgram elsewhere;
    // A window of the program that comes up has seen every key sent before.
    const auto windowUp = [](const QString &title, XWindowSeen *where = nullptr) {
        return qm::test::waitUntil([&] {
            const XWindowSeen a = xWindowNamed(title);
            if (where)
                *where = a;
            return a.viewable;
        }, 20000);
    };
    QVERIFY(qm::test::xClickAt(area.origin + m_layout.cell));
    if (situation == u"unwritable book" || situation == u"box up") {
        QVERIFY(qm::test::xType(QStringLiteral("Zed")));
        QVERIFY(qm::test::xKey(Qt::Key_H, Qt::ControlModifier));
    }
    if (situation == u"box up") {
        // The window closed by the window manager's key: the shut-down's box
        // is up, the settings steps wait behind it.
        QVERIFY(qm::test::makeUnwritable(run.book()));
        QVERIFY(qm::test::xKey(Qt::Key_F4, Qt::AltModifier));
        QVERIFY(qm::test::waitUntil([] { return clientTitles().count(QStringLiteral("Quillmate")) == 2; }, 20000));
        QVERIFY(run.signalAndWait(SIGTERM));
        QVERIFY(run.endedWithStatus0());
        QCOMPARE(run.value(QStringLiteral("hideaddr")), QStringLiteral("1"));
        QCOMPARE(run.value(QStringLiteral("gotoinbox")), QStringLiteral("1"));
        QCOMPARE(run.changedSettings(), QStringList{QStringLiteral("hideaddr is 1")});
        return;
    }
    QVERIFY(qm::test::xKey(Qt::Key_J, Qt::ControlModifier));
    XWindowSeen dialog;
    QVERIFY(windowUp(QStringLiteral("Email Template"), &dialog));
    qm::test::xSettle(300);
    if (situation == u"named template") {
        // The chosen template, example.txt, with its subject added to.
        QVERIFY(qm::test::xClickAt(dialog.origin + m_layout.templateSubject));
        QVERIFY(qm::test::xKey(Qt::Key_End));
        QVERIFY(qm::test::xType(QStringLiteral(" again")));
    } else if (situation == u"unnamed template") {
        QVERIFY(qm::test::xClickAt(dialog.origin + m_layout.templateNew));
        QVERIFY(qm::test::xClickAt(dialog.origin + m_layout.templateSubject));
        QVERIFY(qm::test::xType(QStringLiteral("Party")));
        QVERIFY(qm::test::xClickAt(dialog.origin + m_layout.templateBody));
        QVERIFY(qm::test::xType(QStringLiteral("Bring cake")));
    } else {
        QVERIFY(qm::test::makeUnwritable(run.book()));
    }
    // The template's help comes up once the keys before it have been taken.
    QVERIFY(qm::test::xKey(Qt::Key_H, Qt::AltModifier));
    QVERIFY(windowUp(QStringLiteral("E-mail templates")));

    QVERIFY(run.signalAndWait(SIGTERM));
    QVERIFY(run.endedWithStatus0());
    QCOMPARE(run.value(QStringLiteral("gotoinbox")), QStringLiteral("1"));
    QCOMPARE(run.value(QStringLiteral("welcome")), QStringLiteral("1"));
    QCOMPARE(run.changedSettings(),
             situation == u"unwritable book" ? QStringList{QStringLiteral("hideaddr is 1")} : QStringList());
    const QString templates = run.prog() + QStringLiteral("templates/");
    // Nobody changed the book, so it is left as it was.
    if (situation == u"named template") {
        QVERIFY(!run.bookWritten());
        QCOMPARE(run.value(QStringLiteral("lastaddressbk")), run.book());
        const QByteArray saved = qm::test::readFile(templates + QStringLiteral("example.txt"));
        QVERIFY2(saved.startsWith("Hello from Quillmate again\r\n"), saved.constData());
        QVERIFY(!run.errors().contains(QStringLiteral("Quillmate:")));
    } else if (situation == u"unnamed template") {
        QVERIFY(!run.bookWritten());
        QCOMPARE(QDir(templates).entryList(QDir::Files), QStringList{QStringLiteral("example.txt")});
        QVERIFY2(run.errors().contains(QStringLiteral("Quillmate: You must give the email template a name.")),
                 qPrintable(run.errors()));
    } else {
        QVERIFY2(run.errors().contains(QStringLiteral("Quillmate: Unable to save the address book")),
                 qPrintable(run.errors()));
        QCOMPARE(run.value(QStringLiteral("hideaddr")), QStringLiteral("1"));
        QCOMPARE(run.value(QStringLiteral("lastaddressbk")), run.book());
    }
}

// SIGTERM after a cell was typed into while another program wrote the book:
// the other program's file stays as it is, and the rows as the user left them
// are written beside it, which standard error tells.
void TestQuitSignalsX11::signalKeepsEditBesideChangedBook()
{
    ProgramRun run;
    QVERIFY(run.prepare(QString::fromLatin1(kKeptSettings) + QStringLiteral("welcome=1\r\n")));
    const QByteArray ours = qm::test::readFile(run.book());
    XWindowSeen area;
    QVERIFY(startOnTestDisplay(run, &area));

    qm::test::XInputToOtherProgram elsewhere;
    QVERIFY(qm::test::xClickAt(area.origin + m_layout.cell));
    QVERIFY(qm::test::xType(QStringLiteral("Zed")));
    // The template dialog comes up once the keys before it have been taken.
    QVERIFY(qm::test::xKey(Qt::Key_J, Qt::ControlModifier));
    QVERIFY(qm::test::waitUntil([] { return xWindowNamed(QStringLiteral("Email Template")).viewable; }, 20000));
    const QByteArray theirs = "First Name,Last Name,Email\r\nDi,Fox,di@example.test\r\n";
    QVERIFY(qm::test::writeFile(run.book(), theirs));

    QVERIFY(run.signalAndWait(SIGTERM));
    QVERIFY(run.endedWithStatus0());
    QCOMPARE(qm::test::readFile(run.book()), theirs);
    const QDir books(run.prog() + QStringLiteral("addrbooks"));
    const QStringList unsaved = books.entryList({QStringLiteral("myaddrbk (unsaved *).csv")}, QDir::Files);
    QCOMPARE(unsaved.size(), 1);
    static const QRegularExpression named(QStringLiteral("^myaddrbk \\(unsaved \\d{4}-\\d\\d-\\d\\d \\d{4}\\)\\.csv$"));
    QVERIFY2(named.match(unsaved.first()).hasMatch(), qPrintable(unsaved.first()));
    QByteArray kept = ours;
    kept.replace("\"Sample\"", "\"SampleZed\"");
    QVERIFY(kept != ours);
    QCOMPARE(qm::test::readFile(books.filePath(unsaved.first())), kept);
    QVERIFY2(run.errors().contains(QStringLiteral("Your changes were saved in ") + books.filePath(unsaved.first())),
             qPrintable(run.errors()));
    QCOMPARE(run.value(QStringLiteral("lastaddressbk")), run.book());
}

// SIGTERM while the first run's Welcome! window waits for its OK: the program
// ends at once and writes what it has read (the lists and the window placement
// it has not come to yet keep their stored values).
void TestQuitSignalsX11::signalDuringWelcome()
{
    ProgramRun run;
    QVERIFY(run.prepare(QString::fromLatin1(kKeptSettings) + QStringLiteral("welcome=0\r\n")));
    QVERIFY(run.start(qm::test::xDisplay()));
    QVERIFY(qm::test::waitUntil([] { return xWindowNamed(QStringLiteral("Welcome!")).viewable; }, 30000));
    qm::test::xSettle(300);
    QVERIFY(!findMainWindow().viewable);

    QVERIFY(run.signalAndWait(SIGTERM));
    QVERIFY(run.endedWithStatus0());
    QVERIFY(!run.bookWritten()); // read, not changed
    QCOMPARE(run.value(QStringLiteral("lastaddressbk")), run.book());
    QCOMPARE(run.value(QStringLiteral("welcome")), QStringLiteral("1"));
    QCOMPARE(run.value(QStringLiteral("gotoinbox")), QStringLiteral("1"));
    QCOMPARE(run.changedSettings(), QStringList{QStringLiteral("welcome is 1")});
}

// A signal at any moment of the start-up ends the program with status 0, and
// nothing it has not read yet is written over.
void TestQuitSignalsX11::signalSoonAfterStart_data()
{
    QTest::addColumn<int>("afterMs");
    for (int ms : {50, 300, 800, 1500, 3000})
        QTest::addRow("%d ms", ms) << ms;
}

void TestQuitSignalsX11::signalSoonAfterStart()
{
    QFETCH(int, afterMs);
    ProgramRun run;
    QVERIFY(run.prepare(QString::fromLatin1(kKeptSettings) + QStringLiteral("welcome=1\r\n")));
    QVERIFY(run.start(qm::test::xDisplay()));
    // The moment of the signal is what this test is about.
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    QVERIFY(run.signalAndWait(SIGTERM));
    QVERIFY(run.endedWithStatus0());
    QCOMPARE(run.changedSettings(), QStringList());
}

// The X server ends under a running program (a session's end): the cell
// edit and the settings are on disk before the process goes.
void TestQuitSignalsX11::displayGoneKeepsEdit()
{
    OtherXSession session;
    QVERIFY(session.start());
    ProgramRun run;
    QVERIFY(run.prepare(QString::fromLatin1(kKeptSettings) + QStringLiteral("welcome=1\r\n")));
    FixtureServer::instance().clearRequests();
    XWindowSeen area;
    QVERIFY(startAndEditCell(session, run, m_layout.cell, &area));
    session.key(XK_h, {XK_Control_L});
    // The template dialog comes up once the keys before it have been taken.
    session.key(XK_j, {XK_Control_L});
    QVERIFY(qm::test::waitUntil([&] { return xWindowNamed(QStringLiteral("Email Template"), session.name()).viewable; },
                                20000));

    session.end();
    QVERIFY(run.waitForEnd());
    QVERIFY(run.endedWithStatus0());
    QVERIFY2(qm::test::readFile(run.book()).contains("Samplezed"), qm::test::readFile(run.book()).constData());
    QCOMPARE(run.value(QStringLiteral("hideaddr")), QStringLiteral("1"));
    QCOMPARE(run.value(QStringLiteral("gotoinbox")), QStringLiteral("1"));
    QCOMPARE(run.value(QStringLiteral("lastaddressbk")), run.book());
    QCOMPARE(run.changedSettings(), QStringList{QStringLiteral("hideaddr is 1")});
}

// The X server ends under each window the program opens (the merge window
// also while a pass waits for the service): the program ends with status 0
// in time, with the book, the settings and a typed template on disk.
void TestQuitSignalsX11::displayGoneUnderWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title"); // of the window up when the server ends
    QTest::newRow("templates, text typed") << QStringLiteral("templates") << QStringLiteral("E-mail templates");
    QTest::newRow("find") << QStringLiteral("find") << QStringLiteral("Find Address");
    QTest::newRow("import") << QStringLiteral("import") << QStringLiteral("Import Data");
    QTest::newRow("new address book") << QStringLiteral("new book") << QStringLiteral("New Address Book");
    QTest::newRow("new folder") << QStringLiteral("new folder") << QStringLiteral("New Folder");
    QTest::newRow("about") << QStringLiteral("about") << QStringLiteral("About Quillmate");
    QTest::newRow("help") << QStringLiteral("help") << QStringLiteral("Quillmate Help");
    QTest::newRow("file dialog") << QStringLiteral("file dialog") << QStringLiteral("Open Address List");
    QTest::newRow("message box") << QStringLiteral("message box") << QStringLiteral("Quillmate");
    QTest::newRow("replace question") << QStringLiteral("replace question") << QStringLiteral("Quillmate");
    QTest::newRow("mail merge, idle") << QStringLiteral("merge") << QStringLiteral("Mail Merge");
    QTest::newRow("mail merge, mid-pass") << QStringLiteral("merge pass") << QStringLiteral("Mail Merge");
}

void TestQuitSignalsX11::displayGoneUnderWindow()
{
    QFETCH(QString, window);
    QFETCH(QString, title);
    OtherXSession session;
    QVERIFY(session.start());
    ProgramRun run;
    QVERIFY(run.prepare(QString::fromLatin1(kKeptSettings) + QStringLiteral("welcome=1\r\n")));
    // An export of another program's address book, for the import.
    QVERIFY(qm::test::writeFile(run.prog() + QStringLiteral("addrbooks/contacts.csv"),
                                "First Name,Last Name,E-mail Address\r\nAnn,Lee,ann@example.com\r\n"));
    FixtureServer::instance().clearRequests();
    auto routes = qScopeGuard([] {
        FixtureServer::instance().resetRoutes();
        routeSignInPage();
    });
    if (window == u"replace question")
        FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose"),
                                        FixtureResponse::html(kReportingCompose));
    // The service takes its time over a merged message: the pass waits.
    if (window == u"merge pass") {
        FixtureResponse slow = FixtureResponse::html("<html><body>Sent</body></html>");
        slow.delayMs = 60000;
        FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/Send"), slow);
    }
    XWindowSeen area;
    QVERIFY(startAndEditCell(session, run, m_layout.cell, &area));
    // A window that comes up has seen every key sent before it.
    const auto windowUp = [&session](const QString &name, XWindowSeen *where = nullptr) {
        return qm::test::waitUntil([&] {
            const XWindowSeen seen = xWindowNamed(name, session.name());
            if (where)
                *where = seen;
            return seen.viewable;
        }, 20000);
    };
    if (window == u"templates") {
        XWindowSeen dialog;
        session.key(XK_j, {XK_Control_L});
        QVERIFY(windowUp(QStringLiteral("Email Template"), &dialog));
        session.click(dialog.origin + m_layout.templateSubject);
        session.key(XK_End);
        session.type(QStringLiteral(" again"));
        // The template's help.
        session.key(XK_h, {XK_Alt_L});
    } else if (window == u"find") {
        session.key(XK_g, {XK_Control_L});
    } else if (window == u"import") {
        session.key(XK_f, {XK_Alt_L});
        session.key(XK_i);
        QVERIFY(windowUp(QStringLiteral("Import Address List")));
        qm::test::xSettle(300);
        session.type(QStringLiteral("contacts.csv"));
        session.key(XK_Return);
    } else if (window == u"new book") {
        session.key(XK_f, {XK_Alt_L});
        session.key(XK_n);
    } else if (window == u"new folder") {
        session.click(area.origin + m_layout.newFolder);
    } else if (window == u"about") {
        session.key(XK_h, {XK_Alt_L});
        session.key(XK_a);
    } else if (window == u"help") {
        session.key(XK_h, {XK_Alt_L});
        session.key(XK_c);
    } else if (window == u"file dialog") {
        session.key(XK_f, {XK_Alt_L});
        session.key(XK_o);
    } else if (window == u"message box") {
        // No sender on the page shown: the program says so.
        session.key(XK_m, {XK_Control_L});
    } else if (window == u"replace question") {
        // The mail tab preloads the compose page; the compose tab loads it
        // afresh, and the page reports once it is shown.
        const auto lastLoad = [] {
            const auto loads = FixtureServer::instance().requests("GET", QStringLiteral("/ym/compose"));
            return loads.isEmpty() ? qint64(-1) : loads.last().receivedMs;
        };
        QVERIFY(qm::test::waitUntil([&] { return lastLoad() >= 0; }, 20000));
        const qint64 preloaded = lastLoad();
        session.click(area.origin + m_layout.composeTab);
        QVERIFY(qm::test::waitUntil([&] { return lastLoad() > preloaded; }, 20000));
        const qint64 loaded = lastLoad();
        QVERIFY(qm::test::waitUntil([&] { return reportSince(loaded).has_value(); }, 20000));
        // A page shown a moment ago can drop a click: clicked again until the
        // page says its To field has the focus.
        bool focused = false;
        for (int i = 0; i < 10 && !focused; ++i) {
            const qint64 clicked = FixtureServer::clock();
            session.click(area.origin + m_layout.composeTo);
            focused = qm::test::waitUntil([&] {
                const auto report = reportSince(clicked);
                return report && report->queryItem(QStringLiteral("focus")) == u"To";
            }, 2000);
        }
        QVERIFY2(focused, "the compose page's To field took no focus");
        session.type(QStringLiteral("ann"));
        session.key(XK_Tab);
        session.key(XK_Tab);
        session.key(XK_Tab);
        session.type(QStringLiteral("lunch"));
        QVERIFY(qm::test::waitUntil(
            [] { return qm::test::lastReportIs(QStringLiteral("ann"), QStringLiteral("lunch")); }, 20000));
        // Another tab, then the compose tab again: the program asks first.
        const QString mainWindow = activeWindow(session.name());
        QVERIFY(!mainWindow.isEmpty() && mainWindow != u"0x0");
        session.click(area.origin + m_layout.mailTab);
        session.click(area.origin + m_layout.composeTab);
        QVERIFY(qm::test::waitUntil([&] {
            const QString active = activeWindow(session.name());
            return !active.isEmpty() && active != mainWindow && windowTitle(active, session.name()) == title;
        }, 20000));
    } else {
        session.key(XK_m, {XK_Alt_L});
    }
    if (window == u"message box" || window == u"replace question") {
        QVERIFY(qm::test::waitUntil(
            [&] { return clientTitles(session.name()).count(QStringLiteral("Quillmate")) == 2; }, 20000));
    } else {
        XWindowSeen up;
        QVERIFY(windowUp(title, &up));
        if (window == u"merge pass") {
            session.click(up.origin + m_layout.mergeStart);
            QVERIFY(qm::test::waitUntil(
                [] { return !FixtureServer::instance().requests("POST", QStringLiteral("/ym/Send")).isEmpty(); },
                20000));
        }
    }
    qm::test::xSettle(300);

    session.end();
    QVERIFY(run.waitForEnd());
    QVERIFY(run.endedWithStatus0());
    QVERIFY2(qm::test::readFile(run.book()).contains("Samplezed"), qm::test::readFile(run.book()).constData());
    QCOMPARE(run.value(QStringLiteral("lastaddressbk")), run.book());
    // Keys the start-up does not write.
    QCOMPARE(run.value(QStringLiteral("gotoinbox")), QStringLiteral("1"));
    QCOMPARE(run.value(QStringLiteral("savesent")), QStringLiteral("1"));
    QCOMPARE(run.changedSettings(), QStringList());
    if (window == u"templates") {
        const QByteArray saved = qm::test::readFile(run.prog() + QStringLiteral("templates/example.txt"));
        QVERIFY2(saved.startsWith("Hello from Quillmate again\r\n"), saved.constData());
    }
}

QM_X11_WEB_TEST_MAIN(TestQuitSignalsX11)
#include "tst_quitsignals_x11.moc"

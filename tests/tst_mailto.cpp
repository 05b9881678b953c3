// The mailto hand-over: the pickup inside the main window, and the whole road
// from the launcher to a filled compose form under a real X server.

#include "support/mainformfixture.h"
#include "support/mainprogram.h"
#include "support/webtestmain.h"

#include "platform/controls.h"
#include "platform/doevents.h"
#include "platform/flexgrid.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/timer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

using qm::test::FixtureRequest;
using qm::test::FixtureResponse;
using qm::test::FixtureServer;
using qm::test::MainFormFixture;
using qm::test::argumentsOf;
using qm::test::kReportingCompose;
using qm::test::lastReportIs;
using qm::test::mainProgramsIn;
using qm::test::stopMainPrograms;

namespace {

QString binDir()
{
    return qEnvironmentVariable("QM_BINDIR");
}

QString valueOf(const MainFormFixture &f, const char *key)
{
    return f.iniValue(QStringLiteral("Settings"), QString::fromLatin1(key));
}

QString composeField(qm::MainForm *m, const char *name)
{
    try {
        return m->WebBrowser3->Document().Forms(QStringLiteral("compose")).elements(QString::fromLatin1(name)).value();
    } catch (const qm::DomError &) {
        return QStringLiteral("<no form>");
    }
}

// A started main window whose compose browser holds the preloaded compose page.
qm::MainForm *startOnComposePage(MainFormFixture &f, bool pollTimer)
{
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    qm::MainForm *m = f.start();
    if (!pollTimer)
        m->Timer2->setEnabled(false);
    const bool loaded = qm::test::waitUntil(
        [m] { return m->WebBrowser3->LocationURL().contains(QStringLiteral("compose")); }, 10000);
    return loaded ? m : nullptr;
}

// Runs the launcher with the given arguments against the fixture's settings.
void runLauncher(const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(binDir() + QStringLiteral("/quillstart"), args);
    QVERIFY(p.waitForFinished(10000));
}

QProcessEnvironment launcherEnvWithoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

// An X server with a window manager for one test, on a free display number.
class XSession
{
public:
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return false;
        for (int n = 91; n < 120; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            display = QStringLiteral(":%1").arg(n);
            xvfb.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
            if (!xvfb.waitForStarted(5000))
                return false;
            QElapsedTimer t;
            t.start();
            while (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && t.elapsed() < 5000)
                QTest::qWait(50);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display);
            wm.setProcessEnvironment(env);
            wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            QTest::qWait(500);
            return xvfb.state() == QProcess::Running;
        }
        return false;
    }
    ~XSession()
    {
        for (QProcess *p : {&wm, &xvfb}) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(1000);
        }
    }
    QString display;
    QProcess xvfb;
    QProcess wm;
};

// A program folder and settings for a quillmain run as its own process.
struct MainProgramSetup
{
    MainFormFixture files; // program folder with the shipped files, settings folder
    QProcessEnvironment env;

    explicit MainProgramSetup(const QString &display)
    {
        QFile::link(binDir() + QStringLiteral("/quillmain"), files.progDir() + QStringLiteral("quillmain"));
        QFile ini(files.iniPath());
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write(QStringLiteral("[Locations]\r\nmain dir=%1\r\n[Settings]\r\nwelcome=1\r\nsetmax=0\r\n"
                                     "left=300\r\ntop=300\r\nwidth=9000\r\nheight=7005\r\n"
                                     "ystart=http://mail.yahoo.test/ym/login\r\n")
                          .arg(files.progDir())
                          .toLocal8Bit());
        }
        env = qm::test::mainProgramEnvironment(files, display);
    }
    ~MainProgramSetup() { stopMainPrograms(files.progDir()); }
};

// The compose page the tests' main programs load reports its fields.
void routeReportingCompose()
{
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose"),
                                    FixtureResponse::html(kReportingCompose));
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/report"), FixtureResponse::html("ok"));
}

// The launcher on the main programs' display, choosing no platform of its own.
QProcessEnvironment launcherEnvFor(const MainProgramSetup &setup)
{
    QProcessEnvironment env = setup.env;
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

bool windowMaximised(const QString &display)
{
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-name"), QStringLiteral("Quillmate"),
                                          QStringLiteral("_NET_WM_STATE")});
    xprop.waitForFinished(5000);
    const QByteArray out = xprop.readAllStandardOutput();
    return out.contains("_NET_WM_STATE_MAXIMIZED_VERT") && out.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
}

} // namespace

class TestMailto : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        FixtureServer::instance().resetRoutes();
        FixtureServer::instance().clearRequests();
    }

    void emptyKeyWritesNothing();
    void tickFillsComposeFromRunningLauncher();
    void laterHandOverWins();
    void launcherLinkIsFilledDecoded_data();
    void launcherLinkIsFilledDecoded();
    void startedForMailtoWaitsForComposePage();
    void insertionReplayRunsBeforeMailtoFill();
    void replayedInsertionThatDefersStaysPending();
    void handOversDuringWaitingFillAreKept();

    void endToEndMainProgramRunning_data();
    void endToEndMainProgramRunning();
    void endToEndLauncherStartsMainProgram();
    void twoLaunchersAtColdStartStartOneMainProgram();
};

void TestMailto::emptyKeyWritesNothing()
{
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("mailto"), QString());
    qm::MainForm *m = f.start();
    m->Timer2->setEnabled(false);
    const QString before = f.readIni();
    m->ProcessPendingMailto();
    QCOMPARE(f.readIni(), before);
    QVERIFY(valueOf(f, "bug").isNull());
}

void TestMailto::tickFillsComposeFromRunningLauncher()
{
    MainFormFixture f;
    qm::MainForm *m = startOnComposePage(f, true);
    QVERIFY(m);
    runLauncher({QStringLiteral("mailto:bob@example.test?subject=Hi")}, launcherEnvWithoutDisplay());
    QCOMPARE(valueOf(f, "mailto"), QStringLiteral("bob@example.test?subject=Hi"));
    // The running timer's next tick takes the hand-over.
    QTRY_COMPARE_WITH_TIMEOUT(composeField(m, "To"), QStringLiteral("bob@example.test"), 5000);
    QCOMPARE(composeField(m, "Subj"), QStringLiteral("Hi"));
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    QTRY_COMPARE(valueOf(f, "bug"), QStringLiteral("8888"));
    QCOMPARE(valueOf(f, "mailto"), QString(""));
}

void TestMailto::laterHandOverWins()
{
    MainFormFixture f;
    qm::MainForm *m = startOnComposePage(f, false);
    QVERIFY(m);
    runLauncher({QStringLiteral("mailto:first@example.test?subject=One")}, launcherEnvWithoutDisplay());
    runLauncher({QStringLiteral("mailto:second@example.test?subject=Two")}, launcherEnvWithoutDisplay());
    m->Timer2_Timer();
    QCOMPARE(composeField(m, "To"), QStringLiteral("second@example.test"));
    QCOMPARE(composeField(m, "Subj"), QStringLiteral("Two"));
    // The next tick finds nothing.
    m->Timer2_Timer();
    QCOMPARE(composeField(m, "To"), QStringLiteral("second@example.test"));
}

void TestMailto::launcherLinkIsFilledDecoded_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("fields"); // To, Cc, Bcc, Subj, Body
    QTest::newRow("raw letters") << QString::fromUtf8("mailto:山田@example.test?subject=日本 Grüße&cc=zoë@example.test")
                                 << QStringList{QString::fromUtf8("山田@example.test"),
                                                QString::fromUtf8("zoë@example.test"), "",
                                                QString::fromUtf8("日本 Grüße"), ""};
    QTest::newRow("escaped link") << QStringLiteral("mailto:joe@example.com?cc=bob@example.com&bcc=eve@example.com"
                                                    "&subject=Hello%20World&body=send%20current-issue%0D%0Asend%20index")
                                  << QStringList{"joe@example.com", "bob@example.com", "eve@example.com",
                                                 "Hello World", "send current-issue\r\nsend index"};
    QTest::newRow("old code-page link") << QStringLiteral("mailto:zo%EB@example.test?subject=Gr%FC%DFe")
                                        << QStringList{QString::fromUtf8("zoë@example.test"), "", "",
                                                       QString::fromUtf8("Grüße"), ""};
}

// The launcher's hand-over reaches the compose form whole and decoded.
void TestMailto::launcherLinkIsFilledDecoded()
{
    QFETCH(QString, link);
    QFETCH(QStringList, fields);
    MainFormFixture f;
    qm::MainForm *m = startOnComposePage(f, false);
    QVERIFY(m);
    runLauncher({link}, launcherEnvWithoutDisplay());
    // Nothing but ASCII reaches the settings file.
    QFile file(f.iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray ini = file.readAll();
    for (const char c : ini)
        QVERIFY2(uchar(c) < 0x80, ini.constData());
    m->Timer2_Timer();
    QCOMPARE(composeField(m, "To"), fields[0]);
    QCOMPARE(composeField(m, "Cc"), fields[1]);
    QCOMPARE(composeField(m, "Bcc"), fields[2]);
    QCOMPARE(composeField(m, "Subj"), fields[3]);
    QCOMPARE(composeField(m, "Body"), fields[4]);
}

void TestMailto::startedForMailtoWaitsForComposePage()
{
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("mailto"), QStringLiteral("carol@example.test?subject=Lunch"));
    // The signed-in page answers slowly, so the compose page comes late.
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/login"), [](const FixtureRequest &) {
        FixtureResponse r = FixtureResponse::html("<html><body>signed in</body></html>");
        r.delayMs = 1500;
        return r;
    });
    qm::MainForm *m = f.start({QStringLiteral("mailto")});
    QVERIFY(m->started_for_mailto);
    QVERIFY(!m->Timer2->isEnabled());
    QTest::qWait(1200);
    // No compose page yet: no tick, the hand-over still waits in the file.
    QVERIFY(!m->Timer2->isEnabled());
    QCOMPARE(valueOf(f, "mailto"), QStringLiteral("carol@example.test?subject=Lunch"));
    QTRY_VERIFY_WITH_TIMEOUT(m->Timer2->isEnabled(), 10000);
    QVERIFY(m->WebBrowser3->LocationURL().toLower().contains(QStringLiteral("compose")));
    QTRY_COMPARE_WITH_TIMEOUT(composeField(m, "To"), QStringLiteral("carol@example.test"), 10000);
    QCOMPARE(composeField(m, "Subj"), QStringLiteral("Lunch"));
    QTRY_VERIFY(!m->mailto_retry);
    QVERIFY(!m->started_for_mailto);
    QCOMPARE(valueOf(f, "mailto"), QString(""));
}

void TestMailto::insertionReplayRunsBeforeMailtoFill()
{
    MainFormFixture f;
    qm::MainForm *m = startOnComposePage(f, false);
    QVERIFY(m);
    QTRY_VERIFY(!m->WebBrowser3->Busy());
    m->TabStrip2->selectTab(2);
    QTRY_VERIFY_WITH_TIMEOUT(!m->WebBrowser3->Busy(), 10000);
    // The finished load's own completion event may still be queued; were it
    // delivered after the flags below are set, it would start the replay on
    // the page that the refresh replaces.
    qm::DoEvents();

    // Both wait for the same document completion.
    QVERIFY(m->email_col.has_value());
    m->MSFlexGrid1->setTextMatrix(1, *m->email_col, QStringLiteral("ann@example.test"));
    m->MSFlexGrid1->setRow(1);
    m->MSFlexGrid1->setRowSel(1);
    m->to_retry = true;
    m->to_retry_which = 0;
    m->mailto_text = QStringLiteral("dave@example.test?subject=Both");
    m->mailto_retry = true;
    // The inserted address is the user's doing: the fill asks first.
    qm::msgbox_seam::setNextAnswers({qm::MsgAnswer::Yes});
    m->WebBrowser3->Refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!m->mailto_retry, 10000);
    QVERIFY(!m->to_retry);
    QCOMPARE(qm::msgbox_seam::shownTexts(),
             QStringList{QStringLiteral("Replace the message you are writing with the new message?")});
    qm::msgbox_seam::clear();
    // The fill came last: it writes To from the mailto text over the insertion.
    QCOMPARE(composeField(m, "To"), QStringLiteral("dave@example.test"));
    QCOMPARE(composeField(m, "Subj"), QStringLiteral("Both"));
}

void TestMailto::replayedInsertionThatDefersStaysPending()
{
    MainFormFixture f;
    qm::MainForm *m = startOnComposePage(f, false);
    QVERIFY(m);
    QVERIFY(m->email_col.has_value());
    m->MSFlexGrid1->setTextMatrix(1, *m->email_col, QStringLiteral("ann@example.test"));
    m->MSFlexGrid1->setRow(1);
    m->MSFlexGrid1->setRowSel(1);
    // The user has moved to the settings tab: the replay has to wait again.
    m->TabStrip2->selectTab(5);
    m->to_retry = true;
    m->to_retry_which = 1;
    m->WebBrowser3_DocumentComplete(m->WebBrowser3->LocationURL());
    QVERIFY(m->to_retry);
    QCOMPARE(m->to_retry_which, 1);
}

// The launcher runs again and again while a compose fill waits for its form
// (the fill rewrites its progress marker at every pass): every hand-over is
// in the file when the launcher ends, none is put back to an older value.
void TestMailto::handOversDuringWaitingFillAreKept()
{
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose-noform"),
                                    FixtureResponse::html("<html><body>no compose form</body></html>"));
    MainFormFixture f;
    qm::MainForm *m = startOnComposePage(f, false);
    QVERIFY(m);
    QVERIFY(qm::test::navigateAndWait(m->WebBrowser3, QStringLiteral("http://mail.yahoo.test/ym/compose-noform")));

    const int kRuns = 200;
    int runs = 0;
    QString written;
    QStringList lost;
    QProcess launcher;
    launcher.setProcessEnvironment(launcherEnvWithoutDisplay());
    const auto next = [&] {
        if (runs == kRuns) {
            m->CommandCancelWait_Click();
            return;
        }
        ++runs;
        written = QStringLiteral("run%1@example.test").arg(runs);
        launcher.start(binDir() + QStringLiteral("/quillstart"), {QStringLiteral("mailto:") + written});
    };
    connect(&launcher, &QProcess::finished, this, [&] {
        const QString back = valueOf(f, "mailto");
        if (back != written)
            lost << written + QStringLiteral(" read back as ") + back;
        next();
    });
    // The fill runs until the last launcher run has ended and cancels it.
    QTimer::singleShot(50, this, next);
    m->mailto_text = QStringLiteral("first@example.test");
    m->ReplyOrForward(5);
    QCOMPARE(runs, kRuns);
    QVERIFY(launcher.state() == QProcess::NotRunning);
    QCOMPARE(valueOf(f, "bug"), QStringLiteral("5")); // it was waiting all along
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral("; "))));
}

void TestMailto::endToEndMainProgramRunning_data()
{
    QTest::addColumn<QString>("session");
    QTest::newRow("X11 session") << "x11";
    // Qt would pick Wayland there, where the launcher cannot see the window.
    QTest::newRow("Wayland session with an X display") << "wayland";
}

void TestMailto::endToEndMainProgramRunning()
{
    QFETCH(QString, session);
    XSession x;
    if (!x.start())
        QSKIP("no Xvfb/openbox here");
    routeReportingCompose();
    MainProgramSetup setup(x.display);
    QProcessEnvironment mainEnv = setup.env;
    if (session == u"wayland") {
        mainEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        mainEnv.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        mainEnv.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    }

    QProcess main;
    main.setProcessEnvironment(mainEnv);
    main.start(setup.files.progDir() + QStringLiteral("quillmain"), {});
    QVERIFY(main.waitForStarted(10000));
    // Running: the compose page has been preloaded and reports its fields.
    QTRY_VERIFY_WITH_TIMEOUT(!FixtureServer::instance().requests("GET", QStringLiteral("/report")).isEmpty(), 30000);
    QVERIFY(!windowMaximised(x.display));

    QProcessEnvironment env = launcherEnvFor(setup);
    QProcess launcher;
    launcher.setProcessEnvironment(env);
    launcher.start(binDir() + QStringLiteral("/quillstart"), {QStringLiteral("mailto:bob@example.test?subject=Hi")});
    QVERIFY(launcher.waitForFinished(10000));
    QElapsedTimer since;
    since.start();
    QTRY_VERIFY_WITH_TIMEOUT(lastReportIs(QStringLiteral("bob@example.test"), QStringLiteral("Hi")), 5000);
    qInfo("compose filled %lld ms after the launcher ended", since.elapsed());
    QVERIFY2(since.elapsed() <= 2500, "the hand-over took longer than the poll timer allows");
    QTRY_VERIFY_WITH_TIMEOUT(windowMaximised(x.display), 3000);
    // No second main program was started.
    QCOMPARE(mainProgramsIn(setup.files.progDir()).size(), 1);

    main.terminate();
    QVERIFY(main.waitForFinished(10000));
}

void TestMailto::endToEndLauncherStartsMainProgram()
{
    XSession x;
    if (!x.start())
        QSKIP("no Xvfb/openbox here");
    routeReportingCompose();
    MainProgramSetup setup(x.display);
    QVERIFY(mainProgramsIn(setup.files.progDir()).isEmpty());

    QProcessEnvironment env = launcherEnvFor(setup);
    QProcess launcher;
    launcher.setProcessEnvironment(env);
    launcher.start(binDir() + QStringLiteral("/quillstart"), {QStringLiteral("mailto:eve@example.test?subject=New")});
    QVERIFY(launcher.waitForFinished(10000));

    QTRY_COMPARE_WITH_TIMEOUT(mainProgramsIn(setup.files.progDir()).size(), 1, 5000);
    const qint64 pid = mainProgramsIn(setup.files.progDir()).first();
    QCOMPARE(argumentsOf(pid).mid(1), QStringList{QStringLiteral("mailto")});
    QTRY_VERIFY_WITH_TIMEOUT(lastReportIs(QStringLiteral("eve@example.test"), QStringLiteral("New")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(windowMaximised(x.display), 3000);
    QCOMPARE(mainProgramsIn(setup.files.progDir()).size(), 1);
}

// Two links clicked half a second apart with no main program running: the
// second launcher finds the first one's program starting and only hands its
// link over; the one window fills the later link, once.
void TestMailto::twoLaunchersAtColdStartStartOneMainProgram()
{
    XSession x;
    if (!x.start())
        QSKIP("no Xvfb/openbox here");
    routeReportingCompose();
    MainProgramSetup setup(x.display);
    QVERIFY(mainProgramsIn(setup.files.progDir()).isEmpty());

    QProcessEnvironment env = launcherEnvFor(setup);
    // With its splash screen the program shows no main window for 1.5 s.
    env.remove(QStringLiteral("QM_NO_SPLASH"));
    QProcess first;
    first.setProcessEnvironment(env);
    QProcess second;
    second.setProcessEnvironment(env);
    first.start(binDir() + QStringLiteral("/quillstart"), {QStringLiteral("mailto:c1@example.test?subject=One")});
    QVERIFY(first.waitForStarted(5000));
    QElapsedTimer since;
    since.start();
    QVERIFY(first.waitForFinished(10000));
    QTest::qWait(int(qMax<qint64>(0, 500 - since.elapsed())));
    second.start(binDir() + QStringLiteral("/quillstart"),
                 {QStringLiteral("mailto:c2@example.test?subject=Two%26more")});
    QVERIFY(second.waitForFinished(10000));

    int most = 0;
    const auto filled = [&] {
        most = qMax(most, int(mainProgramsIn(setup.files.progDir()).size()));
        return lastReportIs(QStringLiteral("c2@example.test"), QStringLiteral("Two&more"));
    };
    QVERIFY(qm::test::waitUntil(filled, 30000));
    // Some more reports: the form keeps the later link, nothing fills it again.
    const qsizetype reportsAtFill = FixtureServer::instance().requests("GET", QStringLiteral("/report")).size();
    QVERIFY(qm::test::waitUntil([&] {
        most = qMax(most, int(mainProgramsIn(setup.files.progDir()).size()));
        return FixtureServer::instance().requests("GET", QStringLiteral("/report")).size() >= reportsAtFill + 10;
    }, 10000));
    QVERIFY(lastReportIs(QStringLiteral("c2@example.test"), QStringLiteral("Two&more")));
    QCOMPARE(most, 1);
    QCOMPARE(mainProgramsIn(setup.files.progDir()).size(), 1);
    for (const FixtureRequest &r : FixtureServer::instance().requests("GET", QStringLiteral("/report")))
        QVERIFY(r.queryItem(QStringLiteral("to")) != QStringLiteral("c1@example.test"));
    QCOMPARE(valueOf(setup.files, "mailto"), QString(""));
}

QM_WEB_TEST_MAIN(TestMailto)
#include "tst_mailto.moc"

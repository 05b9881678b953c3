// A link clicked while a main program on its first run still shows the
// Welcome! dialog: the hand-over waits, no main window shows until Enter
// closes the dialog, then the link fills the compose page. The main program
// runs as its own process under the X harness, with its splash screen (whose
// parent gives the hidden main window an X window early); the key goes
// through the X server.

#include "support/fixtureserver.h"
#include "support/mainformfixture.h"
#include "support/mainprogram.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "platform/profile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <climits>
#include <optional>

using qm::test::FixtureResponse;
using qm::test::FixtureServer;
using qm::test::MainFormFixture;
using qm::test::XWindowSeen;
using qm::test::xWindowNamed;

namespace {

QString settingOf(const MainFormFixture &files, const char *key)
{
    return qm::GetPrivateProfileString(QStringLiteral("Settings"), QString::fromLatin1(key), QStringLiteral("<missing>"),
                                       files.iniPath(), qm::kWholeProfileValue);
}

} // namespace

class TestMailtoWelcomeX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linkDuringWelcomeWaitsForIt();
};

void TestMailtoWelcomeX11::initTestCase()
{
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        QSKIP("no xwininfo here");
}

void TestMailtoWelcomeX11::linkDuringWelcomeWaitsForIt()
{
    const QString binDir = qEnvironmentVariable("QM_BINDIR");
    QVERIFY2(QFileInfo(binDir + QStringLiteral("/quillmain")).isExecutable(), "QM_BINDIR names no quillmain");
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose"),
                                    FixtureResponse::html(qm::test::kReportingCompose));
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/report"), FixtureResponse::html("ok"));
    FixtureServer::instance().clearRequests();

    MainFormFixture files;
    const QString prog = files.progDir();
    QVERIFY(QFile::link(binDir + QStringLiteral("/quillmain"), prog + QStringLiteral("quillmain")));
    // A first run: no "welcome" key yet.
    qm::test::writeFileOrFail(files.iniPath(),
                              QStringLiteral("[Locations]\r\nmain dir=%1\r\n[Settings]\r\nsetmax=0\r\n"
                                             "left=600\r\ntop=600\r\nwidth=9000\r\nheight=7005\r\n"
                                             "ystart=http://mail.yahoo.test/ym/login\r\n")
                                  .arg(prog)
                                  .toLocal8Bit());
    QProcessEnvironment env = qm::test::mainProgramEnvironment(files, qm::test::xDisplay());
    // As a user starts it: the splash screen first, then Welcome!.
    env.remove(QStringLiteral("QM_NO_SPLASH"));
    QProcess main;
    main.setProcessEnvironment(env);
    main.setProcessChannelMode(QProcess::ForwardedChannels);
    main.start(prog + QStringLiteral("quillmain"), {});
    QVERIFY(main.waitForStarted(10000));
    const auto stop = qScopeGuard([&prog] { qm::test::stopMainPrograms(prog); });

    XWindowSeen welcome;
    QVERIFY(qm::test::waitUntil([&] { return (welcome = xWindowNamed(QStringLiteral("Welcome!"))).viewable; }, 30000));
    QVERIFY(!xWindowNamed(QStringLiteral("Quillmate")).viewable);

    QProcessEnvironment launcherEnv = env;
    launcherEnv.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess launcher;
    launcher.setProcessEnvironment(launcherEnv);
    launcher.start(binDir + QStringLiteral("/quillstart"),
                   {QStringLiteral("mailto:wel@w.test?subject=Welcome")});
    QVERIFY(launcher.waitForFinished(10000));
    QCOMPARE(launcher.exitCode(), 0);
    QCOMPARE(settingOf(files, "mailto"), QStringLiteral("wel@w.test?subject=Welcome"));

    // For a while: still only the dialog; the link waits in the settings file.
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 1500) {
        QVERIFY2(!xWindowNamed(QStringLiteral("Quillmate")).viewable, "the main window showed behind Welcome!");
        QTest::qWait(100);
    }
    QVERIFY(xWindowNamed(QStringLiteral("Welcome!")).viewable);
    QCOMPARE(settingOf(files, "mailto"), QStringLiteral("wel@w.test?subject=Welcome"));
    QCOMPARE(qm::test::mainProgramsIn(prog).size(), 1);

    // Enter presses the dialog's OK button.
    {
        std::optional<qm::test::XInputToOtherProgram> elsewhere(std::in_place);
        // A click on the dialog's text gives it the focus, should the window
        // manager not have.
        QVERIFY(qm::test::xClickAt(welcome.origin + QPoint(40, 40)));
        qm::test::xSettle(200);
        QVERIFY(qm::test::xKey(Qt::Key_Return));
    }
    QVERIFY(qm::test::waitUntil([] { return !xWindowNamed(QStringLiteral("Welcome!")).viewable; }, 10000));
    QVERIFY(qm::test::waitUntil([] { return xWindowNamed(QStringLiteral("Quillmate")).viewable; }, 30000));
    QVERIFY(qm::test::waitUntil(
        [] { return qm::test::lastReportIs(QStringLiteral("wel@w.test"), QStringLiteral("Welcome")); }, 30000));
    QCOMPARE(settingOf(files, "mailto"), QString());
    QCOMPARE(qm::test::mainProgramsIn(prog).size(), 1);
    QCOMPARE(main.state(), QProcess::Running);
}

QM_X11_WEB_TEST_MAIN(TestMailtoWelcomeX11)
#include "tst_mailtowelcome_x11.moc"

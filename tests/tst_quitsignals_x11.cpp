// A logout ends the main program the way closing its window does: SIGTERM,
// SIGHUP and SIGINT sent to a running quillmain after a user moved its
// window, edited a cell and changed a setting by real input.

#include "support/fixtureserver.h"
#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "platform/flexgrid.h"
#include "platform/profile.h"
#include "platform/twips.h"

#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <optional>

using qm::test::FixtureResponse;
using qm::test::FixtureServer;
using qm::test::MainFormFixture;

namespace {

constexpr int kLeft = 1500, kTop = 1500, kWidth = 9000, kHeight = 7005;

// Where the main program's window is, found through the X server.
struct ClientArea
{
    QPoint origin; // the client area's top left on the screen
    bool found = false;
};

ClientArea findMainWindow()
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), QStringLiteral("Quillmate")});
    if (!p.waitForFinished(5000))
        return {};
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const auto number = [&out](const char *label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        const auto m = re.match(out);
        return m.hasMatch() ? m.captured(1).toInt() : INT_MIN;
    };
    ClientArea a;
    a.origin = QPoint(number("Absolute upper-left X"), number("Absolute upper-left Y"));
    a.found = a.origin.x() != INT_MIN && out.contains(QStringLiteral("IsViewable"));
    return a;
}

// Positions within the main window, taken from one started in this process
// with the same settings, so they match the program's own layout.
struct Layout
{
    QPoint cell;      // the first entry's first cell in the address grid
    int titleBar = 0; // height of the window manager's title bar
};

} // namespace

class TestQuitSignalsX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalRunsShutDown_data();
    void signalRunsShutDown();

private:
    Layout m_layout;
};

void TestQuitSignalsX11::initTestCase()
{
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        QSKIP("no xwininfo here");
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/login"),
                                    FixtureResponse::html("<html><body>Sign in</body></html>"));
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
    ClientArea area;
    QVERIFY(qm::test::waitUntil([&area] { return (area = findMainWindow()).found; }, 30000));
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
        const ClientArea now = findMainWindow();
        return now.found && now.origin == area.origin + moved;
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

QM_X11_WEB_TEST_MAIN(TestQuitSignalsX11)
#include "tst_quitsignals_x11.moc"

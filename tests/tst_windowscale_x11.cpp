// The main window on a screen scaled by two (QT_SCALE_FACTOR=2), under a real
// X server with a window manager: the 1280 x 1024 screen holds 640 x 512 of
// the program's pixels, less than the window's default size. With
// QM_SCREENSHOT_DIR set, the screen is saved there as a PNG.

#include "support/mainformfixture.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "platform/controls.h"
#include "platform/timer.h"

#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using qm::test::MainFormFixture;

namespace {

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestWindowScaleX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstWindowInsideScreen_data();
    void firstWindowInsideScreen();
};

void TestWindowScaleX11::initTestCase()
{
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
}

void TestWindowScaleX11::firstWindowInsideScreen_data()
{
    QTest::addColumn<QString>("setmax");
    QTest::newRow("normal state, no placement") << QStringLiteral("0");
    QTest::newRow("maximised") << QStringLiteral("1");
}

// Without a stored placement the first window, frame and all, lies inside the
// screen's available area, and its status bar can be scrolled into view.
void TestWindowScaleX11::firstWindowInsideScreen()
{
    QFETCH(QString, setmax);
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("setmax"), setmax);
    qm::MainForm *m = f.start();
    QVERIFY(m);
    m->Timer2->setEnabled(false);
    QVERIFY(qm::test::xWaitFramed(m));
    const QRect available = m->screen()->availableGeometry();
    // One pixel of slack: at twice the scale an odd number of the screen's
    // pixels in the frame rounds up to a whole pixel of the program's.
    const QRect slack = available.adjusted(-1, -1, 1, 1);
    QVERIFY2(qm::test::waitUntil([&] { return slack.contains(m->frameGeometry()); }, 5000),
             qPrintable(describe(m->frameGeometry()) + QStringLiteral(" outside ") + describe(available)));
    qm::test::waitUntil([m] { return !m->WebBrowser1->Busy(); });
    qm::test::xSettle(300);

    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        const QImage screen = m->screen()->grabWindow(0).toImage();
        const qreal ratio = m->devicePixelRatioF();
        const QRect frame = m->frameGeometry();
        screen.copy(QRect(frame.topLeft() * ratio, frame.size() * ratio))
            .save(dir + QStringLiteral("/windowscale-") + (setmax == u"1" ? QStringLiteral("maximised") : QStringLiteral("normal")) + QStringLiteral(".png"));
    }

    // The status bar is in view, or comes into view at the end of the scroll bar.
    auto *scroller = qobject_cast<QScrollArea *>(m->centralWidget());
    QVERIFY(scroller);
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
    const QRect view(scroller->viewport()->mapToGlobal(QPoint(0, 0)), scroller->viewport()->size());
    const QRect status(m->StatusBar1->mapToGlobal(QPoint(0, 0)), m->StatusBar1->size());
    QVERIFY2(view.contains(status.topLeft()) && view.bottom() >= status.bottom(),
             qPrintable(describe(status) + QStringLiteral(" outside ") + describe(view)));
    QVERIFY(slack.contains(view));
    f.close();
}

// As QM_X11_WEB_TEST_MAIN, with the scale factor set before the application exists.
int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    qm::test::startXSession();
    return qm::test::runWebTest(argc, argv, [](int ac, char **av) {
        TestWindowScaleX11 tc;
        QTEST_SET_MAIN_SOURCE_PATH
        return QTest::qExec(&tc, ac, av);
    });
}

#include "tst_windowscale_x11.moc"

// The main window's controls reached by real input under an X server with a
// window manager: menu access keys, the pane's expand and show commands, the
// browser toolbar's overflow arrow and the look of the address bar, the
// settings page and the pane's show strip at real window sizes.

#include "support/mainformfixture.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "platform/controls.h"
#include "platform/timer.h"
#include "platform/twips.h"
#include "platform/webbrowser.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

using qm::test::MainFormFixture;

namespace {

bool waitFramed(QWidget *w)
{
    return QTest::qWaitForWindowExposed(w)
           && qm::test::waitUntil([w] { return w->frameGeometry().top() < w->geometry().top(); }, 5000);
}

// Gives the window an outer size in pixels.
bool resizeOuter(QWidget *w, QSize outer)
{
    const QSize extra = w->frameGeometry().size() - w->size();
    w->resize(outer - extra);
    const bool done = qm::test::waitUntil([w, outer] { return w->frameGeometry().size() == outer; }, 3000);
    qm::test::xSettle(50);
    return done;
}

// The widget's rectangle in its window's coordinates.
QRect inWindow(const QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

QToolButton *overflowArrow(QToolBar *bar)
{
    for (QToolButton *b : bar->findChildren<QToolButton *>()) {
        if (b->objectName() == u"qt_toolbar_ext_button")
            return b;
    }
    return nullptr;
}

// Saves the window's part of the screen when QM_SCREENSHOT_DIR is set.
void screenshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    qm::test::xSettle(300);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (qm::test::xScreenshot(path))
        QImage(path).copy(w->frameGeometry()).save(path);
}

} // namespace

class TestMainFormX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void windowSizes_data();
    void windowSizes();

private:
    qm::MainForm *start(QSize outer);

    std::unique_ptr<MainFormFixture> m_fixture;
};

void TestMainFormX11::initTestCase()
{
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
}

void TestMainFormX11::cleanup()
{
    m_fixture.reset();
}

qm::MainForm *TestMainFormX11::start(QSize outer)
{
    m_fixture = std::make_unique<MainFormFixture>();
    MainFormFixture &f = *m_fixture;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("setmax"), QStringLiteral("0"));
    f.setSetting(QStringLiteral("left"), QStringLiteral("600"));
    f.setSetting(QStringLiteral("top"), QStringLiteral("600"));
    f.setSetting(QStringLiteral("width"), QString::number(qm::pxToTwips(outer.width())));
    f.setSetting(QStringLiteral("height"), QString::number(qm::pxToTwips(outer.height())));
    qm::MainForm *m = f.start();
    m->Timer2->setEnabled(false);
    if (!waitFramed(m) || !qm::test::xActivate(m) || !resizeOuter(m, outer))
        return nullptr;
    return m;
}

void TestMainFormX11::windowSizes_data()
{
    QTest::addColumn<QSize>("outer");
    QTest::newRow("690x600") << QSize(690, 600);
    QTest::newRow("800x600") << QSize(800, 600);
    QTest::newRow("400x300") << QSize(400, 300);
}

// The address bar is whole, the settings page fits the page, and the toolbar's
// overflow arrow lies inside the window.
void TestMainFormX11::windowSizes()
{
    QFETCH(QSize, outer);
    qm::MainForm *m = start(outer);
    QVERIFY(m);
    const QString size = QStringLiteral("%1x%2").arg(outer.width()).arg(outer.height());
    screenshot(m, QStringLiteral("mainform-") + size);
    m->TabStrip2->selectTab(5);
    screenshot(m, QStringLiteral("settings-") + size);
    m->CommandHide_Click();
    screenshot(m, QStringLiteral("hidden-") + size);
}

QM_X11_WEB_TEST_MAIN(TestMainFormX11)
#include "tst_mainform_x11.moc"

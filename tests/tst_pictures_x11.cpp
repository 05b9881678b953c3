// The pictures of the toolbar buttons, the new-folder button and the program
// icon: each drawn, each different, each on the button it belongs to, and as a
// user sees them under a real X server.

#include "support/mainformfixture.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "mainwindow/dialognewfolder.h"
#include "mainwindow/toolbaricons.h"
#include "platform/controls.h"
#include "platform/timer.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

using qm::test::MainFormFixture;

namespace {

QImage picture(const QIcon &icon, int size = 16, qreal dpr = 1.0)
{
    return icon.pixmap(QSize(size, size), dpr).toImage().convertToFormat(QImage::Format_ARGB32);
}

int opaquePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) >= 128;
    }
    return n;
}

// Every picture the program shows: the image list's, Command6's and the program icon.
QList<QPair<QString, QIcon>> allPictures()
{
    QList<QPair<QString, QIcon>> out;
    for (const qm::ToolbarImage &image : qm::kToolbarImages)
        out.append({QStringLiteral("%1 (%2)").arg(QLatin1String(image.name)).arg(image.index),
                    qm::ToolbarIcon(image.index)});
    out.append({QStringLiteral("Command6"), qm::NewFolderIcon()});
    out.append({QStringLiteral("program icon"), qm::ProgramIcon()});
    return out;
}

struct Button
{
    int toolbar;
    const char *key;
    int image;
};

const Button kButtons[] = {
    {1, "go", 40},       {1, "back", 24},     {1, "forward", 51}, {1, "refresh", 25},  {1, "stop", 26},
    {1, "yahoo", 52},    {1, "hotmail", 53},  {1, "help", 54},    {2, "new", 1},       {2, "open", 2},
    {2, "add", 41},      {2, "remove", 42},   {2, "find", 14},    {2, "addmsg", 43},   {2, "setto", 45},
    {2, "setcc", 46},    {2, "setbcc", 47},   {2, "expand", 49},
};

// The window's _NET_WM_ICON as xprop prints it ("" when xprop is missing).
QString xIconProperty(const QWidget *window)
{
    QProcess xprop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), qm::test::xDisplay());
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("_NET_WM_ICON")});
    if (!xprop.waitForFinished(5000))
        return QString();
    return QString::fromLatin1(xprop.readAllStandardOutput()).left(200);
}

// Where the picture's opaque pixels match the screen best inside area: the
// share of them that match, searched over every offset.
double bestMatch(const QImage &screen, const QRect &area, const QImage &icon)
{
    double best = 0;
    const int opaque = opaquePixels(icon);
    for (int oy = area.top(); oy + icon.height() <= area.bottom() + 1; ++oy) {
        for (int ox = area.left(); ox + icon.width() <= area.right() + 1; ++ox) {
            int same = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x) {
                    const QRgb p = icon.pixel(x, y);
                    if (qAlpha(p) < 255)
                        continue;
                    const QRgb s = screen.pixel(ox + x, oy + y);
                    same += qAbs(qRed(p) - qRed(s)) + qAbs(qGreen(p) - qGreen(s)) + qAbs(qBlue(p) - qBlue(s)) <= 24;
                }
            }
            best = qMax(best, double(same) / qMax(1, opaque));
        }
    }
    return best;
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyPictureDrawn_data();
    void everyPictureDrawn();
    void noTwoPicturesAlike();
    void buttonsShowTheirPictures_data();
    void buttonsShowTheirPictures();
    void expandButtonSwapsPictures();
    void toolbarsOnScreen();
    void windowIconOnMainWindowOnly();

private:
    QAction *button(const Button &b) const
    {
        const QString key = QString::fromLatin1(b.key);
        return b.toolbar == 1 ? m->toolbar1Button(key) : m->toolbar2Button(key);
    }

    std::unique_ptr<MainFormFixture> m_fixture;
    qm::MainForm *m = nullptr;
};

void TestPictures::initTestCase()
{
    m_fixture = std::make_unique<MainFormFixture>();
    m_fixture->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    m_fixture->setSetting(QStringLiteral("setmax"), QStringLiteral("0"));
    m = m_fixture->start();
    QVERIFY(m);
    m->Timer2->setEnabled(false);
}

void TestPictures::cleanupTestCase()
{
    m_fixture.reset();
}

void TestPictures::everyPictureDrawn_data()
{
    QTest::addColumn<QIcon>("icon");
    for (const auto &[name, icon] : allPictures())
        QTest::newRow(qPrintable(name)) << icon;
}

// Drawn at 16 x 16 with enough ink to read, and drawn afresh, not blown up,
// for a screen of twice the pixel density.
void TestPictures::everyPictureDrawn()
{
    QFETCH(QIcon, icon);
    QVERIFY(!icon.isNull());
    const QImage small = picture(icon);
    QCOMPARE(small.size(), QSize(16, 16));
    QVERIFY2(opaquePixels(small) >= 40, qPrintable(QString::number(opaquePixels(small))));

    const QImage sharp = picture(icon, 16, 2.0);
    QCOMPARE(sharp.size(), QSize(32, 32));
    QVERIFY(sharp != small.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    QVERIFY(sharp != small.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TestPictures::noTwoPicturesAlike()
{
    const QList<QPair<QString, QIcon>> pictures = allPictures();
    for (int i = 0; i < pictures.size(); ++i) {
        for (int j = i + 1; j < pictures.size(); ++j)
            QVERIFY2(picture(pictures[i].second) != picture(pictures[j].second),
                     qPrintable(pictures[i].first + QStringLiteral(" = ") + pictures[j].first));
    }
    // The resource holds each file once and each of them reads as SVG.
    for (const auto &[name, icon] : pictures)
        QVERIFY2(!icon.availableSizes().isEmpty() || !picture(icon).isNull(), qPrintable(name));
    for (const qm::ToolbarImage &image : qm::kToolbarImages)
        QVERIFY2(QSvgRenderer(qm::IconResource(image.name)).isValid(), image.name);
}

void TestPictures::buttonsShowTheirPictures_data()
{
    QTest::addColumn<int>("which");
    for (int i = 0; i < int(std::size(kButtons)); ++i)
        QTest::newRow(kButtons[i].key) << i;
}

void TestPictures::buttonsShowTheirPictures()
{
    QFETCH(int, which);
    const Button &b = kButtons[which];
    QAction *a = button(b);
    QVERIFY(a);
    QCOMPARE(picture(a->icon()), picture(qm::ToolbarIcon(b.image)));
    QCOMPARE(picture(a->icon(), 16, 2.0), picture(qm::ToolbarIcon(b.image), 16, 2.0));
    QCOMPARE(picture(m->Command6->icon()), picture(qm::NewFolderIcon()));
    QCOMPARE(picture(m->windowIcon(), 32), picture(qm::ProgramIcon(), 32));
}

// Clicked by the user, the expand button shows image 50 while the pane is
// expanded and image 49 again once it is contracted.
void TestPictures::expandButtonSwapsPictures()
{
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
    QVERIFY(qm::test::xActivate(m));
    QAction *expand = m->toolbar2Button(QStringLiteral("expand"));
    QWidget *widget = m->Toolbar2->widgetForAction(expand);
    const QImage contracted = picture(qm::ToolbarIcon(49));
    const QImage expanded = picture(qm::ToolbarIcon(50));
    QVERIFY(contracted != expanded);

    QVERIFY(qm::test::xClick(widget));
    QTRY_VERIFY(m->menuItem(QStringLiteral("expandpane"))->isChecked());
    QCOMPARE(picture(expand->icon()), expanded);
    QCOMPARE(expand->toolTip(), QStringLiteral("Contract Address Book"));

    QVERIFY(qm::test::xClick(m->Toolbar2->widgetForAction(expand)));
    QTRY_VERIFY(!m->menuItem(QStringLiteral("expandpane"))->isChecked());
    QCOMPARE(picture(expand->icon()), contracted);
    QCOMPARE(expand->toolTip(), QStringLiteral("Expand Address Book"));
}

// What the X server shows on each button is its own picture. With
// QM_SCREENSHOT_DIR set, the window is saved there as toolbars.png.
void TestPictures::toolbarsOnScreen()
{
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
    QVERIFY(qm::test::xActivate(m));
    // The pointer off the buttons, so none is drawn raised.
    QVERIFY(qm::test::xClick(m->Label9));
    qm::test::xSettle(300);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        screen.copy(m->frameGeometry()).save(dir + QStringLiteral("/toolbars.png"));

    auto check = [&](QWidget *w, const QIcon &icon, const char *name) {
        const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
        const QImage own = picture(icon);
        const double match = bestMatch(screen, area, own);
        QVERIFY2(match > 0.5, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(match)));
        // And not another button's picture in its place.
        for (const qm::ToolbarImage &other : qm::kToolbarImages) {
            const QImage theirs = picture(qm::ToolbarIcon(other.index));
            if (theirs != own)
                QVERIFY2(bestMatch(screen, area, theirs) < match, qPrintable(QLatin1String(name) + QLatin1String(" looks like ") + QLatin1String(other.name)));
        }
    };
    int shown = 0;
    for (const Button &b : kButtons) {
        QAction *a = button(b);
        QToolBar *bar = b.toolbar == 1 ? m->Toolbar1 : m->Toolbar2;
        QWidget *w = bar->widgetForAction(a);
        // A button the toolbar has no room for sits in its overflow menu.
        if (!w->isVisible())
            continue;
        ++shown;
        check(w, a->icon(), b.key);
    }
    QVERIFY(shown >= 12);
    check(m->Command6, m->Command6->icon(), "Command6");
}

// The main window carries the program icon; the new-folder dialog, opened
// with a click on Command6, keeps none.
void TestPictures::windowIconOnMainWindowOnly()
{
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        QSKIP("xprop is not installed");
    QVERIFY(qm::test::xActivate(m));
    QVERIFY2(xIconProperty(m).contains(QLatin1String("_NET_WM_ICON(CARDINAL)")), qPrintable(xIconProperty(m)));

    // The dialog is modal: it is looked at from its own event loop, then closed.
    QString dialogIcon;
    bool looked = false;
    QTimer look;
    look.setInterval(20);
    connect(&look, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<qm::DialogNewFolder *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isActiveWindow())
            return;
        look.stop();
        dialogIcon = xIconProperty(dialog);
        looked = true;
        dialog->close();
    });
    look.start();
    QVERIFY(qm::test::xClick(m->Command6));
    QVERIFY(qm::test::waitUntil([&] { return looked && !QApplication::activeModalWidget(); }));
    QVERIFY2(dialogIcon.contains(QLatin1String("not found")), qPrintable(dialogIcon));
}

QM_X11_WEB_TEST_MAIN(TestPictures)
#include "tst_pictures_x11.moc"

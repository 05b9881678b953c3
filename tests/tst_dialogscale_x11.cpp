// The program's dialogs on a screen scaled by two (QT_SCALE_FACTOR=2), under a
// real X server with a window manager: the 1280 x 1024 screen holds 640 x 512
// of the program's pixels, less than the largest dialogs need. Each dialog,
// frame included, lies inside the screen's available area, one that does not
// fit scrolls its controls, and its buttons are reached by clicks (on the
// scroll bars first where needed). With QM_SCREENSHOT_DIR set, each dialog is
// saved there as a PNG, before and after the scrolling.

#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "mainwindow/about.h"
#include "mainwindow/dialogfind.h"
#include "mainwindow/dialogmerge.h"
#include "mainwindow/formemail.h"
#include "mainwindow/splash.h"
#include "mainwindow/welcome.h"
#include "platform/controls.h"
#include "platform/filedialog.h"
#include "platform/flexgrid.h"
#include "platform/helpviewer.h"
#include "platform/msgbox.h"
#include "platform/timer.h"
#include "platform/webbrowser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

const QByteArray kBook = "\"First Name\",\"Last Name\",\"Email\",\"\"\r\n\"Ann\",\"Lee\",\"ann@x.org\",\"\"\r\n"
                         "\"Bo\",\"Smith\",\"bo@x.org\",\"\"\r\n";
// Another program's export, with its columns in another order.
const QByteArray kImport = "\"E-mail Address\",\"Notes\",\"First Name\",\"Last Name\"\r\n"
                           "\"cy@x.org\",\"met at the fair\",\"Cy\",\"Smyth\"\r\n";

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect onScreen(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The window's frame on the screen, saved as a PNG in QM_SCREENSHOT_DIR.
void screenshot(const QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    xSettle(200);
    const QImage screen = window->screen()->grabWindow(0).toImage();
    const qreal ratio = window->devicePixelRatioF();
    const QRect frame = window->frameGeometry();
    screen.copy(QRect(frame.topLeft() * ratio, frame.size() * ratio))
        .save(dir + QStringLiteral("/dialogscale-") + name + QStringLiteral(".png"));
}

// The control of the name in the window. The small forms keep their
// controls unnamed.
QWidget *control(QWidget *window, const QString &name)
{
    if (auto *about = qobject_cast<frmAbout *>(window); about && name == u"cmdOK")
        return about->cmdOK;
    if (auto *welcome = qobject_cast<DialogWelcome *>(window); welcome && name == u"OKButton")
        return welcome->OKButton;
    if (auto *splash = qobject_cast<frmSplash *>(window); splash && name == u"Frame1")
        return splash->Frame1;
    return window->findChild<QWidget *>(name);
}

// The top-level window of the title shown, or nullptr.
QWidget *shownWindow(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    }
    return nullptr;
}

} // namespace

class TestDialogScaleX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void dialogInsideScreen_data();
    void dialogInsideScreen();

private:
    QString books() const { return m_fixture->progDir() + QStringLiteral("addrbooks/"); }
    // Opens the dialog of the row; modal ones are handed to inside from their
    // own event loop, the others once they show. False when it never came.
    bool openAndRun(const QString &title, const std::function<void(QWidget *)> &inside);
    // The window lies inside the screen, then each target is scrolled into
    // view and clicked, and what it does is waited for. Empty when all went
    // well, else what went wrong.
    // How the window scrolls once it is in place goes to scrolled.
    QString reachTargets(QWidget *window, const QString &row, const QStringList &targets, QString *scrolled);
    // What a click on target does in the window, as a condition to wait for.
    std::function<bool()> clickDone(QWidget *window, const QString &target);

    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
};

void TestDialogScaleX11::initTestCase()
{
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    m_fixture = std::make_unique<MainFormFixture>();
    m_fixture->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    m = m_fixture->start();
    QVERIFY(m);
    m->Timer2->setEnabled(false);
    QVERIFY(waitUntilIdle(m->WebBrowser1, 30000));
    QVERIFY(writeFile(books() + QStringLiteral("scaled.csv"), kBook));
    openAddressBook(m, books() + QStringLiteral("scaled.csv"));
    QCOMPARE(m->MSFlexGrid1->Rows(), 3);
}

void TestDialogScaleX11::cleanupTestCase()
{
    DialogFind::unload();
    FormEmail::unload();
    DialogMerge::unload();
    msgbox_seam::clear();
    filedialog_seam::clear();
    m_fixture.reset();
}

void TestDialogScaleX11::init()
{
    msgbox_seam::clear();
    filedialog_seam::clear();
    help_seam::record(true);
    QVERIFY(xActivate(m));
}

void TestDialogScaleX11::dialogInsideScreen_data()
{
    // The window's title and the controls clicked in it, in this order.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QString>("scrolls"); // "vertical", "horizontal" or "" at this scale
    QTest::newRow("template") << "Email Template" << QStringList{"OKButton", "Command2", "CancelButton"}
                              << "vertical";
    QTest::newRow("merge") << "Mail Merge" << QStringList{"Command1", "CommandHide", "CancelButton"} << "";
    QTest::newRow("import") << "Import Data" << QStringList{"OKButton"} << "horizontal";
    QTest::newRow("find") << "Find Address" << QStringList{"Combo1"} << "";
    QTest::newRow("new address book") << "New Address Book" << QStringList{"CancelButton"} << "";
    QTest::newRow("new folder") << "New Folder" << QStringList{"CancelButton"} << "";
    QTest::newRow("about") << "About Quillmate" << QStringList{"cmdOK"} << "";
    QTest::newRow("welcome") << "Welcome!" << QStringList{"OKButton"} << "";
    QTest::newRow("palette") << "Email Addresses" << QStringList{"Combo1"} << "";
    QTest::newRow("splash") << "" << QStringList{"Frame1"} << "";
}

void TestDialogScaleX11::dialogInsideScreen()
{
    QFETCH(QString, title);
    QFETCH(QStringList, targets);
    QFETCH(QString, scrolls);
    QString failure;
    QString scrolled;
    const bool ran = openAndRun(title, [&](QWidget *w) {
        failure = reachTargets(w, QString::fromLatin1(QTest::currentDataTag()), targets, &scrolled);
    });
    QVERIFY(ran);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(scrolled, scrolls);
    if (title == u"Email Template") {
        QVERIFY(QFile::exists(m_fixture->progDir() + QStringLiteral("templates/scaled.txt")));
    } else if (title == u"Import Data") {
        QCOMPARE(m->MSFlexGrid1->Rows(), 4);
        QCOMPARE(m->MSFlexGrid1->TextMatrix(3, 2), QStringLiteral("cy@x.org"));
    }
    QVERIFY(waitUntil([] { return !QApplication::activeModalWidget(); }));
}

bool TestDialogScaleX11::openAndRun(const QString &title, const std::function<void(QWidget *)> &inside)
{
    bool ran = false;
    const auto matches = [&title](QWidget *w) {
        if (title.isEmpty())
            return qobject_cast<frmSplash *>(w) != nullptr;
        return w->windowTitle() == title && w->isActiveWindow();
    };
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, this, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (ran || !w || !matches(w))
            return;
        ran = true;
        watch.stop();
        if (auto *splash = qobject_cast<frmSplash *>(w))
            splash->Timer1->stop(); // it stays until clicked
        const QPointer<QWidget> guard(w);
        inside(w);
        if (guard && guard->isVisible())
            guard->close();
    });

    if (title == u"Mail Merge" || title == u"Find Address" || title == u"Email Addresses") {
        if (title == u"Mail Merge")
            m->mailmerge_Click();
        else if (title == u"Find Address")
            m->ShowFindAddress();
        else
            m->emailaddress_Click();
        QWidget *w = nullptr;
        if (!waitUntil([&] { return (w = shownWindow(title)) != nullptr; }))
            return false;
        inside(w);
        DialogFind::unload();
        FormEmail::unload();
        DialogMerge::unload();
        return true;
    }

    watch.start();
    if (title == u"Email Template") {
        m->CommandTemplate_Click();
    } else if (title == u"Import Data") {
        const QString path = books() + QStringLiteral("export.csv");
        writeFileOrFail(path, kImport);
        filedialog_seam::setNextFileName(path); // the file chooser itself is Qt's
        msgbox_seam::setAutoAnswer(MsgAnswer::OK);
        m->ImportAddressList();
    } else if (title == u"New Address Book") {
        m->FileNewProject_Click();
    } else if (title == u"New Folder") {
        m->TabStrip2->selectTab(3);
        m->CommandAddFolder_Click();
    } else if (title == u"About Quillmate") {
        m->AboutVBEdit_Click();
    } else if (title == u"Welcome!") {
        DialogWelcome welcome;
        welcome.exec();
    } else {
        frmSplash splash; // shown as the start-up shows it, which the tests switch off
        splash.exec();
    }
    return ran;
}

QString TestDialogScaleX11::reachTargets(QWidget *window, const QString &row, const QStringList &targets,
                                         QString *scrolled)
{
    const bool framed = (window->windowFlags() & Qt::FramelessWindowHint) ? QTest::qWaitForWindowExposed(window)
                                                                            : xWaitFramed(window);
    if (!framed)
        return QStringLiteral("the window never showed");
    const QRect available = window->screen()->availableGeometry();
    // One pixel of slack: at twice the scale an odd number of the screen's
    // pixels in the frame rounds up to a whole pixel of the program's.
    const QRect slack = available.adjusted(-1, -1, 1, 1);
    if (!waitUntil([&] { return slack.contains(window->frameGeometry()); }, 5000))
        return describe(window->frameGeometry()) + QStringLiteral(" outside ") + describe(available);
    xSettle(100);
    screenshot(window, row);

    auto *scroller = window->findChild<QScrollArea *>(QStringLiteral("clientScroller"));
    if (!scroller)
        return QStringLiteral("no scrolled client area");
    if (scroller->verticalScrollBar()->isVisible())
        *scrolled += QStringLiteral("vertical");
    if (scroller->horizontalScrollBar()->isVisible())
        *scrolled += QStringLiteral("horizontal");
    if (!slack.contains(onScreen(scroller->viewport())))
        return QStringLiteral("the client area ") + describe(onScreen(scroller->viewport()))
               + QStringLiteral(" outside ") + describe(available);
    for (const QString &name : targets) {
        QWidget *target = control(window, name);
        if (!target)
            return QStringLiteral("no ") + name;
        if (!xScrollIntoView(scroller, target))
            return name + QStringLiteral(" cannot be scrolled into view");
        screenshot(window, row + QLatin1Char('-') + name);
        const std::function<bool()> done = clickDone(window, name);
        const QPointer<QWidget> guard(target);
        // The splash's frame closes it beside the picture, which keeps its clicks.
        const QPoint at = qobject_cast<frmSplash *>(window) ? QPoint(3, target->height() / 2) : QPoint(-1, -1);
        if (!xClick(target, at))
            return QStringLiteral("no click on ") + name;
        if (!waitUntil(done, 5000))
            return QStringLiteral("the click on ") + name + QStringLiteral(" did nothing");
        if (!guard || !window->isVisible())
            break;
    }
    return QString();
}

std::function<bool()> TestDialogScaleX11::clickDone(QWidget *window, const QString &target)
{
    const QPointer<QWidget> w(window);
    const QString title = window->windowTitle();
    if (title == u"Email Template" && target == u"OKButton") {
        // Saved under the name typed, with the subject and body typed.
        window->findChild<ComboBox *>(QStringLiteral("Combo1"))->setText(QStringLiteral("scaled"));
        window->findChild<TextBox *>(QStringLiteral("Text1"))->setText(QStringLiteral("Subject"));
        window->findChild<TextArea *>(QStringLiteral("Text2"))->setText(QStringLiteral("Body"));
        const QString file = m_fixture->progDir() + QStringLiteral("templates/scaled.txt");
        return [file] { return QFile::exists(file); };
    }
    if (target == u"Command2") { // Help: the templates' topic
        help_seam::clear();
        return [] { return help_seam::calls().size() == 1 && help_seam::calls().first().topic == 5001; };
    }
    if (title == u"Mail Merge") {
        auto *log = window->findChild<QWidget *>(QStringLiteral("TextSent"));
        if (target == u"Command1")
            return [log] { return log->isVisible(); };
        if (target == u"CommandHide")
            return [log] { return log->isHidden(); };
    }
    if (target == u"Combo1") { // its list drops down; Escape closes it again
        auto *list = window->findChild<QComboBox *>(QStringLiteral("Combo1"));
        return [list] { return list->view()->isVisible() && xKey(Qt::Key_Escape); };
    }
    return [w] { return !w || !w->isVisible(); }; // a button that closes the window
}

// As QM_X11_WEB_TEST_MAIN, with the scale factor set before the application exists.
int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    startXSession();
    return runWebTest(argc, argv, [](int ac, char **av) {
        TestDialogScaleX11 tc;
        QTEST_SET_MAIN_SOURCE_PATH
        return QTest::qExec(&tc, ac, av);
    });
}

#include "tst_dialogscale_x11.moc"

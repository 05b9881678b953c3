/*
 * Tests the splash, welcome and about dialogs by calling their modal entry points and acting on
 * each dialog from inside its modal loop. whenShown polls for the visible dialog of a type, so its
 * action must be registered before the blocking call. The seams swap showing for fixed answers and
 * recorded message boxes. cleanup resets the seams and QM_NO_SPLASH after every test so no row
 * leaks state into the next. The system-information tests write small executable scripts into a
 * temporary folder and point PATH at them.
 */
#include "mainwindow/about.h"
#include "mainwindow/splash.h"
#include "mainwindow/welcome.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace qm;

namespace {

// Returns the first visible top-level widget of type T, or nullptr. A hidden instance left over
// from a finished exec is skipped, so a closed dialog counts as gone.
template <typename T>
T *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

// Runs action on the dialog of type T once it is up (inside its modal loop).
template <typename T>
void whenShown(std::function<void(T *)> action)
{
    // The timer has no parent and lives on the heap because the caller is blocked in the modal
    // call. It polls rather than firing once because the dialog only becomes visible after exec
    // has started its loop.
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (T *d = openDialog<T>()) {
            // The timer is stopped and queued for deletion before action runs, so a later timeout
            // cannot run action a second time on the same dialog.
            poll->stop();
            poll->deleteLater();
            action(d);
        }
    });
    poll->start();
}

// Returns false if the file cannot be opened or its permissions cannot be set. The body follows a
// shebang line and is made owner-executable.
bool writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Selects the input sent to the splash; None leaves the closing to the splash's own timer.
enum class SplashAction { None, Key, Escape, Enter, ClickFrame, ClickPicture, ClickLabel };

} // namespace

// Registering these types lets them serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(SplashAction)
Q_DECLARE_METATYPE(welcome_seam::Answer)
Q_DECLARE_METATYPE(WelcomeChoice)

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Unset at start so that an environment running the tests cannot switch the splash off for
    // every row.
    void initTestCase() { qunsetenv("QM_NO_SPLASH"); }
    void cleanup()
    {
        // cleanup runs after every test function, failed ones included, so a disabled splash or a
        // seam answer never carries over.
        splash_seam::setDisabled(false);
        qunsetenv("QM_NO_SPLASH");
        welcome_seam::clear();
        msgbox_seam::clear();
    }

    void splashCloses_data();
    void splashCloses();
    void splashLayoutAndTimer();
    void splashClosedWhileItShows();
    void splashSeam();
    void welcomeDialog_data();
    void welcomeDialog();
    void welcomeSeam_data();
    void welcomeSeam();
    void findSysInfoTool_data();
    void findSysInfoTool();
    void aboutSysInfo();
    void aboutCloses_data();
    void aboutCloses();
};

void TestDialogs::splashCloses_data()
{
    QTest::addColumn<SplashAction>("action");
    QTest::addColumn<bool>("closesAtOnce");

    // closesAtOnce false means the splash must wait for its 1500 ms timer. Only a click on the
    // frame's margin closes it at once, while clicks on the picture or the label do not.
    QTest::newRow("timer alone") << SplashAction::None << false;
    QTest::newRow("any key") << SplashAction::Key << true;
    QTest::newRow("Esc") << SplashAction::Escape << true;
    QTest::newRow("Enter") << SplashAction::Enter << true;
    QTest::newRow("click on the frame") << SplashAction::ClickFrame << true;
    QTest::newRow("click on the picture") << SplashAction::ClickPicture << false;
    QTest::newRow("click on a label") << SplashAction::ClickLabel << false;
}

void TestDialogs::splashCloses()
{
    QFETCH(SplashAction, action);
    QFETCH(bool, closesAtOnce);

    // Registered before ShowSplashModal, which blocks; the action then runs from the 20 ms poll
    // inside the splash's loop.
    whenShown<frmSplash>([action](frmSplash *s) {
        switch (action) {
        case SplashAction::None:
            break;
        case SplashAction::Key:
            QTest::keyClick(s, Qt::Key_A);
            break;
        case SplashAction::Escape:
            QTest::keyClick(s, Qt::Key_Escape);
            break;
        case SplashAction::Enter:
            QTest::keyClick(s, Qt::Key_Return);
            break;
        case SplashAction::ClickFrame: // the frame's margin beside the picture
            // A point at x 3, halfway down, aims at the frame beside the picture rather than at
            // the picture itself.
            QTest::mouseClick(s->Frame1, Qt::LeftButton, {}, QPoint(3, s->Frame1->height() / 2));
            break;
        case SplashAction::ClickPicture:
            QTest::mouseClick(s->Image2, Qt::LeftButton, {}, s->Image2->rect().center());
            break;
        case SplashAction::ClickLabel:
            QTest::mouseClick(s->Label1, Qt::LeftButton, {}, s->Label1->rect().center());
            break;
        }
    });

    QElapsedTimer clock;
    clock.start();
    ShowSplashModal(nullptr);
    // The elapsed time tells which close happened. Input must close the splash within 1000 ms. The
    // timer close must fall between 1450 and 4000 ms, which allows 50 ms of timer coarseness below
    // 1500 and slack above it for a slow run.
    const qint64 ms = clock.elapsed();
    QVERIFY(!openDialog<frmSplash>());
    if (closesAtOnce)
        QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    else
        QVERIFY2(ms >= 1450 && ms < 4000, qPrintable(QString::number(ms)));
}

void TestDialogs::splashLayoutAndTimer()
{
    frmSplash s;
    // Geometry is in fixed pixels. At 15 twips per pixel, 105 and 210 twips give the 7 and 14
    // checked next.
    QCOMPARE(s.size(), QSize(350, 183));
    // The picture is centred in the frame: 105, 210 twips.
    QCOMPARE(s.Image2->pos(), QPoint(7, 14));
    QCOMPARE(s.Image2->size(), QSize(330, 90));
    QVERIFY(!s.Image2->isHidden());
    QCOMPARE(s.Label1->text(), QStringLiteral("Version 1.1"));
    QCOMPARE(s.Timer1->interval(), 1500);
    QVERIFY(s.Timer1->isActive());
    // Calling the timeout handler directly checks its effect without waiting 1.5 s: the timer
    // stops and the dialog is accepted.
    s.Timer1_Timer();
    QVERIFY(!s.Timer1->isActive()); // fires once
    QCOMPARE(s.result(), int(QDialog::Accepted));
}

// Showing a splash window runs the events already due: a close among them
// (here its own timer) ends the splash before its loop would start.
void TestDialogs::splashClosedWhileItShows()
{
    frmSplash s;
    // A zero interval makes the close due before exec shows the window, which is the case this
    // test covers.
    s.Timer1->start(0);
    bool stuck = false;
    QTimer escape; // ends a splash loop that would wait for ever
    escape.setSingleShot(true);
    // If exec did block, showing and then hiding the dialog ends its loop. Setting stuck makes the
    // test fail instead of hanging.
    connect(&escape, &QTimer::timeout, this, [&] {
        stuck = true;
        s.show();
        s.hide();
    });
    escape.start(5000);
    QCOMPARE(s.exec(), int(QDialog::Accepted));
    QVERIFY(!stuck);
    QVERIFY(s.isHidden());
}

void TestDialogs::splashSeam()
{
    // Both calls below should return without showing anything. The accept only keeps a wrongly
    // shown splash from blocking the test.
    whenShown<frmSplash>([](frmSplash *s) { s->accept(); }); // would end a wrongly shown splash

    QElapsedTimer clock;
    clock.start();
    // The two switches are checked in turn, the seam flag first and then the QM_NO_SPLASH
    // variable; cleanup unsets the variable afterwards.
    splash_seam::setDisabled(true);
    ShowSplashModal(nullptr);
    splash_seam::setDisabled(false);
    qputenv("QM_NO_SPLASH", "1");
    ShowSplashModal(nullptr);
    // 100 ms for both calls together is far below the 1500 ms a shown splash would take.
    QVERIFY2(clock.elapsed() < 100, "the disabled splash returns at once");
    QVERIFY(!openDialog<frmSplash>());
}

void TestDialogs::welcomeDialog_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yahooSelected");
    QTest::addColumn<WelcomeChoice>("expected");

    // The dialog always opens with Option1 checked, whatever yahooSelected is, as checked
    // verifies. OK and Enter return the dialog's selection. A close returns the passed choice
    // instead, so "hotmail+close" with true still gives Yahoo.
    QTest::newRow("Enter keeps the design choice") << "enter" << false << WelcomeChoice::Yahoo;
    QTest::newRow("OK after picking Hotmail") << "hotmail+ok" << true << WelcomeChoice::Hotmail;
    QTest::newRow("closed without OK keeps Hotmail") << "close" << false << WelcomeChoice::Hotmail;
    QTest::newRow("closed without OK keeps Yahoo") << "close" << true << WelcomeChoice::Yahoo;
    QTest::newRow("Hotmail picked, then closed") << "hotmail+close" << true << WelcomeChoice::Yahoo;
}

void TestDialogs::welcomeDialog()
{
    QFETCH(QString, how);
    QFETCH(bool, yahooSelected);
    QFETCH(WelcomeChoice, expected);

    bool checked = false;
    // checked is captured by reference because the lambda runs while ShowWelcomeModal blocks,
    // before this frame reads the value.
    whenShown<DialogWelcome>([how, &checked](DialogWelcome *d) {
        checked = d->windowTitle() == QLatin1String("Welcome!") && d->Option1->isChecked()
                  && !d->Option2->isChecked();
        if (how.startsWith(QLatin1String("hotmail")))
            QTest::mouseClick(d->Option2, Qt::LeftButton);
        if (how.endsWith(QLatin1String("close")))
            d->close();
        else if (how == QLatin1String("enter"))
            QTest::keyClick(d, Qt::Key_Return);
        else
            QTest::mouseClick(d->OKButton, Qt::LeftButton);
    });

    QCOMPARE(ShowWelcomeModal(nullptr, yahooSelected), expected);
    QVERIFY2(checked, "opens as \"Welcome!\" with Yahoo Mail chosen");
    QVERIFY(!openDialog<DialogWelcome>());
}

void TestDialogs::welcomeSeam_data()
{
    QTest::addColumn<welcome_seam::Answer>("answer");
    QTest::addColumn<bool>("yahooSelected");
    QTest::addColumn<WelcomeChoice>("expected");

    QTest::newRow("OK, Yahoo") << welcome_seam::Answer::OkYahoo << false << WelcomeChoice::Yahoo;
    QTest::newRow("OK, Hotmail") << welcome_seam::Answer::OkHotmail << true << WelcomeChoice::Hotmail;
    QTest::newRow("closed, Hotmail kept") << welcome_seam::Answer::Close << false << WelcomeChoice::Hotmail;
    QTest::newRow("closed, Yahoo kept") << welcome_seam::Answer::Close << true << WelcomeChoice::Yahoo;
}

void TestDialogs::welcomeSeam()
{
    QFETCH(welcome_seam::Answer, answer);
    QFETCH(bool, yahooSelected);
    QFETCH(WelcomeChoice, expected);

    // With an answer set, no dialog appears and each call is counted. Two calls give 2, and clear
    // resets the count to 0.
    welcome_seam::setAnswer(answer);
    QCOMPARE(ShowWelcomeModal(nullptr, yahooSelected), expected);
    QCOMPARE(ShowWelcomeModal(nullptr, yahooSelected), expected);
    QCOMPARE(welcome_seam::shownCount(), 2);
    QVERIFY(!openDialog<DialogWelcome>());
    welcome_seam::clear();
    QCOMPARE(welcome_seam::shownCount(), 0);
}

void TestDialogs::findSysInfoTool_data()
{
    QTest::addColumn<QStringList>("executables"); // "dir/name" made executable
    QTest::addColumn<QStringList>("plainFiles");  // "dir/name" without the exec bit
    QTest::addColumn<QString>("path");            // ":"-list; "@" stands for the temp folder
    QTest::addColumn<QString>("expected");        // "@/dir/name" or empty

    // Rows use the real candidate names, with c.first() preferred over c.last(). The first row
    // shows that candidate order outranks folder order: b's first candidate beats a's last.
    const QStringList c = SysInfoCandidates();
    QTest::newRow("first candidate wins over later ones")
        << QStringList{"a/" + c.last(), "b/" + c.first()} << QStringList{} << "@/a:@/b"
        << "@/b/" + c.first();
    QTest::newRow("earlier folder wins for one name")
        << QStringList{"a/" + c.first(), "b/" + c.first()} << QStringList{} << "@/a:@/b" << "@/a/" + c.first();
    QTest::newRow("file without exec bit ignored")
        << QStringList{"b/" + c.last()} << QStringList{"a/" + c.first()} << "@/a:@/b" << "@/b/" + c.last();
    QTest::newRow("relative folders ignored")
        << QStringList{"a/" + c.first()} << QStringList{} << "a:." << QString();
    QTest::newRow("empty PATH") << QStringList{"a/" + c.first()} << QStringList{} << QString() << QString();
    QTest::newRow("none found") << QStringList{"a/other-tool"} << QStringList{} << "@/a" << QString();
}

void TestDialogs::findSysInfoTool()
{
    QFETCH(QStringList, executables);
    QFETCH(QStringList, plainFiles);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    const QTemporaryDir tmp;
    // Creates the subfolder and the file under tmp. Only executables get the owner-exec bit; plain
    // files keep their default permissions.
    auto make = [&](const QString &rel, bool exec) {
        QDir(tmp.path()).mkpath(QFileInfo(rel).path());
        QFile f(tmp.filePath(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        if (exec)
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    for (const QString &e : executables)
        make(e, true);
    for (const QString &p : plainFiles)
        make(p, false);
    // A relative PATH entry must not find the tool through the current folder.
    const QString oldCwd = QDir::currentPath();
    // With tmp as the current folder, the relative entries "a" and "." would reach the files, so
    // the empty expected result shows they are skipped.
    QDir::setCurrent(tmp.path());
    // "@" is replaced with the temp folder at run time because the rows are built before that
    // folder exists.
    const QString found = FindSysInfoTool(SysInfoCandidates(), QString(path).replace('@', tmp.path()));
    QDir::setCurrent(oldCwd);
    QCOMPARE(found, QString(expected).replace('@', tmp.path()));
}

void TestDialogs::aboutSysInfo()
{
    const QTemporaryDir tmp;
    const QByteArray oldPath = qgetenv("PATH");
    const QString marker = tmp.filePath(QStringLiteral("started"));
    QDir(tmp.path()).mkdir(QStringLiteral("bin"));
    // The script touches a marker file so its start can be seen. Naming it after the last
    // candidate checks that a non-first name is found too.
    QVERIFY(writeScript(tmp.filePath("bin/" + SysInfoCandidates().last()),
                        "/usr/bin/touch '" + marker.toLocal8Bit() + "'"));
    // Any message box answers OK at once and its text is recorded instead of blocking the test.
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);

    frmAbout about;
    // PATH is changed after frmAbout is built and before the click, so the tool is looked up at
    // click time.
    qputenv("PATH", tmp.filePath(QStringLiteral("bin")).toLocal8Bit());
    QTest::mouseClick(about.cmdSysInfo, Qt::LeftButton);
    // The click does not wait for the tool, so the marker is polled for up to 3 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 3000);
    QVERIFY(msgbox_seam::shownTexts().isEmpty());

    // No tool on the path: the failure message, nothing started.
    qputenv("PATH", tmp.path().toLocal8Bit());
    QTest::mouseClick(about.cmdSysInfo, Qt::LeftButton);
    // PATH is restored right after the click, since the auto-answered message box returned at
    // once.
    qputenv("PATH", oldPath);
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{QStringLiteral("System Information Is Unavailable At This Time")});
}

void TestDialogs::aboutCloses_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    // A key of 0 means no key is sent; the OK button is clicked instead.
    QTest::newRow("OK clicked") << 0;
}

void TestDialogs::aboutCloses()
{
    QFETCH(int, key);

    // A shown owner lets the lambda check that ShowAboutModal parents the dialog to the widget
    // passed in.
    QWidget owner;
    owner.show();
    bool laidOut = false;
    whenShown<frmAbout>([key, &laidOut, &owner](frmAbout *a) {
        laidOut = a->parentWidget() == &owner && a->windowTitle() == QLatin1String("About Quillmate")
                  && a->Image2->isVisible() && a->Image2->x() == (a->width() - a->Image2->width()) / 2;
        if (key)
            QTest::keyClick(a, Qt::Key(key));
        else
            QTest::mouseClick(a->cmdOK, Qt::LeftButton);
    });
    QElapsedTimer clock;
    clock.start();
    ShowAboutModal(&owner);
    // The 2 s bound shows the dialog was closed by the input and not left waiting.
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(laidOut);
    QVERIFY(!openDialog<frmAbout>());
}

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot in declaration
// order, feeding each test the rows of its _data function.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

// The real-input harness: events sent through the X server reach the widgets
// the way a user's do.
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "platform/htmldom.h"
#include "platform/webbrowser.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

// Drives a Qt main window and an embedded web page with input sent through the X server, then
// checks that clicks, typed text, focus keys, Ctrl+A and a menu shortcut take effect. init builds
// a fresh window for every test function and waits for it to be activated, skipping the test when
// no X session is available. cleanup deletes that window, which also deletes the child widgets and
// the action the pointer members refer to. webPageInput swaps the central widget for a browser
// showing a form served by the fixture server.
class TestXSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clickTypeAndKeys();
    void webPageInput();

private:
    QMainWindow *m_window = nullptr;
    QLineEdit *m_first = nullptr;
    QLineEdit *m_second = nullptr;
    QPushButton *m_button = nullptr;
    QAction *m_action = nullptr;
};

void TestXSession::init()
{
    if (!qm::test::xAvailable())
        QSKIP("no Xvfb/openbox here");
    m_window = new QMainWindow;
    m_action = m_window->menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Go"));
    m_action->setShortcut(QKeySequence(Qt::Key_F5));
    auto *centre = new QWidget;
    auto *layout = new QVBoxLayout(centre);
    m_first = new QLineEdit;
    m_second = new QLineEdit;
    m_button = new QPushButton(QStringLiteral("Press"));
    layout->addWidget(m_first);
    layout->addWidget(m_second);
    layout->addWidget(m_button);
    m_window->setCentralWidget(centre);
    m_window->setGeometry(100, 100, 400, 200);
    // Keyboard input sent later through X only reaches this window once it is active, so a failed
    // activation fails the test before its body runs.
    QVERIFY(qm::test::xActivate(m_window));
}

void TestXSession::cleanup()
{
    // The widgets and the action are owned through this window, so the other pointers dangle after
    // this until init sets them again.
    delete m_window;
    m_window = nullptr;
}

void TestXSession::clickTypeAndKeys()
{
    // The frame's top lying above the client area's top shows that the window manager has
    // decorated the window.
    QVERIFY(m_window->frameGeometry().top() < m_window->geometry().top()); // framed by the window manager

    int clicks = 0;
    connect(m_button, &QPushButton::clicked, [&] { ++clicks; });
    QVERIFY(qm::test::xClick(m_button));
    QCOMPARE(clicks, 1);

    QVERIFY(qm::test::xClick(m_first));
    QVERIFY(m_first->hasFocus());
    // The text mixes characters that need Shift with a non-ASCII letter, so the comparison shows
    // that xType turns each character into the right keystrokes.
    QVERIFY(qm::test::xType(QStringLiteral("Ann Smith, <a@b.c> ~é")));
    QCOMPARE(m_first->text(), QStringLiteral("Ann Smith, <a@b.c> ~é"));

    QVERIFY(qm::test::xKey(Qt::Key_Tab));
    QVERIFY(m_second->hasFocus());
    QVERIFY(qm::test::xKey(Qt::Key_Backtab));
    QVERIFY(m_first->hasFocus());
    QVERIFY(qm::test::xKey(Qt::Key_A, Qt::ControlModifier));
    QCOMPARE(m_first->selectedText(), m_first->text());

    int triggered = 0;
    connect(m_action, &QAction::triggered, [&] { ++triggered; });
    QVERIFY(qm::test::xKey(Qt::Key_F5));
    QCOMPARE(triggered, 1);
}

void TestXSession::webPageInput()
{
    qm::test::FixtureServer::instance().route(
        QStringLiteral("*/fixture/form"),
        qm::test::FixtureResponse::html("<html><body><form name=f><input name=a><input name=b></form></body></html>"));
    auto *browser = new qm::WebBrowser(m_window);
    // setCentralWidget deletes the old central widget, so m_first, m_second and m_button must not
    // be used in this test.
    m_window->setCentralWidget(browser);
    QVERIFY(qm::test::navigateAndWait(browser, QStringLiteral("http://site.test/fixture/form")));
    const qm::HtmlElement form = browser->Document().Forms(QStringLiteral("f"));
    QVERIFY(qm::test::xClickElement(browser, form.elements(QStringLiteral("a"))));
    QVERIFY(qm::test::xType(QStringLiteral("one")));
    QVERIFY(qm::test::xKey(Qt::Key_Tab));
    QVERIFY(qm::test::xType(QStringLiteral("two")));
    // The field values are polled because the page may apply the key events after xType returns.
    QTRY_COMPARE(form.elements(QStringLiteral("a")).value(), QStringLiteral("one"));
    QTRY_COMPARE(form.elements(QStringLiteral("b")).value(), QStringLiteral("two"));
}

QM_X11_WEB_TEST_MAIN(TestXSession)
#include "tst_xsession.moc"

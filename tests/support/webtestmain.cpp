#include "support/webtestmain.h"

#include "support/waitbounds.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>
#include <vector>

#include <unistd.h>

namespace qm::test {

namespace {

constexpr int kUnansweredModalMs = 60000;

void setDefaultEnv(const char *name, const QByteArray &value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

QWidget *inputTarget(qm::WebBrowser *browser)
{
    QWidget *proxy = browser->view()->focusProxy();
    return proxy ? proxy : browser->view();
}

bool ensureShown(qm::WebBrowser *browser)
{
    QWidget *window = browser->window();
    if (!window->isVisible())
        window->show();
    return QTest::qWaitForWindowExposed(window, int(generousBound(5000)));
}

} // namespace

int runWebTest(int argc, char **argv, const std::function<int(int, char **)> &run)
{
    setDefaultEnv("QT_QPA_PLATFORM", "offscreen");
    setDefaultEnv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    setDefaultEnv("QM_WEB_OFF_THE_RECORD", "1");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::tempPath() + QStringLiteral("/qm-runtime-") + QString::number(getuid());
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // Chromium reads its switches from the application's arguments; the test
    // library gets the arguments as given.
    std::vector<char *> appArgs(argv, argv + argc);
    static char disableGpu[] = "--disable-gpu";
    appArgs.push_back(disableGpu);
    appArgs.push_back(nullptr);
    int appArgc = argc + 1;
    QApplication app(appArgc, appArgs.data());

    // Qt WebEngine takes the application proxy when it starts; a
    // --proxy-server switch on the command line is not honoured by Qt 6.4.
    const quint16 port = FixtureServer::instance().port();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port));
    qm::WebBrowser::setOffTheRecord(true);

    // A modal box that nobody answers would hold the test until CTest kills
    // it, with nothing said about why: name it and end it instead.
    QTimer watchdog;
    QPointer<QWidget> modal;
    QElapsedTimer modalFor;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        QWidget *now = QApplication::activeModalWidget();
        if (now != modal) {
            modal = now;
            modalFor.restart();
            return;
        }
        if (!modal || modalFor.elapsed() < kUnansweredModalMs)
            return;
        const auto *box = qobject_cast<QMessageBox *>(modal.data());
        qWarning("qm test: closing a modal window left unanswered for %d s: \"%s\" %s", kUnansweredModalMs / 1000,
                 qPrintable(modal->windowTitle()), box ? qPrintable(box->text()) : "");
        if (auto *dialog = qobject_cast<QDialog *>(modal.data()))
            dialog->done(0);
        else
            modal->close();
        modal = nullptr;
    });
    watchdog.start(1000);

    return run(argc, argv);
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    const qint64 bound = generousBound(timeoutMs);
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceCheck;
    sinceCheck.start();
    bool ok = false;
    bool checking = false;
    auto check = [&] {
        if (ok || checking)
            return;
        checking = true;
        sinceCheck.restart();
        if (done()) {
            ok = true;
            loop.quit();
        } else if (clock.elapsed() >= bound) {
            loop.quit();
        }
        checking = false;
    };
    // Checked whenever the loop has handled what arrived and is about to sleep,
    // so the wait ends with the event it waits for; at most every few
    // milliseconds, so a condition that itself asks the page cannot keep the loop
    // busy. The timer covers what changes with time alone, and the bound.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
        if (sinceCheck.elapsed() >= 2)
            check();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start(10);
    loop.exec();
    return ok;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitForDocument(qm::WebBrowser *browser, const std::function<void()> &action, int timeoutMs)
{
    QSignalSpy complete(browser, &qm::WebBrowser::DocumentComplete);
    action();
    return waitUntil([&] { return complete.count() > 0 && !browser->Busy(); }, timeoutMs);
}

bool navigateAndWait(qm::WebBrowser *browser, const QString &address, int timeoutMs)
{
    // Only a document that follows this navigation's start counts: one still
    // queued from the load before it would end the wait while the old page
    // is shown. The engine asks nothing before an about: page.
    bool started = address.startsWith(QLatin1String("about:"));
    int complete = 0;
    QObject guard;
    QObject::connect(browser, &qm::WebBrowser::BeforeNavigate2, &guard, [&] { started = true; });
    QObject::connect(browser, &qm::WebBrowser::DocumentComplete, &guard, [&] {
        if (started)
            ++complete;
    });
    browser->Navigate(address);
    return waitUntil([&] { return complete > 0 && !browser->Busy(); }, timeoutMs);
}

bool waitUntilIdle(qm::WebBrowser *browser, int timeoutMs)
{
    return waitUntil([&] { return !browser->Busy(); }, timeoutMs);
}

bool waitFrames(qm::WebBrowser *browser, int frames)
{
    QWebEnginePage *page = browser->page();
    if (!page)
        return false;
    const QString arm = QStringLiteral(
        "(function(n){window.__qmFrames=false;var f=function(){if(--n<=0)window.__qmFrames=true;"
        "else requestAnimationFrame(f);};requestAnimationFrame(f);})(%1)").arg(frames);
    page->runJavaScript(arm, QWebEngineScript::ApplicationWorld);
    // One question to the page at a time: asking faster than it answers only
    // queues work in front of the frames waited for.
    struct Ask
    {
        bool done = false;
        bool pending = false;
    };
    auto ask = std::make_shared<Ask>();
    return waitUntil([&] {
        if (!ask->pending && !ask->done) {
            ask->pending = true;
            page->runJavaScript(QStringLiteral("window.__qmFrames === true"), QWebEngineScript::ApplicationWorld,
                                [ask](const QVariant &v) {
                                    ask->pending = false;
                                    ask->done = ask->done || v.toBool();
                                });
        }
        return ask->done;
    });
}

bool clickElement(qm::WebBrowser *browser, const qm::HtmlElement &element)
{
    if (!ensureShown(browser) || !waitFrames(browser))
        return false;
    const QRect box = element.boundingRect();
    if (box.isEmpty())
        return false;
    QWidget *target = inputTarget(browser);
    const QPoint at = target->mapFrom(browser, box.center());
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

bool typeInto(qm::WebBrowser *browser, const qm::HtmlElement &element, const QString &text)
{
    if (!clickElement(browser, element))
        return false;
    QTest::keyClicks(inputTarget(browser), text);
    return true;
}

} // namespace qm::test

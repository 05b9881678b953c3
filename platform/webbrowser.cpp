#include "platform/webbrowser.h"

#include "platform/doevents.h"
#include "platform/webbrowser_p.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <exception>
#include <vector>

namespace qm {

namespace {

constexpr char kMark[] = "\x01qm:";
constexpr qint64 kStartLimitMs = 5000;   // a navigation shows up within milliseconds of its request
constexpr int kHeldLoadMs = 500;         // an owed document comes within milliseconds of the load end
constexpr qint64 kPostLifetimeMs = 10000;
constexpr size_t kContentsKept = 4;      // files shown by content that may still commit
constexpr int kContentResends = 2;

int g_callTimeoutMs = 10000;
bool g_offTheRecord = false;
QWebEngineProfile *g_sharedProfile = nullptr;
QWebEngineProfile *g_previewProfile = nullptr;
QSet<WebBrowserPage *> g_pages;

// A jump to a fragment of the page shown, which keeps its document.
bool jumpWithinPage(const QUrl &target, const QUrl &shown)
{
    return target.hasFragment() && target.adjusted(QUrl::RemoveFragment) == shown.adjusted(QUrl::RemoveFragment);
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The preview shows local files only.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("file") && scheme != QLatin1String("data"))
            info.block(true);
    }
};

// Pages go before their profile at shut-down, or the profile cannot write its
// cookies; browsers still alive then lose their page here.
void releaseProfiles()
{
    const auto pages = g_pages;
    for (WebBrowserPage *page : pages)
        delete page;
    delete g_sharedProfile;
    g_sharedProfile = nullptr;
    delete g_previewProfile;
    g_previewProfile = nullptr;
}

void registerRelease()
{
    static bool added = false;
    if (!added) {
        added = true;
        qAddPostRoutine(releaseProfiles);
    }
}

QWebEngineProfile *previewProfile()
{
    if (!g_previewProfile) {
        g_previewProfile = new QWebEngineProfile();
        g_previewProfile->setUrlRequestInterceptor(new LocalOnlyInterceptor(g_previewProfile));
        registerRelease();
    }
    return g_previewProfile;
}

QString toScriptJson(const QJsonObject &object)
{
    QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // Valid JSON, but line terminators inside a script literal before ES2019.
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return json;
}


void emitGuarded(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        qWarning("qm: uncaught error in a browser event handler: %s", e.what());
    } catch (...) {
        qWarning("qm: uncaught error in a browser event handler");
    }
}

} // namespace

QUrl addressToUrl(const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return {};
    if (a.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(a);
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:(?!\\d)"));
    if (scheme.match(a).hasMatch())
        return QUrl(a, QUrl::TolerantMode);
    return QUrl::fromUserInput(a);
}

// ---------------------------------------------------------------------------
// The page: navigation requests and the isolated script's reports.

WebBrowserPage::WebBrowserPage(QWebEngineProfile *profile, WebBrowser *owner)
    : QWebEnginePage(profile, owner), m_owner(owner)
{
    const quint64 a = QRandomGenerator::system()->generate64();
    const quint64 b = QRandomGenerator::system()->generate64();
    m_token = QString::number(a, 36) + QString::number(b, 36);
    g_pages.insert(this);

    QWebEngineScript script;
    script.setName(QStringLiteral("qm"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(scriptSource());
    scripts().insert(script);
}

WebBrowserPage::~WebBrowserPage()
{
    g_pages.remove(this);
    m_owner->cancelWaits();
}

QString WebBrowserPage::scriptSource() const
{
    QJsonObject holder{{QStringLiteral("t"), m_token}};
    return detail::browserScriptSource() + QLatin1Char('(') + toScriptJson(holder) + QLatin1String(".t);");
}

QByteArray WebBrowserPage::takePost(const QUrl &url, bool keepOthers)
{
    const QUrl target = url.adjusted(QUrl::RemoveFragment);
    QByteArray body;
    for (int i = m_posts.size() - 1; i >= 0; --i) {
        if (m_posts[i].action.adjusted(QUrl::RemoveFragment) == target) {
            body = m_posts[i].body;
            if (keepOthers)
                m_posts.removeAt(i);
            break;
        }
    }
    if (!keepOthers)
        m_posts.clear();
    return body;
}

bool WebBrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    detail::EngineCallbackScope engine;
    if (isMainFrame) {
        // A redirect goes on with the same load, and a jump within the page
        // shown keeps its document.
        m_owner->handleNavigationRequest(type != NavigationTypeRedirect && !jumpWithinPage(url, this->url()));
    }
    // The old control raised no before-navigate event for reloads and server redirects.
    if (type == NavigationTypeReload || type == NavigationTypeRedirect)
        return true;
    // A form that posts into a frame is reported as "other": its post is
    // taken when one was reported for that address, and no other is dropped.
    QByteArray post;
    if (type == NavigationTypeFormSubmitted)
        post = takePost(url);
    else if (type == NavigationTypeOther)
        post = takePost(url, true);
    emitGuarded([&] { emit m_owner->BeforeNavigate2(url.toString(), post); });
    return true;
}

void WebBrowserPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    detail::EngineCallbackScope engine;
    QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool WebBrowserPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    detail::EngineCallbackScope engine;
    return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
}

bool WebBrowserPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                      QString *result)
{
    detail::EngineCallbackScope engine;
    return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

QStringList WebBrowserPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                        const QStringList &acceptedMimeTypes)
{
    detail::EngineCallbackScope engine;
    return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
}

void WebBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                              int lineNumber, const QString &sourceID)
{
    detail::EngineCallbackScope engine;
    if (!message.startsWith(QLatin1String(kMark))) {
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
        return;
    }
    // Only the isolated script knows the token; anything else is the page pretending.
    const QJsonObject report = QJsonDocument::fromJson(message.mid(int(qstrlen(kMark))).toUtf8()).object();
    if (report.value(QLatin1String("t")).toString() != m_token)
        return;
    const QString kind = report.value(QLatin1String("k")).toString();
    if (kind == QLatin1String("post")) {
        const qint64 now = nowMs();
        m_posts.removeIf([now](const Post &p) { return now - p.at > kPostLifetimeMs; });
        m_posts.append({QUrl(report.value(QLatin1String("a")).toString()),
                        report.value(QLatin1String("b")).toString().toLatin1(), now});
    } else if (kind == QLatin1String("doc") && report.value(QLatin1String("top")).toBool()) {
        m_owner->handleDocumentCreated();
    } else if (kind == QLatin1String("loaded") && report.value(QLatin1String("top")).toBool()) {
        m_owner->handleDocumentLoaded();
    }
}

// ---------------------------------------------------------------------------
// The control.

namespace {

// Tab and Shift+Tab past the page's first or last field stay in the page
// instead of moving on to the window's controls.
class EngineView : public QWebEngineView
{
public:
    using QWebEngineView::QWebEngineView;

protected:
    bool focusNextPrevChild(bool) override { return true; }
};

} // namespace

struct WebBrowser::Waits
{
    struct State
    {
        bool done = false;
        bool aborted = false;
        QVariant value;
    };
    std::vector<std::shared_ptr<State>> active;
};

WebBrowser::WebBrowser(QWidget *parent)
    : QWidget(parent), m_waits(std::make_unique<Waits>())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new EngineView(this);
    layout->addWidget(m_view);
    m_heldLoad = new QTimer(this);
    m_heldLoad->setSingleShot(true);
    m_heldLoad->setInterval(kHeldLoadMs);
    connect(m_heldLoad, &QTimer::timeout, this, &WebBrowser::endHeldLoad);
    installPage();
}

WebBrowser::~WebBrowser()
{
    cancelWaits();
    delete m_page.data();
    delete m_view;
    m_view = nullptr;
}

QWebEngineProfile *WebBrowser::sharedProfile()
{
    if (!g_sharedProfile) {
        if (g_offTheRecord || !qEnvironmentVariableIsEmpty("QM_WEB_OFF_THE_RECORD")) {
            g_sharedProfile = new QWebEngineProfile();
        } else {
            // A new profile puts its first settings file into the application's
            // data folder, named after the program's file, before the storage
            // path below applies: for that moment the application takes the
            // storage folder's name, so that all of the data is under one
            // folder named quillmate. The engine itself (started with its
            // default profile, which keeps nothing on disk) goes on knowing
            // the program by its own name.
            QWebEngineProfile::defaultProfile();
            const QString appName = QCoreApplication::applicationName();
            QCoreApplication::setApplicationName(QStringLiteral("quillmate"));
            g_sharedProfile = new QWebEngineProfile(QStringLiteral("quillmate"));
            QCoreApplication::setApplicationName(appName);
            const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
            g_sharedProfile->setPersistentStoragePath(data + QLatin1String("/quillmate"));
            g_sharedProfile->setCachePath(cache + QLatin1String("/quillmate"));
            g_sharedProfile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        }
        registerRelease();
    }
    return g_sharedProfile;
}

void WebBrowser::setOffTheRecord(bool on)
{
    g_offTheRecord = on;
}

void WebBrowser::setCallTimeout(int ms)
{
    g_callTimeoutMs = qMax(1, ms);
}

int WebBrowser::callTimeout()
{
    return g_callTimeoutMs;
}

QWebEnginePage *WebBrowser::page() const
{
    return m_page;
}

void WebBrowser::installPage()
{
    cancelWaits();
    delete m_page.data();
    m_requested = m_navigating = m_loadStarted = m_committed = m_loadFailed = false;
    m_documentsOwed = 0;
    m_contents.clear();
    m_lastContent.reset();
    if (m_heldLoad)
        m_heldLoad->stop();

    m_page = new WebBrowserPage(m_preview ? previewProfile() : sharedProfile(), this);
    if (m_preview) {
        QWebEngineSettings *s = m_page->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    }
    m_view->setPage(m_page);

    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        detail::EngineCallbackScope engine;
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            m_loadFailed = false;
            handleLoadStarted();
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            m_loadFailed = false;
            handleLoadEnded(true);
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_loadFailed = info.status() == QWebEngineLoadingInfo::LoadFailedStatus
                           || (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
                               && info.errorCode() >= 400);
            handleLoadEnded(false);
            break;
        }
    });
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        queueEvent([this, progress] { emit ProgressChange(progress, 100); });
    });
    connect(m_page, &QWebEnginePage::linkHovered, this, [this](const QString &url) {
        queueEvent([this, url] { emit StatusTextChange(url); });
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        cancelWaits();
        m_requested = m_navigating = m_loadStarted = m_committed = false;
        m_documentsOwed = 0;
        m_heldLoad->stop();
    });
}

void WebBrowser::setPreviewMode(bool on)
{
    if (on == m_preview)
        return;
    m_preview = on;
    installPage();
}

void WebBrowser::queueEvent(std::function<void()> emitter)
{
    PostToProgram(this, std::move(emitter));
}

void WebBrowser::markRequested()
{
    m_requested = true;
    m_requestedAt = nowMs();
}

// Chromium folds a navigation started while another loads into one load: it
// reports one start and one end, so the request itself counts as the start.
// Each page asked for may still show a document of its own, the last one
// after that end (see handleLoadEnded).
void WebBrowser::handleNavigationRequest(bool newDocument)
{
    m_requested = false;
    if (newDocument)
        ++m_documentsOwed;
    if (m_navigating && m_committed)
        m_superseded = true;
    m_committed = false;
    if (!m_navigating) {
        m_navigating = true;
        m_loadStarted = false;
        m_navigatingSince = nowMs();
    }
}

void WebBrowser::handleLoadStarted()
{
    m_requested = false;
    // A load the engine reports of its own replaces a held one.
    m_heldLoad->stop();
    m_superseded = m_unreported = false;
    if (!m_navigating)
        m_navigatingSince = nowMs();
    m_navigating = true;
    m_loadStarted = true;
    m_committed = false;
}

void WebBrowser::handleDocumentCreated()
{
    const bool owed = m_documentsOwed > 0;
    if (owed)
        --m_documentsOwed;
    if (m_heldLoad->isActive()) {
        // A further page of the held load: its window load ends it.
        m_heldLoad->stop();
        m_unreported = true;
        m_committed = false;
    } else if (!m_navigating) {
        // A page asked for replaced the one shown after the engine had ended
        // the load: it is a navigation of its own, complete at its window load.
        m_navigating = true;
        m_loadStarted = false;
        m_navigatingSince = nowMs();
        m_unreported = true;
    }
    // A later page asked for may replace the one that committed first: it
    // commits in its turn.
    if (!m_navigating || (m_committed && !owed))
        return;
    // The page being left is gone: a load end from now on is this page's.
    m_superseded = false;
    m_committed = true;
    const QString url = LocationURL();
    queueEvent([this, url] { emit NavigateComplete2(url); });
}

void WebBrowser::handleLoadEnded(bool stopped)
{
    if (!stopped && m_superseded) {
        // The page being left finished just as the next navigation was asked
        // for. The engine then reports no load of its own for the next page:
        // its document creation and its window load event stand in, and the
        // page being left raises nothing more.
        m_superseded = false;
        m_unreported = true;
        m_loadStarted = false;
        m_navigatingSince = nowMs();
        return;
    }
    m_superseded = m_unreported = false;
    if (stopped || m_loadFailed) {
        m_documentsOwed = 0;
        m_lastContent.reset();
    }
    if (!stopped && m_navigating && m_documentsOwed > 0) {
        // Another page asked for has yet to show its document: its window
        // load ends the navigation, or the wait runs out.
        if (!m_committed) {
            const QString url = LocationURL();
            queueEvent([this, url] { emit NavigateComplete2(url); });
            m_committed = true;
        }
        m_heldLoad->start();
        return;
    }
    m_documentsOwed = 0;
    m_heldLoad->stop();
    if (!stopped && m_navigating && resendLostContent())
        return;
    if (!stopped && m_navigating) {
        const QString url = LocationURL();
        if (!m_committed)
            queueEvent([this, url] { emit NavigateComplete2(url); });
        queueEvent([this, url] { emit DocumentComplete(url); });
    }
    m_navigating = false;
    m_loadStarted = false;
    m_committed = false;
}

// The owed document never came: the engine had folded the pages asked for
// into the one it showed.
void WebBrowser::endHeldLoad()
{
    m_documentsOwed = 0;
    if (!m_navigating || resendLostContent())
        return;
    const QString url = LocationURL();
    queueEvent([this, url] { emit DocumentComplete(url); });
    m_navigating = false;
    m_loadStarted = false;
    m_committed = false;
}

void WebBrowser::handleDocumentLoaded()
{
    if (!m_unreported || !m_committed)
        return;
    m_unreported = false;
    if (resendLostContent())
        return;
    const QString url = LocationURL();
    queueEvent([this, url] { emit DocumentComplete(url); });
    m_navigating = false;
    m_committed = false;
}

// The engine may drop content asked for while the page before it still
// loads: that page stays and the last one asked for never shows. It is asked
// for again, a few times at most.
bool WebBrowser::resendLostContent()
{
    if (!m_lastContent || !m_page)
        return false;
    if (shownUrl() == m_lastContent->file || m_lastContent->resent >= kContentResends) {
        m_lastContent.reset();
        return false;
    }
    ++m_lastContent->resent;
    m_navigating = m_loadStarted = m_committed = false;
    m_documentsOwed = 0;
    m_heldLoad->stop();
    markRequested();
    // Not from inside the engine's own report.
    QMetaObject::invokeMethod(
        this,
        [this, content = m_lastContent] {
            if (m_page && m_lastContent == content)
                m_page->setContent(content->data, content->mime, content->file);
        },
        Qt::QueuedConnection);
    return true;
}

void WebBrowser::cancelWaits()
{
    for (const auto &state : m_waits->active)
        state->aborted = true;
    m_waits->active.clear();
}

void WebBrowser::Navigate(const QString &address)
{
    Navigate(addressToUrl(address));
}

void WebBrowser::Navigate(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty() || !m_page)
        return;
    m_lastContent.reset();
    // A jump to a fragment of the page shown stays in the document: no load follows.
    if (!jumpWithinPage(url, m_page->url()))
        markRequested();
    m_page->load(url);
}

void WebBrowser::NavigateFile(const QString &path, const QByteArray &charset)
{
    // The engine passes such content on as a data address of at most 2 MB.
    constexpr qsizetype kMaxDataAddress = 2 * 1024 * 1024;
    QFile file(path);
    if (!m_page || !file.open(QIODevice::ReadOnly)) {
        Navigate(path);
        return;
    }
    const QByteArray data = file.readAll();
    const QByteArray mime = "text/html;charset=" + charset;
    if (data.toPercentEncoding().size() + mime.size() + 16 > kMaxDataAddress) {
        Navigate(path);
        return;
    }
    markRequested();
    const QUrl fileUrl = QUrl::fromLocalFile(path);
    // Known by the bytes of its data address, however the engine escapes them.
    const QByteArray address = "data:" + mime + ',' + data;
    m_contents.push_back({qHash(address), address.size(), fileUrl});
    if (m_contents.size() > kContentsKept)
        m_contents.erase(m_contents.begin());
    m_lastContent = std::make_shared<LastContent>(LastContent{data, QString::fromLatin1(mime), fileUrl});
    m_page->setContent(data, m_lastContent->mime, fileUrl);
}

QUrl WebBrowser::shownUrl() const
{
    if (!m_page)
        return {};
    const QUrl url = m_page->url();
    if (url.scheme() != QLatin1String("data") || m_contents.empty())
        return url;
    const QByteArray address = QByteArray::fromPercentEncoding(url.toEncoded());
    const size_t hash = qHash(address);
    for (auto it = m_contents.rbegin(); it != m_contents.rend(); ++it) {
        if (it->hash == hash && it->size == address.size())
            return it->file;
    }
    return url;
}

bool WebBrowser::GoBack()
{
    if (!m_page || !m_page->history()->canGoBack())
        return false;
    m_lastContent.reset();
    markRequested();
    m_page->history()->back();
    return true;
}

bool WebBrowser::GoForward()
{
    if (!m_page || !m_page->history()->canGoForward())
        return false;
    m_lastContent.reset();
    markRequested();
    m_page->history()->forward();
    return true;
}

void WebBrowser::Refresh()
{
    if (!m_page || m_page->url().isEmpty())
        return;
    m_lastContent.reset();
    markRequested();
    m_page->triggerAction(QWebEnginePage::Reload);
}

void WebBrowser::Stop()
{
    if (!m_page)
        return;
    m_page->triggerAction(QWebEnginePage::Stop);
    m_lastContent.reset();
    m_requested = false;
    m_navigating = false;
    m_documentsOwed = 0;
    m_heldLoad->stop();
}

QString WebBrowser::LocationURL() const
{
    return m_page ? shownUrl().toString() : QString();
}

bool WebBrowser::Busy() const
{
    // Safety nets for navigations the engine dropped without a word (a request
    // it never took up, a navigation that turned into nothing).
    const qint64 now = nowMs();
    if (m_requested && now - m_requestedAt > kStartLimitMs)
        m_requested = false;
    if (m_navigating && !m_loadStarted && now - m_navigatingSince > kStartLimitMs)
        m_navigating = false;
    return m_requested || m_navigating;
}

bool WebBrowser::NavigationPending() const
{
    return Busy() && (m_requested || !m_committed);
}

HtmlDocument WebBrowser::Document()
{
    return HtmlDocument(this);
}

// Runs the event loop, user input held back, until the page answers. Posted
// events are also sent by hand: a wait that starts inside the delivery of a
// posted event would otherwise not see the engine's own posted work, and the
// answer would never come.
static void waitForAnswer(const bool &done, const bool &aborted)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;   // wakes the loop now and then to look at the clock
    wake.start(20);
    while (!done && !aborted && clock.elapsed() < g_callTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        if (!done && !aborted)
            QCoreApplication::sendPostedEvents();
    }
}

QVariant WebBrowser::domCall(const QJsonObject &request)
{
    if (detail::insideEngineCallback())
        throw DomError(DomError::NotAllowed, QStringLiteral("the document cannot be used inside BeforeNavigate2"));
    if (!m_page)
        throw DomError(DomError::NoBrowser, QStringLiteral("the browser has no page"));

    const QString source = QLatin1String("(function(r){var q=window.__qm;return q?q.call(r):{nolib:true};})(")
                           + toScriptJson(request) + QLatin1Char(')');
    QPointer<WebBrowser> self(this);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto state = std::make_shared<Waits::State>();
        m_page->runJavaScript(source, QWebEngineScript::ApplicationWorld, [state](const QVariant &v) {
            state->done = true;
            state->value = v;
        });
        {
            m_waits->active.push_back(state);
            BrowserCallScope waiting;
            waitForAnswer(state->done, state->aborted);
        }
        if (!self || state->aborted || !m_page)
            throw DomError(DomError::NoBrowser, QStringLiteral("the page has gone"));
        std::erase(m_waits->active, state);
        if (!state->done)
            throw DomError(DomError::NoBrowser, QStringLiteral("the page did not answer"));

        if (!state->value.isValid())
            throw DomError(DomError::NoBrowser, QStringLiteral("the page gave no answer"));
        const QVariantMap answer = state->value.toMap();
        if (answer.value(QStringLiteral("nolib")).toBool()) {
            // A document made before the script was in place (the first, empty one).
            m_page->runJavaScript(m_page->scriptSource(), QWebEngineScript::ApplicationWorld);
            continue;
        }
        if (answer.value(QStringLiteral("ok")).toBool())
            return answer.value(QStringLiteral("v"));
        throw DomError(detail::domErrorKind(answer.value(QStringLiteral("e")).toString()),
                       answer.value(QStringLiteral("m")).toString());
    }
    throw DomError(DomError::NoBrowser, QStringLiteral("the page does not take the document script"));
}

namespace detail {

DomError::Kind domErrorKind(const QString &code)
{
    if (code == QLatin1String("notfound"))
        return DomError::NotFound;
    if (code == QLatin1String("ambiguous"))
        return DomError::Ambiguous;
    if (code == QLatin1String("noproperty"))
        return DomError::NoProperty;
    if (code == QLatin1String("stale"))
        return DomError::Stale;
    return DomError::Script;
}

} // namespace detail

} // namespace qm

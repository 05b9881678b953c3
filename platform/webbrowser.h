#pragma once

// The web browser control: a widget over Qt WebEngine with the old control's
// navigation calls, properties and events, and a synchronous document
// (platform/htmldom.h).
//
// Events reach the program from the event loop, never from inside the
// engine: NavigateComplete2, DocumentComplete, ProgressChange and
// StatusTextChange are queued and delivered in order once no browser call is
// waiting (at the next qm::DoEvents() or when the running handler returns), so
// their handlers may use the document freely. BeforeNavigate2 alone is raised
// at once, before the navigation proceeds, so that its handler can act on the
// posted data first; its handlers cannot use the document (such a call
// throws DomError::NotAllowed), and qm::DoEvents() does nothing there. No
// navigation is ever cancelled. BeforeNavigate2 is raised for every
// navigation of the page and its frames except reloads and server redirects;
// postData is the body of a POST form submission (the form's fields as
// application/x-www-form-urlencoded bytes), empty otherwise.
// NavigateComplete2 and DocumentComplete are raised for the page itself only,
// not for its frames.
//
// Connect program handlers to these signals only, never to the inner view's
// or page's own signals: a document call made from an engine callback stalls.

#include "platform/htmldom.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QJsonObject;
class QTimer;
class QVariant;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace qm {

class WebBrowserPage;

// The address a Navigate() string stands for: an absolute local path becomes a
// file address ("#" and "?" kept as part of the name), an address with a
// scheme is taken as written, anything else as typed into an address bar.
[[nodiscard]] QUrl addressToUrl(const QString &address);

class WebBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit WebBrowser(QWidget *parent = nullptr);
    ~WebBrowser() override;

    // Navigation; each returns at once and the page loads later.
    void Navigate(const QString &address);   // an empty address does nothing
    void Navigate(const QUrl &url);
    // Shows the local HTML file at path decoded in charset, whatever the file
    // declares and whatever the engine would guess; the address shown is the
    // file's. A file that cannot be read, or one too large to pass that way
    // (about 2 MB), is navigated to as Navigate() does.
    void NavigateFile(const QString &path, const QByteArray &charset);
    bool GoBack();                           // false (and nothing happens) without history
    bool GoForward();
    void Refresh();
    void Stop();

    // The address of the page shown: the old address stays until the new page commits. "" before the first page.
    QString LocationURL() const;
    // True from the moment a navigation, refresh or submit() starts until its new document is the one
    // shown (committed); the page may still be loading images or frames afterwards (see Busy()).
    bool NavigationPending() const;
    // True from the moment a navigation, refresh or submit() starts until that page has finished loading.
    bool Busy() const;
    // The last load of the page that has ended failed: the page could not be
    // reached, or the server answered with a status of 400 or above. False
    // while a load runs and after one that succeeded or was stopped.
    bool LoadFailed() const { return m_loadFailed; }
    bool Visible() const { return !isHidden(); }

    HtmlDocument Document();

    // The saved-message preview: JavaScript off, no remote loads, local files
    // cannot reach other files; the document stays readable from the program.
    // Call before the first navigation (the page is replaced, history is lost).
    void setPreviewMode(bool on = true);
    bool previewMode() const { return m_preview; }

    QWebEngineView *view() const { return m_view; }
    QWebEnginePage *page() const;

    // The profile of the service browsers (shared cookies): persistent in
    // $XDG_DATA_HOME/quillmate, or off the record when setOffTheRecord(true)
    // was called (or QM_WEB_OFF_THE_RECORD is set) before its first use.
    static QWebEngineProfile *sharedProfile();
    static void setOffTheRecord(bool on);
    // How long a document call waits for the page before it throws (default 10000 ms).
    static void setCallTimeout(int ms);
    static int callTimeout();

signals:
    void BeforeNavigate2(const QString &url, const QByteArray &postData);
    void NavigateComplete2(const QString &url);
    void DocumentComplete(const QString &url);
    void ProgressChange(int progress, int progressMax);
    void StatusTextChange(const QString &text);

private:
    friend class HtmlDocument;
    friend class HtmlCollection;
    friend class HtmlElement;
    friend class WebBrowserPage;

    // Runs one request against the page's document and returns its value.
    QVariant domCall(const QJsonObject &request);
    void installPage();
    void markRequested();
    void queueEvent(std::function<void()> emitter);
    void handleNavigationRequest(bool newDocument);
    void handleLoadStarted();
    void handleDocumentCreated();
    void handleLoadEnded(bool stopped);
    void handleDocumentLoaded();
    void endHeldLoad();
    void cancelWaits();
    // The page's address, a file shown by content under its own.
    QUrl shownUrl() const;
    bool resendLostContent();

    QWebEngineView *m_view = nullptr;
    QPointer<WebBrowserPage> m_page;   // released first at shut-down, see sharedProfile()
    bool m_preview = false;
    // Busy: a command asked for a navigation that the engine has not taken up
    // yet, or a navigation of the main frame runs until its load ends.
    mutable bool m_requested = false;
    qint64 m_requestedAt = 0;
    mutable bool m_navigating = false;
    bool m_loadStarted = false;
    qint64 m_navigatingSince = 0;
    bool m_committed = false;    // NavigateComplete2 raised for the current load
    bool m_superseded = false;   // a new navigation was asked for after the current page committed
    bool m_unreported = false;   // a navigation the engine reports no load for (see handleLoadEnded)
    bool m_loadFailed = false;
    // Pages asked for whose document has not been created yet. The engine
    // may report one load for several such pages and end it before the last
    // of them shows its document.
    int m_documentsOwed = 0;
    QTimer *m_heldLoad = nullptr;   // a load end waiting for the owed document
    // The last files NavigateFile() passed as content. The engine may report
    // such a page under its data address instead of the file's (seen when it
    // was asked for while the one before still loaded).
    struct Content
    {
        size_t hash;
        qsizetype size;
        QUrl file;
    };
    std::vector<Content> m_contents;
    // The last file passed as content, until it is shown.
    struct LastContent
    {
        QByteArray data;
        QString mime;
        QUrl file;
        int resent = 0;
    };
    std::shared_ptr<LastContent> m_lastContent;
    struct Waits;
    std::unique_ptr<Waits> m_waits;
};

} // namespace qm

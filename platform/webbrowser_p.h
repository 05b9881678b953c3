#pragma once

// Inside of the browser control; nothing outside platform/webbrowser*.cpp and
// platform/htmldom.cpp uses it.

#include "platform/doevents_p.h"
#include "platform/htmldom.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

namespace qm {

class WebBrowser;

namespace detail {

// The isolated-world script, a function expression to be called with the browser's token.
QString browserScriptSource();

// The DomError kind of an error code that the script gives ("notfound", "stale"...).
DomError::Kind domErrorKind(const QString &code);

} // namespace detail

class WebBrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    WebBrowserPage(QWebEngineProfile *profile, WebBrowser *owner);
    ~WebBrowserPage() override;

    const QString &token() const { return m_token; }
    QString scriptSource() const;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    // The page's own dialogs run a modal loop inside the engine's callback.
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;

private:
    struct Post
    {
        QUrl action;
        QByteArray body;
        qint64 at;
    };
    // The body last reported for a post to url; the other reports are dropped unless keepOthers.
    QByteArray takePost(const QUrl &url, bool keepOthers = false);

    WebBrowser *m_owner;
    QString m_token;
    QList<Post> m_posts;
};

} // namespace qm

#pragma once

// A small HTTP/1.1 server for the web tests, on 127.0.0.1 and its own thread.
// The test browsers use it as their proxy (QM_WEB_TEST_MAIN), so every host
// name reaches it and nothing else is reachable. It serves pages in the shape
// of both services (see builtInRoutes() in fixtureserver.cpp):
//
//   http://mail.yahoo.test/ym/login          signed-in page
//   http://mail.yahoo.test/ym/ShowFolder     message list (form "messageList")
//   http://mail.yahoo.test/ym/ShowLetter     message view
//   http://mail.yahoo.test/ym/compose        compose page (form "compose")
//   POST http://mail.yahoo.test/ym/Send      records the body, 302 to the list
//   http://www.hotmail.test/cgi-bin/hmhome   signed-in page
//   http://www.hotmail.test/cgi-bin/HoTMail  message list (form "hotmail")
//   http://www.hotmail.test/cgi-bin/getmsg   message view
//   http://www.hotmail.test/cgi-bin/compose  compose page (form "composeform")
//   POST http://www.hotmail.test/cgi-bin/sendmsg   records the body, 302 to the list
// and, on any host:
//   /fixture/slow?ms=N        a page after N ms (default 1000)
//   /fixture/status?code=N    an error page with that status
//   /fixture/close            the connection closes without an answer
//   /fixture/redirect?to=URL  302 to URL
//   /fixture/echo             a plain page (for POSTs that only need recording)
//
// Every request is recorded (method, host, path, query, headers, body).
// Unrouted addresses answer 404.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace qm::test {

struct FixtureRequest
{
    QByteArray method;                                  // "GET", "POST"
    QString host;                                       // without port
    QString path;                                       // "/ym/compose"
    QString query;                                      // without the "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;                                    // exactly as received
    qint64 receivedMs = 0;                              // on FixtureServer::clock()

    QByteArray header(const QByteArray &name) const;    // "" when absent; name ignores case
    QString queryItem(const QString &key) const;
};

struct FixtureResponse
{
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    int delayMs = 0;                                    // wait before answering
    QList<QPair<QByteArray, QByteArray>> headers;       // extra headers
    bool drop = false;                                  // close the connection without answering

    static FixtureResponse html(const QByteArray &body, int status = 200);
    static FixtureResponse redirect(const QString &location, int status = 302);
    static FixtureResponse error(int status);
    static FixtureResponse closed();
    // A file below tests/fixtures/, read when the route is made.
    static FixtureResponse file(const QString &fixturePath,
                                const QByteArray &contentType = "text/html; charset=utf-8");
};

using FixtureHandler = std::function<FixtureResponse(const FixtureRequest &)>;

class FixtureServer
{
public:
    // The one server of the test program; started on first use.
    static FixtureServer &instance();
    ~FixtureServer();

    quint16 port() const;

    // Routes are "host/path" ("mail.yahoo.test/ym/compose"); the host "*" means
    // any host; a trailing "*" matches every path that begins with the rest.
    // A route replaces an earlier one of the same key; the most specific wins.
    // Handlers run on the server's thread.
    void route(const QString &key, const FixtureResponse &response);
    void route(const QString &key, FixtureHandler handler);
    void unroute(const QString &key);
    void resetRoutes();                                 // the built-in routes only

    QList<FixtureRequest> requests() const;
    // Those of one method ("" = any) whose host + path contain pathContains.
    QList<FixtureRequest> requests(const QByteArray &method, const QString &pathContains = {}) const;
    void clearRequests();

    // Milliseconds on the clock that FixtureRequest::receivedMs uses.
    static qint64 clock();
    // The full path of a file below tests/fixtures/.
    static QString fixturePath(const QString &relative);

    FixtureServer(const FixtureServer &) = delete;
    FixtureServer &operator=(const FixtureServer &) = delete;

private:
    FixtureServer();
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace qm::test

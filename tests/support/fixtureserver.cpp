/*
 * Runs a loopback HTTP server on its own thread that answers each request with a handler looked up
 * by host and path, and records every request it parses so tests can inspect them. The constructor
 * behind FixtureServer::instance starts the thread and waits while the QTcpServer is created and
 * starts listening there. accept connects each new socket to serve. serve buffers bytes until the
 * head and body are complete, parses them, logs the request, picks a handler with find and passes
 * its FixtureResponse to answer. The route table and the request log are shared by the test thread
 * and the server thread under one mutex, and resetRoutes refills the table from builtInRoutes.
 */
#include "support/fixtureserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace qm::test {

namespace {

// Static so that clock() and every receivedMs share one origin; the constructor calls this first,
// so that origin is the server's start.
QElapsedTimer &serverClock()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

// Only the statuses the fixtures use get their standard phrase; any other number, e.g. 418, goes
// out as "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Only a POST is redirected; any other method, such as a GET to the send address, gets a page
// saying nothing was sent, so a test can tell a real submission.
FixtureResponse sentRedirect(const FixtureRequest &r, const QString &location)
{
    if (r.method == "POST")
        return FixtureResponse::redirect(location);
    return FixtureResponse::html("<html><body><p>Nothing was sent.</p></body></html>");
}

QList<QPair<QString, FixtureHandler>> builtInRoutes()
{
    // The file is read once, when the table is built, and the captured response is returned
    // unchanged on every request; a missing file is captured as a 404 page.
    auto page = [](const QString &file, const QByteArray &type = "text/html; charset=utf-8") {
        const FixtureResponse r = FixtureResponse::file(file, type);
        return FixtureHandler([r](const FixtureRequest &) { return r; });
    };
    // The compose pages declare the code page the services used, so typed
    // accents are posted as single bytes.
    const QByteArray ansi = "text/html; charset=windows-1252";
    return {
        {QStringLiteral("mail.yahoo.test/ym/login"), page(QStringLiteral("yahoo/login.htm"))},
        {QStringLiteral("mail.yahoo.test/ym/ShowFolder"), page(QStringLiteral("yahoo/inbox.htm"))},
        {QStringLiteral("mail.yahoo.test/ym/ShowLetter"), page(QStringLiteral("yahoo/message.htm"))},
        {QStringLiteral("mail.yahoo.test/ym/compose"), page(QStringLiteral("yahoo/compose.htm"), ansi)},
        {QStringLiteral("mail.yahoo.test/ym/Send"), [](const FixtureRequest &r) {
             return sentRedirect(r, QStringLiteral("http://mail.yahoo.test/ym/ShowFolder?box=Inbox&sent=1"));
         }},
        {QStringLiteral("www.hotmail.test/cgi-bin/hmhome"), page(QStringLiteral("hotmail/hmhome.htm"))},
        {QStringLiteral("www.hotmail.test/cgi-bin/HoTMail"), page(QStringLiteral("hotmail/inbox.htm"))},
        {QStringLiteral("www.hotmail.test/cgi-bin/getmsg"), page(QStringLiteral("hotmail/message.htm"))},
        {QStringLiteral("www.hotmail.test/cgi-bin/compose"), page(QStringLiteral("hotmail/compose.htm"), ansi)},
        {QStringLiteral("www.hotmail.test/cgi-bin/sendmsg"), [](const FixtureRequest &r) {
             return sentRedirect(r, QStringLiteral("http://www.hotmail.test/cgi-bin/HoTMail?sent=1"));
         }},
        {QStringLiteral("*/fixture/slow"), [](const FixtureRequest &r) {
             const QString ms = r.queryItem(QStringLiteral("ms"));
             FixtureResponse resp = FixtureResponse::html("<html><body><p id=\"slow\">Slow page</p></body></html>");
             // A missing ms gives 1000; a non-numeric value converts to 0, which answer treats as
             // no delay.
             resp.delayMs = ms.isEmpty() ? 1000 : ms.toInt();
             return resp;
         }},
        {QStringLiteral("*/fixture/status"), [](const FixtureRequest &r) {
             // A missing or non-numeric code converts to 0, which error turns into 500.
             return FixtureResponse::error(r.queryItem(QStringLiteral("code")).toInt());
         }},
        {QStringLiteral("*/fixture/close"), [](const FixtureRequest &) { return FixtureResponse::closed(); }},
        {QStringLiteral("*/fixture/redirect"), [](const FixtureRequest &r) {
             // A missing "to" yields an empty Location header.
             return FixtureResponse::redirect(r.queryItem(QStringLiteral("to")));
         }},
        {QStringLiteral("*/fixture/echo"), [](const FixtureRequest &) {
             return FixtureResponse::html("<html><body><p id=\"echo\">Received</p></body></html>");
         }},
    };
}

} // namespace

// ---------------------------------------------------------------------------

QByteArray FixtureRequest::header(const QByteArray &name) const
{
    // Linear search; when a name repeats, the first occurrence wins.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QString FixtureRequest::queryItem(const QString &key) const
{
    // query is kept fully encoded, so values are decoded only here; a missing key yields an empty
    // string.
    return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded);
}

FixtureResponse FixtureResponse::html(const QByteArray &body, int status)
{
    FixtureResponse r;
    r.status = status;
    r.body = body;
    return r;
}

// No body is set, so the client gets Content-Length 0 plus the Location header.
FixtureResponse FixtureResponse::redirect(const QString &location, int status)
{
    FixtureResponse r;
    r.status = status;
    r.headers.append({"Location", location.toUtf8()});
    return r;
}

FixtureResponse FixtureResponse::error(int status)
{
    // Numbers outside 100..599, e.g. 0 or 999, cannot form a status line, so they become 500.
    if (status < 100 || status > 599)
        status = 500;
    return html("<html><body><h1>" + QByteArray::number(status) + " " + reasonPhrase(status)
                    + "</h1></body></html>",
                status);
}

FixtureResponse FixtureResponse::closed()
{
    FixtureResponse r;
    r.drop = true;
    return r;
}

// A missing file is warned about and turned into a 404 page, so the test keeps running and sees
// the error.
FixtureResponse FixtureResponse::file(const QString &fixturePath, const QByteArray &contentType)
{
    QFile f(FixtureServer::fixturePath(fixturePath));
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("fixture server: missing fixture %s", qPrintable(f.fileName()));
        return error(404);
    }
    FixtureResponse r;
    r.contentType = contentType;
    r.body = f.readAll();
    return r;
}

// ---------------------------------------------------------------------------

struct FixtureServer::Private
{
    // Mutable so the const find and requests can lock it; it guards routes and log, which both
    // threads touch.
    mutable QMutex mutex;
    QHash<QString, FixtureHandler> routes;
    QList<FixtureRequest> log;
    QThread thread;
    // Parent of the QTcpServer; the destructor deletes its children on the server thread.
    QObject *context = nullptr;     // lives on the server thread
    QTcpServer *server = nullptr;
    // Written on the server thread inside the constructor's blocking call, so it is set by the
    // time the constructor returns.
    quint16 port = 0;

    FixtureHandler find(const QString &host, const QString &path) const;
    void accept();
    void serve(QTcpSocket *socket, const std::shared_ptr<QByteArray> &buffer);
    void answer(QTcpSocket *socket, const FixtureResponse &response);
};

FixtureHandler FixtureServer::Private::find(const QString &host, const QString &path) const
{
    QMutexLocker lock(&mutex);
    for (const QString &key : {host + path, QStringLiteral("*") + path}) {
        auto it = routes.constFind(key);
        if (it != routes.constEnd())
            return it.value();
    }
    FixtureHandler best;
    qsizetype bestLength = -1;
    for (auto it = routes.constBegin(); it != routes.constEnd(); ++it) {
        const QString &key = it.key();
        if (!key.endsWith(QLatin1Char('*')))
            continue;
        // For "a.test*" there is no slash: left(-1) gives the whole "a.test" as host and the path
        // prefix is empty, so it matches every path on that host.
        const QString prefix = key.chopped(1);
        const qsizetype slash = prefix.indexOf(QLatin1Char('/'));
        const QString keyHost = prefix.left(slash);
        const QString keyPath = slash < 0 ? QString() : prefix.mid(slash);
        if ((keyHost != host && keyHost != QLatin1String("*")) || !path.startsWith(keyPath))
            continue;
        const qsizetype length = keyPath.size() * 2 + (keyHost == host ? 1 : 0);
        // Strictly greater: on a tie the key met first in hash order is kept, and that order is
        // not defined.
        if (length > bestLength) {
            bestLength = length;
            best = it.value();
        }
    }
    return best;
}

// Drains every pending connection; each socket gets its own buffer, shared with its readyRead
// lambda, so partial reads accumulate across signals.
void FixtureServer::Private::accept()
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the lambda's context, so the connection, and with it the buffer, goes away
        // when the socket is deleted after it disconnects.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] { serve(socket, buffer); });
    }
}

// Runs on each readyRead and returns early until a whole request is buffered; only one request per
// connection is answered.
void FixtureServer::Private::serve(QTcpSocket *socket, const std::shared_ptr<QByteArray> &buffer)
{
    // Once answered, further bytes are read and dropped, so a request whose answer is still
    // delayed, or extra data on the same connection, never gets a second response.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    buffer->append(socket->readAll());
    const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
    FixtureRequest request;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // An absent Content-Length gives 0, so a GET completes with its head. With headEnd 100 and
    // length 12, the buffer needs 116 bytes before the request is handled.
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (buffer->size() < headEnd + 4 + length)
        return;
    request.body = buffer->mid(headEnd + 4, length);
    // Marked before the handler runs, so data that arrives while a delayed answer is pending is
    // discarded.
    socket->setProperty("answered", true);

    // value() yields empty arrays when the request line has fewer parts.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    // CONNECT, which proxies use for HTTPS, is refused before logging, so such requests never
    // reach a handler or the log.
    if (request.method == "CONNECT") {
        answer(socket, FixtureResponse::error(405));
        return;
    }
    // Through a proxy the request line holds the whole address.
    const QUrl url = target.startsWith('/')
                         ? QUrl(QStringLiteral("http://") + QString::fromLatin1(request.header("Host")) + QString::fromLatin1(target))
                         : QUrl(QString::fromLatin1(target));
    // The host is stored without its port; path and query stay fully encoded.
    request.host = url.host();
    request.path = url.path(QUrl::FullyEncoded);
    request.query = url.query(QUrl::FullyEncoded);
    request.receivedMs = FixtureServer::clock();
    {
        // Scoped so the lock is released before find, which takes the same non-recursive mutex.
        QMutexLocker lock(&mutex);
        log.append(request);
    }
    const FixtureHandler handler = find(request.host, request.path);
    // The handler runs without the lock held, so it may call route or requests itself.
    answer(socket, handler ? handler(request) : FixtureResponse::error(404));
}

// Writes the whole response in one write with Connection: close and then disconnects. A delayed
// response fires through a timer whose context is the socket, so it is dropped if the socket is
// deleted first.
void FixtureServer::Private::answer(QTcpSocket *socket, const FixtureResponse &response)
{
    auto send = [socket, response] {
        if (response.drop) {
            // abort resets the connection without sending anything, which the client sees as a
            // failed load.
            socket->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        out += "Content-Type: " + response.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        // no-store makes the browser fetch every load again, so each one reaches the log.
        out += "Cache-Control: no-store\r\nConnection: close\r\n";
        // Extra headers are appended after the defaults, so one with the same name as a default is
        // sent twice.
        for (const auto &h : response.headers)
            out += h.first + ": " + h.second + "\r\n";
        out += "\r\n" + response.body;
        socket->write(out);
        socket->disconnectFromHost();
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}

// ---------------------------------------------------------------------------

FixtureServer &FixtureServer::instance()
{
    // The static initialiser runs once; the post routine deletes the server when the application
    // is being destroyed.
    static FixtureServer *server = [] {
        auto *s = new FixtureServer;
        // Stopped while the application still exists; the thread cannot outlive it cleanly.
        qAddPostRoutine([] { delete &FixtureServer::instance(); });
        return s;
    }();
    return *server;
}

// Order matters: the context is moved before the thread starts, and the blocking call creates the
// QTcpServer on the server thread, returning only after it listens. Port 0 lets the system pick a
// free port, and a failure to listen ends the program.
FixtureServer::FixtureServer()
    : d(std::make_unique<Private>())
{
    serverClock();
    resetRoutes();
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    d->thread.setObjectName(QStringLiteral("fixture server"));
    d->thread.start();
    QMetaObject::invokeMethod(
        d->context,
        [this] {
            d->server = new QTcpServer(d->context);
            QObject::connect(d->server, &QTcpServer::newConnection, d->context, [this] { d->accept(); });
            if (!d->server->listen(QHostAddress::LocalHost, 0))
                qFatal("fixture server: cannot listen: %s", qPrintable(d->server->errorString()));
            d->port = d->server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

// The server and the sockets it created must be deleted on their own thread, so that happens first
// and blocks; the context is deleted only after the thread has stopped.
FixtureServer::~FixtureServer()
{
    QObject *context = d->context;
    QMetaObject::invokeMethod(context, [context] { qDeleteAll(context->children()); }, Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
    delete context;
}

quint16 FixtureServer::port() const
{
    return d->port;
}

// The response is captured once, and a copy is returned on every request.
void FixtureServer::route(const QString &key, const FixtureResponse &response)
{
    route(key, FixtureHandler([response](const FixtureRequest &) { return response; }));
}

void FixtureServer::route(const QString &key, FixtureHandler handler)
{
    QMutexLocker lock(&d->mutex);
    // insert replaces any handler already stored under the same key.
    d->routes.insert(key, std::move(handler));
}

void FixtureServer::unroute(const QString &key)
{
    QMutexLocker lock(&d->mutex);
    d->routes.remove(key);
}

// The table is built before locking, because building it reads files; clearing and refilling under
// one lock means no request sees a half-filled table.
void FixtureServer::resetRoutes()
{
    const auto builtIn = builtInRoutes();
    QMutexLocker lock(&d->mutex);
    d->routes.clear();
    for (const auto &r : builtIn)
        d->routes.insert(r.first, r.second);
}

QList<FixtureRequest> FixtureServer::requests() const
{
    QMutexLocker lock(&d->mutex);
    // Returns a copy, so callers can read it while the server keeps logging.
    return d->log;
}

// Filters a snapshot; the match is case-sensitive over host + path without the query, so
// "a.test/x" matches "/x", and an empty pathContains matches every request.
QList<FixtureRequest> FixtureServer::requests(const QByteArray &method, const QString &pathContains) const
{
    QList<FixtureRequest> out;
    for (const FixtureRequest &r : requests())
        if ((method.isEmpty() || r.method == method) && (r.host + r.path).contains(pathContains))
            out.append(r);
    return out;
}

void FixtureServer::clearRequests()
{
    QMutexLocker lock(&d->mutex);
    d->log.clear();
}

qint64 FixtureServer::clock()
{
    return serverClock().elapsed();
}

QString FixtureServer::fixturePath(const QString &relative)
{
    return QStringLiteral(QM_SOURCE_DIR "/tests/fixtures/") + relative;
}

} // namespace qm::test

// The saved-message preview (no scripts, nothing remote, still readable) and
// the profile the service browsers share.
#include "support/webtestmain.h"

#include "platform/htmldom.h"
#include "platform/webbrowser.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>

using namespace qm;
using namespace qm::test;

class TestWebPreview : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void previewRunsNothingAndLoadsNothingRemote();
    void previewOpensAnyLocalFileName_data();
    void previewOpensAnyLocalFileName();
    void previewDoesNotGoOnline();
    void serviceBrowsersShareCookies();
};

void TestWebPreview::cleanup()
{
    FixtureServer::instance().resetRoutes();
    FixtureServer::instance().clearRequests();
}

void TestWebPreview::previewRunsNothingAndLoadsNothingRemote()
{
    WebBrowser preview;
    preview.setPreviewMode();
    QVERIFY(preview.previewMode());
    const QString path = FixtureServer::fixturePath(QStringLiteral("preview/script.htm"));
    QVERIFY(navigateAndWait(&preview, path));
    QCOMPARE(preview.LocationURL(), QUrl::fromLocalFile(path).toString());

    // Neither the inline script nor the error handler ran ...
    QCOMPARE(preview.page()->title(), QStringLiteral("Saved message"));
    // ... and the program still reads the elements.
    const HtmlDocument doc = preview.Document();
    QCOMPARE(doc.All("body").innerText(), QStringLiteral("First line\r\nSecond line"));
    QCOMPARE(doc.All("subject").innerText(), QStringLiteral("Subject:\u00a0Hello"));
    QCOMPARE(doc.All("frame").tagName(), QStringLiteral("IFRAME"));

    spin(300);
    QCOMPARE(FixtureServer::instance().requests().size(), 0);   // image, frame, style sheet: none asked for
}

void TestWebPreview::previewOpensAnyLocalFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow("hash and blank in the name") << "Re lunch #2.htm" << 100;
    QTest::newRow("question mark and percent") << "what? 100%.htm" << 100;
    QTest::newRow("over 2 MB") << "big.htm" << 2200000;
}

void TestWebPreview::previewOpensAnyLocalFileName()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p style=\"display:none\">");   // no layout: only the loading counts
    f.write(QByteArray("word ").repeated(size / 5));
    f.write("</p><div id=\"end\">end</div></body></html>");
    f.close();

    WebBrowser preview;
    preview.setPreviewMode();
    QVERIFY(navigateAndWait(&preview, path));
    QCOMPARE(preview.Document().All("end").innerText(), QStringLiteral("end"));
    QCOMPARE(preview.Document().All(3).innerText().size(), size / 5 * 5);
}

void TestWebPreview::previewDoesNotGoOnline()
{
    WebBrowser preview;
    preview.setPreviewMode();
    QVERIFY(navigateAndWait(&preview, kYahooLogin));
    QCOMPARE(FixtureServer::instance().requests().size(), 0);
}

void TestWebPreview::serviceBrowsersShareCookies()
{
    FixtureServer &server = FixtureServer::instance();
    FixtureResponse signIn = FixtureResponse::html("<html><body>signed in</body></html>");
    signIn.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("YM=session%3D42; Path=/")));
    server.route(QStringLiteral("mail.yahoo.test/ym/signin"), signIn);

    WebBrowser mail, compose;
    QVERIFY(navigateAndWait(&mail, QStringLiteral("http://mail.yahoo.test/ym/signin")));
    QVERIFY(navigateAndWait(&compose, kYahooCompose));
    const auto gets = server.requests("GET", QStringLiteral("/ym/compose"));
    QCOMPARE(gets.size(), 1);
    QVERIFY(gets[0].header("Cookie").contains("YM=session%3D42"));
    QCOMPARE(mail.page()->profile(), compose.page()->profile());
    QCOMPARE(mail.page()->profile(), WebBrowser::sharedProfile());
}

QM_WEB_TEST_MAIN(TestWebPreview)
#include "tst_web_preview.moc"

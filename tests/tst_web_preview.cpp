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
    void savedFileShownInCodePage_data();
    void savedFileShownInCodePage();
    void filesShownInQuickSuccession_data();
    void filesShownInQuickSuccession();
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

void TestWebPreview::savedFileShownInCodePage_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("shown");
    // Text the engine, left to itself, takes for a Mac code page.
    QTest::newRow("letters above 127") << QByteArray() << QByteArray("zo\xEB@example.test")
                                       << QString::fromUtf8("zoë@example.test");
    QTest::newRow("the undefined bytes survive") << QByteArray() << QByteArray("a\x81\x8D\x8F\x90\x9Dz")
                                                 << QString::fromUtf8("a\u0081\u008D\u008F\u0090\u009Dz");
    // A body copied from a page may declare a character set of its own.
    QTest::newRow("a declaration in the file is not followed")
        << QByteArray("<meta charset=utf-8>") << QByteArray("Jos\xE9 \x93q\x94") << QString::fromUtf8("José “q”");
}

// Saved-message files are the writer's format, Windows-1252.
void TestWebPreview::savedFileShownInCodePage()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, to);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Sent Message&&Gr\u00fc\u00dfe&&d&&sent message.htm"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html>\r\n<body>\r\n" + head
            + "<div id=to><font face=arial size=2><b>To:&nbsp;</b>" + to + "</font></div>\r\n"
              "<div id=subject><font face=arial size=2><b>Subject:&nbsp;</b>Gr\xFC\xDF" "e \x80uro</font></div>\r\n"
              "<div id=body><font face=arial>\r\nL\xE4ngere Zeile</font></div>\r\n");
    f.close();

    WebBrowser preview;
    preview.setPreviewMode();
    preview.NavigateFile(path, "windows-1252");
    QVERIFY(waitUntil([&] { return !preview.Busy(); }, 10000));
    QCOMPARE(preview.LocationURL(), QUrl::fromLocalFile(path).toString());
    const HtmlDocument doc = preview.Document();
    QCOMPARE(doc.All("to").innerText(), QStringLiteral("To:\u00a0") + shown);
    QCOMPARE(doc.All("subject").innerText(), QString::fromUtf8("Subject:\u00a0Grüße €uro"));
    QCOMPARE(doc.All("body").innerText(), QString::fromUtf8("Längere Zeile"));
}

void TestWebPreview::filesShownInQuickSuccession_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("gapMs");
    for (int i = 0; i < 3; ++i) {
        for (int gap : {0, 5, 15, 30, 60}) {
            QTest::addRow("2 files %d ms apart %d", gap, i) << 2 << gap;
            QTest::addRow("4 files %d ms apart %d", gap, i) << 4 << gap;
        }
    }
}

// Arrow keys through the saved-message list: each file asked for while the one
// before it still loads. The last one is shown, under its own address, and
// the browser settles.
void TestWebPreview::filesShownInQuickSuccession()
{
    QFETCH(int, files);
    QFETCH(int, gapMs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString letter(QChar(u'A' + i));
        paths << dir.filePath(letter + QStringLiteral("&&s&&Mon, 2 Dec 2002 10^00^00&&t.htm"));
        QFile f(paths.last());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body><div id=body>" + letter.toLatin1() + " \xE9</div>"
                "<p>[]{}|\\^`~!$&'()*+,;=:@/?#%20%25% \t\r\n\x80\xFF</p></body></html>");
    }

    WebBrowser preview;
    preview.setPreviewMode();
    preview.resize(400, 300);
    QVERIFY(navigateAndWait(&preview, FixtureServer::fixturePath(QStringLiteral("preview/script.htm"))));
    QStringList navs, docs;
    connect(&preview, &WebBrowser::NavigateComplete2, this, [&](const QString &url) { navs << url; });
    connect(&preview, &WebBrowser::DocumentComplete, this, [&](const QString &url) { docs << url; });
    for (const QString &path : paths) {
        preview.NavigateFile(path, "windows-1252");
        if (gapMs > 0)
            spin(gapMs);
    }
    const QString last = QUrl::fromLocalFile(paths.last()).toString();
    QVERIFY2(waitUntil([&] { return !preview.Busy() && !docs.isEmpty() && docs.last() == last; }, 10000),
             qPrintable(QStringLiteral("shown %1, completed %2").arg(preview.LocationURL().left(200), docs.join(u' '))));
    QCOMPARE(preview.LocationURL(), last);
    QCOMPARE(preview.Document().All("body").innerText(), QString(QChar(u'A' + files - 1)) + QString::fromUtf8(" é"));
    // Every event names a file asked for, the last one last.
    spin(700);
    for (const QString &url : navs + docs)
        QVERIFY2(paths.contains(QUrl(url).toLocalFile()), qPrintable(url));
    QCOMPARE(navs.last(), last);
    QCOMPARE(docs.last(), last);
    QVERIFY(!preview.Busy());
    QCOMPARE(preview.LocationURL(), last);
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

#include "support/webtestmain.h"

#include <QtTest>

using qm::test::FixtureResponse;
using qm::test::FixtureServer;

// A navigation started while the page before it still loads.
class TestWebSupersede : public QObject
{
    Q_OBJECT

private slots:
    void leftPageRaisesNoSecondEvents_data();
    void leftPageRaisesNoSecondEvents();
    void lastPageAskedForCompletesLast_data();
    void lastPageAskedForCompletesLast();
};

void TestWebSupersede::leftPageRaisesNoSecondEvents_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("slowImage");
    for (int i = 0; i < 5; ++i) {
        QTest::addRow("another page, slow image %d", i) << QStringLiteral("http://mail.yahoo.test/next") << true;
        QTest::addRow("another page, fast %d", i) << QStringLiteral("http://mail.yahoo.test/next") << false;
        QTest::addRow("same page again, fast %d", i) << QStringLiteral("http://mail.yahoo.test/first") << false;
    }
}

void TestWebSupersede::leftPageRaisesNoSecondEvents()
{
    QFETCH(QString, next);
    QFETCH(bool, slowImage);
    FixtureServer &s = FixtureServer::instance();
    s.route(QStringLiteral("mail.yahoo.test/first"),
            FixtureResponse::html(slowImage ? "<html><body>first<img src='/slow.png'></body></html>"
                                            : "<html><body>first</body></html>"));
    FixtureResponse slow = FixtureResponse::html("x");
    slow.delayMs = 1500;
    s.route(QStringLiteral("mail.yahoo.test/slow.png"), slow);
    s.route(QStringLiteral("mail.yahoo.test/next"), FixtureResponse::html("<html><body>next</body></html>"));

    qm::WebBrowser b;
    b.resize(400, 300);
    QStringList navs, docs;
    bool redirected = false;
    connect(&b, &qm::WebBrowser::NavigateComplete2, this, [&](const QString &url) {
        navs << url;
        if (!redirected) {
            redirected = true;
            b.Navigate(next);
        }
    });
    connect(&b, &qm::WebBrowser::DocumentComplete, this, [&](const QString &url) { docs << url; });
    b.Navigate(QStringLiteral("http://mail.yahoo.test/first"));
    QVERIFY(qm::test::waitUntil([&] { return !docs.isEmpty() && !b.Busy(); }, 10000));
    qm::test::spin(slowImage ? 2000 : 300);
    QCOMPARE(navs.size(), 2);
    QCOMPARE(navs.last(), next);
    QCOMPARE(docs, QStringList{next});
    QVERIFY(!b.Busy());
}

// Several pages asked for in a row: the engine may give each its own document
// yet report one load, ended before the last of them shows.
void TestWebSupersede::lastPageAskedForCompletesLast_data()
{
    QTest::addColumn<int>("againAfterMs");
    QTest::addColumn<bool>("againOnceShown");
    for (int i = 0; i < 2; ++i) {
        for (int after : {0, 50, 150, 250}) {
            QTest::addRow("again after %d ms %d", after, i) << after << false;
            QTest::addRow("again after %d ms and once shown %d", after, i) << after << true;
        }
    }
}

void TestWebSupersede::lastPageAskedForCompletesLast()
{
    QFETCH(int, againAfterMs);
    QFETCH(bool, againOnceShown);
    FixtureServer &s = FixtureServer::instance();
    FixtureResponse page =
        FixtureResponse::html("<html><body><form name='compose'><input name='To'></form></body></html>");
    page.delayMs = 200;
    s.route(QStringLiteral("mail.yahoo.test/compose"), page);
    const QString compose = QStringLiteral("http://mail.yahoo.test/compose");

    qm::WebBrowser b;
    b.resize(400, 300);
    QStringList docs;
    bool asked = false;
    connect(&b, &qm::WebBrowser::NavigateComplete2, this, [&](const QString &) {
        if (againOnceShown && !asked) {
            asked = true;
            b.Navigate(compose);
        }
    });
    connect(&b, &qm::WebBrowser::DocumentComplete, this, [&](const QString &url) { docs << url; });
    b.Navigate(compose);
    if (againAfterMs > 0)
        qm::test::spin(againAfterMs);
    b.Navigate(compose);
    QVERIFY(qm::test::waitUntil([&] { return !docs.isEmpty() && !b.Busy(); }, 10000));
    // The document that completed is the one that stays.
    const qm::HtmlElement to = b.Document().Forms(QStringLiteral("compose")).elements(QStringLiteral("To"));
    qm::test::spin(600);
    to.setValue(QStringLiteral("kept"));
    QCOMPARE(to.value(), QStringLiteral("kept"));
    QCOMPARE(docs.last(), compose);
    QVERIFY(!b.Busy());
}

QM_WEB_TEST_MAIN(TestWebSupersede)
#include "tst_web_supersede.moc"

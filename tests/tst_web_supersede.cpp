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

QM_WEB_TEST_MAIN(TestWebSupersede)
#include "tst_web_supersede.moc"

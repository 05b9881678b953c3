/*
 * Checks only that a test binary builds and runs under QtTest.
 */
#include <QtTest>

class TestSmoke : public QObject
{
    Q_OBJECT
private slots:
    void builds() { QVERIFY(true); }
};

QTEST_MAIN(TestSmoke)
#include "tst_smoke.moc"

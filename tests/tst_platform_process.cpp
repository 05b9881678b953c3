#include "platform/process.h"

#include <QtTest>

using namespace qm;

class TestPlatformProcess : public QObject
{
    Q_OBJECT
private slots:
    void missingProgram();
    void argumentsAsGiven();
    void detachedFromUs();
};

void TestPlatformProcess::missingProgram()
{
    QTemporaryDir dir;
    QVERIFY(!startDetached(dir.filePath("qlhp2"), {}));
    QVERIFY(!startDetached(QString(), {}));
    QVERIFY(!startDetached(dir.path(), {})); // a folder
    QVERIFY(!startDetached("touch", {dir.filePath("x")})); // no PATH search
}

void TestPlatformProcess::argumentsAsGiven()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a b;$(echo c)");
    QVERIFY(startDetached("/usr/bin/touch", {file}));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(file), 5000);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a b;$(echo c)"});
}

void TestPlatformProcess::detachedFromUs()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    // The child reports its stdin, its pid and its session id.
    const QString script = QStringLiteral(
        "{ readlink /proc/$$/fd/0; echo $$; cut -d' ' -f6 /proc/$$/stat; } > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"");
    QVERIFY(startDetached("/bin/sh", {"-c", script, "sh", out}));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out), 5000);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString("/dev/null"));
    QCOMPARE(lines[2], lines[1]); // leader of a new session
}

QTEST_GUILESS_MAIN(TestPlatformProcess)
#include "tst_platform_process.moc"

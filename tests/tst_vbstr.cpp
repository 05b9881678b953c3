/*
 * Checks the VB-style string helpers against fixed inputs. InStr and Mid run from data rows, and
 * Left, Right, Replace and the Trim family are compared directly. Positions are 1-based, a miss
 * gives 0, and a start or length out of range clips rather than fails.
 */
#include <QtTest>

#include "platform/vbstr.h"

using namespace qm::vb;

class TestVbStr : public QObject
{
    Q_OBJECT
private slots:
    void inStr_data();
    void inStr();
    void mid_data();
    void mid();
    void leftRightReplaceTrim();
};

void TestVbStr::inStr_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("pos");
    // Positions count from 1: the first "/" in "a/b/c" is the second character, so this row
    // expects 2.
    QTest::newRow("first") << 1 << "a/b/c" << "/" << 2;
    QTest::newRow("from start") << 3 << "a/b/c" << "/" << 4;
    QTest::newRow("at start") << 4 << "a/b/c" << "/" << 4;
    QTest::newRow("not found") << 1 << "abc" << "/" << 0;
    QTest::newRow("start past end") << 10 << "abc" << "c" << 0;
    QTest::newRow("case-sensitive") << 1 << "ABC" << "b" << 0;
    // An empty search string matches at the start position itself, yet the next row shows that
    // empty text gives 0.
    QTest::newRow("empty find") << 2 << "abc" << "" << 2;
    QTest::newRow("empty text") << 1 << "" << "" << 0;
    // A start of 0 still finds the "a" at position 1, as if the search began at 1.
    QTest::newRow("start below 1") << 0 << "abc" << "a" << 1;
}

void TestVbStr::inStr()
{
    QFETCH(int, start);
    QFETCH(QString, s);
    QFETCH(QString, find);
    QFETCH(int, pos);
    QCOMPARE(InStr(start, s, find), pos);
}

void TestVbStr::mid_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("len");
    QTest::addColumn<QString>("result");
    // A length of -1 takes the rest of the string: from 3 in "abcdef" that is "cdef".
    QTest::newRow("rest") << "abcdef" << 3 << -1 << "cdef";
    QTest::newRow("length") << "abcdef" << 2 << 3 << "bcd";
    QTest::newRow("length past end") << "abcdef" << 5 << 10 << "ef";
    QTest::newRow("start past end") << "abc" << 4 << -1 << "";
    QTest::newRow("zero length") << "abc" << 1 << 0 << "";
}

void TestVbStr::mid()
{
    QFETCH(QString, s);
    QFETCH(int, start);
    QFETCH(int, len);
    QFETCH(QString, result);
    QCOMPARE(Mid(s, start, len), result);
}

void TestVbStr::leftRightReplaceTrim()
{
    QCOMPARE(Left("abc", 2), QStringLiteral("ab"));
    QCOMPARE(Left("abc", 5), QStringLiteral("abc"));
    // A negative length gives an empty string rather than failing.
    QCOMPARE(Left("abc", -1), QString());
    QCOMPARE(Right("abc", 2), QStringLiteral("bc"));
    QCOMPARE(Right("abc", 0), QString());
    // Every match is replaced, and the inserted text is not searched again even though it holds
    // ">" itself.
    QCOMPARE(Replace("a>b>", ">", "<BR>&gt;"), QStringLiteral("a<BR>&gt;b<BR>&gt;"));
    QCOMPARE(Replace("abc", "", "x"), QStringLiteral("abc"));
    // Matching is case-sensitive here, as it is in InStr.
    QCOMPARE(Replace("aBa", "b", "x"), QStringLiteral("aBa"));
    const QString nbsp(QChar(0x00A0));
    // Only blanks are trimmed: the tab inside survives, and so does a leading non-breaking space.
    QCOMPARE(Trim("  a b \t "), QStringLiteral("a b \t"));
    QCOMPARE(Trim(nbsp + " a"), QString(nbsp + " a"));
    QCOMPARE(LTrim("  a "), QStringLiteral("a "));
    QCOMPARE(RTrim("  a "), QStringLiteral("  a"));
}

QTEST_APPLESS_MAIN(TestVbStr)
#include "tst_vbstr.moc"

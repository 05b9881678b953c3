/*
 * Tests the platform layer's text and path helpers with Qt Test: conversion between a one-byte
 * code page and QString, byte scans for ASCII and UTF-8, line splitting, text file reading and
 * writing, atomic writes, and path and name rules. Each slot ending in _data adds columns and
 * rows, and QtTest runs every row through the slot of the same name, which fetches the values by
 * column name. Each test builds its own input, files in a QTemporaryDir included, so no state
 * passes between slots.
 */
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QtTest>

using namespace qm;

class TestPlatformText : public QObject
{
    Q_OBJECT
private slots:
    void codePageRoundTrip();
    void codePageTable_data();
    void codePageTable();
    void unmappable_data();
    void unmappable();
    void highBytesFound_data();
    void highBytesFound();
    void splitLines_data();
    void splitLines();
    void textFiles();
    void atomicWriteFailure();
    void trailingSlash_data();
    void trailingSlash();
    void resolveCase();
    void plainName_data();
    void plainName();
};

void TestPlatformText::codePageRoundTrip()
{
    // Each byte value from 0 to 255 appears once, so the round trip covers the whole table, bytes
    // the code page leaves undefined included.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = fromAnsi(all);
    // One QChar per byte: no byte turns into a pair or is dropped.
    QCOMPARE(text.size(), 256);
    QCOMPARE(toAnsi(text), all);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(ansiCode(text.at(i)), i);
}

void TestPlatformText::codePageTable_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("ascii") << 0x41 << 0x41;
    QTest::newRow("euro") << 0x80 << 0x20AC;
    // Undefined bytes 81, 8D, 8F, 90 and 9D pass through as the same code point, as A0 to FF do;
    // the rest of 80 to 9F map elsewhere, like 93 to U+201C.
    QTest::newRow("undefined 81") << 0x81 << 0x81;
    QTest::newRow("undefined 8D") << 0x8D << 0x8D;
    QTest::newRow("undefined 8F") << 0x8F << 0x8F;
    QTest::newRow("undefined 90") << 0x90 << 0x90;
    QTest::newRow("undefined 9D") << 0x9D << 0x9D;
    QTest::newRow("left quote") << 0x93 << 0x201C;
    QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
    QTest::newRow("no-break space") << 0xA0 << 0xA0;
    QTest::newRow("e acute") << 0xE9 << 0xE9;
    QTest::newRow("y diaeresis") << 0xFF << 0xFF;
}

void TestPlatformText::codePageTable()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    QCOMPARE(fromAnsi(QByteArray(1, char(byte))), QString(QChar(unicode)));
    QCOMPARE(ansiCode(QChar(unicode)), byte);
    // The 40 plain letters in front put the tested character behind an ASCII stretch, so a scan
    // that skips ASCII in blocks must still reach it.
    QVERIFY(fitsAnsi(QString(40, u'a') + QChar(unicode)));
}

void TestPlatformText::unmappable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("ansi");
    QTest::newRow("CJK") << QString(QChar(0x4E00)) << QByteArray("?");
    // U+0080 has no byte, because 0x80 already belongs to U+20AC.
    QTest::newRow("C1 80 has no byte") << QString(QChar(0x80)) << QByteArray("?");
    // The emoji is a surrogate pair, two QChars, yet yields a single '?'.
    QTest::newRow("pair is one character") << QString::fromUtf8("a\xF0\x9F\x98\x80z") << QByteArray("a?z");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    // The en dash becomes 0x96, the euro sign 0x80 and e diaeresis 0xEB, so nothing turns into '?'
    // and fitsAnsi holds.
    QTest::newRow("mixed") << QString::fromUtf8("Zoë – 5€") << QByteArray("Zo\xEB \x96 5\x80");
}

void TestPlatformText::unmappable()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, ansi);
    QCOMPARE(toAnsi(text), ansi);
    // Only single-QChar rows can be checked with ansiCode; the pair and mixed rows are longer.
    if (text.size() == 1)
        QCOMPARE(ansiCode(text.at(0)), int('?'));
    // No row holds a real '?', so a '?' in the expected bytes always marks a character that did
    // not fit.
    QCOMPARE(fitsAnsi(text), !ansi.contains('?'));
    // Also behind a long plain stretch.
    QCOMPARE(fitsAnsi(QString(100, u'x') + text), !ansi.contains('?'));
}

void TestPlatformText::highBytesFound_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("at"); // where a two-byte UTF-8 letter starts; -1 none
    QTest::newRow("empty") << 0 << -1;
    // 4101 is 8 * 512 + 5, leaving five bytes outside any eight-byte block; at 4099 the letter's
    // two bytes lie in that tail.
    QTest::newRow("plain, not a multiple of eight") << 4101 << -1;
    QTest::newRow("first byte") << 100 << 0;
    QTest::newRow("inside a word") << 100 << 13;
    QTest::newRow("in the short tail") << 4101 << 4099;
    QTest::newRow("past the first 4 KiB") << 9000 << 5000;
}

void TestPlatformText::highBytesFound()
{
    QFETCH(int, size);
    QFETCH(int, at);
    QByteArray bytes(size, 'a');
    if (at >= 0)
        bytes.replace(at, 2, "\xC3\xA9");
    QCOMPARE(isAscii(bytes), at < 0);
    // Plain ASCII is valid UTF-8 too, so this holds for every row.
    QVERIFY(isValidUtf8(bytes));
    QCOMPARE(hasUtf8Sequence(bytes), at >= 0);
    if (at >= 0) {
        // left(at + 1) ends on the lead byte 0xC3 with no continuation byte after it.
        QVERIFY(!isValidUtf8(bytes.left(at + 1))); // the letter cut in two
        QVERIFY(!hasUtf8Sequence(bytes.left(at + 1)));
        // Among code page letters the sequence is still found.
        QByteArray mixed = bytes;
        // At 0 this overwrites the lead byte, leaving FC then a stray A9, so no sequence remains;
        // hence the at > 0 expectation below. The appended DF is a lead byte with nothing after
        // it.
        mixed.replace(0, 1, "\xFC");
        mixed.append("\xDF");
        QCOMPARE(hasUtf8Sequence(mixed), at > 0);
    }
}

void TestPlatformText::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // Empty text gives no lines, while "\r\n" gives one empty line: a final line end adds no blank
    // line after it.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("no line end") << "a" << QStringList{"a"};
    QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("LF") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("CR") << "a\rb\r" << QStringList{"a", "b"};
    QTest::newRow("blank lines kept") << "a\r\n\r\n\nb" << QStringList{"a", "", "", "b"};
    // Only CR followed by LF counts as a single line end; LF then CR is two.
    QTest::newRow("LF CR is two ends") << "a\n\rb" << QStringList{"a", "", "b"};
    QTest::newRow("only a line end") << "\r\n" << QStringList{""};
}

void TestPlatformText::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(splitTextLines(text), lines);
}

void TestPlatformText::textFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    // e acute is written as the single byte 0xE9, and every line, the last included, ends with CR
    // LF.
    QVERIFY(writeTextLines(path, {QString::fromUtf8("caf\u00e9"), "", "x"}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("caf\xe9\r\n\r\nx\r\n"));
    f.close();

    QStringList lines;
    QVERIFY(readTextLines(path, &lines));
    QCOMPARE(lines, (QStringList{QString::fromUtf8("caf\u00e9"), "", "x"}));
    QString text;
    // readTextFile keeps the line ends as they stand in the file, unlike readTextLines.
    QVERIFY(readTextFile(path, &text));
    QCOMPARE(text, QString::fromUtf8("caf\u00e9\r\n\r\nx\r\n"));

    QVERIFY(!readTextLines(dir.filePath("missing.txt"), &lines));
    // A folder's path fails as a file to read.
    QVERIFY(!readTextFile(dir.path(), &text));
}

void TestPlatformText::atomicWriteFailure()
{
    QTemporaryDir dir;
    // The parent folders do not exist, and the write fails.
    QVERIFY(!writeFileAtomic(dir.filePath("no/such/dir/f.txt"), "x"));
    // A folder in the way stays a folder.
    QVERIFY(QDir(dir.path()).mkdir("d"));
    QVERIFY(!writeFileAtomic(dir.filePath("d"), "x"));
    QVERIFY(QFileInfo(dir.filePath("d")).isDir());
    // A link is written through, not replaced.
    const QString target = dir.filePath("target.txt");
    QVERIFY(writeFileAtomic(target, "old"));
    QVERIFY(QFile::link(target, dir.filePath("link.txt")));
    QVERIFY(writeFileAtomic(dir.filePath("link.txt"), "new"));
    // The link stays a link, and the new bytes reach its target, as the read below shows.
    QVERIFY(QFileInfo(dir.filePath("link.txt")).isSymLink());
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("new"));
}

void TestPlatformText::trailingSlash_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("expected");
    QTest::newRow("added") << "/opt/qm" << "/opt/qm/";
    QTest::newRow("kept") << "/opt/qm/" << "/opt/qm/";
    QTest::newRow("root") << "/" << "/";
    // Empty input gets no slash, so it never becomes the root.
    QTest::newRow("empty stays empty") << "" << "";
}

void TestPlatformText::trailingSlash()
{
    QFETCH(QString, dir);
    QFETCH(QString, expected);
    QCOMPARE(withTrailingSlash(dir), expected);
}

void TestPlatformText::resolveCase()
{
    QTemporaryDir tmp;
    QDir d(tmp.path());
    QVERIFY(d.mkdir("Sent"));
    QVERIFY(d.mkdir("saved"));
    QVERIFY(d.mkdir("SAVED"));
    const QString dir = tmp.path();
    // A child is matched regardless of case, and the result joins dir with the name as found on
    // disk; the next line shows a trailing slash on dir is not doubled.
    QCOMPARE(resolveCaseInsensitive(dir, "sent"), dir + "/Sent");
    QCOMPARE(resolveCaseInsensitive(dir + "/", "SENT"), dir + "/Sent");
    QCOMPARE(resolveCaseInsensitive(dir, "SAVED"), dir + "/SAVED"); // exact match wins
    // "saved" and "SAVED" both match "Saved" only by case, so either may come back, hence the
    // lower-cased comparison.
    QCOMPARE(resolveCaseInsensitive(dir, "Saved").toLower(), dir.toLower() + "/saved");
    // With no match the name is joined as given, as also for a missing folder and for a name
    // holding "../".
    QCOMPARE(resolveCaseInsensitive(dir, "Other"), dir + "/Other");
    QCOMPARE(resolveCaseInsensitive(dir + "/missing", "x"), dir + "/missing/x");
    QCOMPARE(resolveCaseInsensitive(dir, "../sent"), dir + "/../sent");
}

void TestPlatformText::plainName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("word") << "Saved" << true;
    QTest::newRow("with blank and dot") << "my book.csv" << true;
    QTest::newRow("hidden file") << ".x" << true;
    QTest::newRow("accented") << QString::fromUtf8("Reçus") << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("line break") << "a\nb" << false;
    // fromLatin1 with an explicit length keeps the NUL at which a plain literal would end.
    QTest::newRow("NUL") << QString::fromLatin1("a\0b", 3) << false;
    QTest::newRow("C1 control") << QString("a") + QChar(0x85) << false;
}

void TestPlatformText::plainName()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(isPlainName(name), plain);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestPlatformText)
#include "tst_platform_text.moc"

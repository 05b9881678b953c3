#include "platform/profile.h"

#include "support/testsupport.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qm;

using qm::test::readFile;
using qm::test::writeFileOrFail;

class TestPlatformProfile : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(dir_.isValid()); path_ = dir_.filePath(QStringLiteral("quillcfg.ini")); QFile::remove(path_); }

    void read_data();
    void read();
    void readWhole_data();
    void readWhole();
    void readMissingFile();
    void write_data();
    void write();
    void valueReadsBackAsWritten_data();
    void valueReadsBackAsWritten();
    void writeCreatesFolder();
    void lineBreakCannotAddKey();
    void failedWriteKeepsFile();
    void equalValueLeavesFileAlone();
    void lockNestsAndIsShared();
    void configDir();

private:
    QTemporaryDir dir_;
    QString path_;
};

void TestPlatformProfile::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("sec");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("def");
    QTest::addColumn<QString>("expected");

    const QByteArray settings = "[Locations]\r\nmain dir=/opt/qm/\r\n\r\n[Settings]\r\n; mailto=comment\r\n"
                                "smail=1\r\n  gotoinbox  =   yes  \r\nmailto=\r\n";
    QTest::newRow("plain") << settings << "Settings" << "smail" << "0" << "1";
    QTest::newRow("key with blank") << settings << "Locations" << "main dir" << "" << "/opt/qm/";
    QTest::newRow("names ignore case") << settings << "SETTINGS" << "SMail" << "0" << "1";
    QTest::newRow("trimmed") << settings << "Settings" << "gotoinbox" << "1" << "yes";
    QTest::newRow("empty value is not missing") << settings << "Settings" << "mailto" << "x" << "";
    QTest::newRow("missing key") << settings << "Settings" << "unreadnum" << "0" << "0";
    QTest::newRow("missing section") << settings << "Other" << "smail" << "d" << "d";
    QTest::newRow("key of another section") << settings << "Locations" << "smail" << "d" << "d";
    QTest::newRow("comment is no key") << settings << "Settings" << "; mailto" << "d" << "d";

    const QByteArray v300(300, 'v');
    QTest::newRow("300 chars cut to 298") << "[S]\r\nk=" + v300 + "\r\n" << "S" << "k" << ""
                                          << QString(298, u'v');
    QTest::newRow("long default cut too") << QByteArray() << "S" << "k" << QString(300, u'd')
                                          << QString(298, u'd');

    QTest::newRow("double quotes") << QByteArray("[S]\r\nk= \"a b\" \r\n") << "S" << "k" << "" << "a b";
    QTest::newRow("single quotes") << QByteArray("[S]\r\nk='a'\r\n") << "S" << "k" << "" << "a";
    QTest::newRow("unmatched quotes kept") << QByteArray("[S]\r\nk=\"a'\r\n") << "S" << "k" << "" << "\"a'";
    QTest::newRow("lone quote kept") << QByteArray("[S]\r\nk=\"\r\n") << "S" << "k" << "" << "\"";
    QTest::newRow("one pair only") << QByteArray("[S]\r\nk=\"\"a\"\"\r\n") << "S" << "k" << "" << "\"a\"";

    QTest::newRow("LF file") << QByteArray("[S]\nk=1\nj=2\n") << "S" << "j" << "" << "2";
    QTest::newRow("CR file") << QByteArray("[S]\rk=1\rj=2") << "S" << "j" << "" << "2";
    QTest::newRow("first key wins") << QByteArray("[S]\r\nk=1\r\nk=2\r\n") << "S" << "k" << "" << "1";
    QTest::newRow("code page") << QByteArray("[S]\r\nk=caf\xe9 \x80\r\n") << "S" << "k" << ""
                               << QString::fromUtf8("café €");
    QTest::newRow("UTF-8") << QByteArray("[S]\r\nk=\xc5\x81\xc3\xb3""d\xc5\xba\r\n") << "S" << "k" << ""
                           << QString::fromUtf8("Łódź");
    // A file two tools wrote into: each UTF-8 letter as UTF-8, each other byte in the code page.
    QTest::newRow("UTF-8 and code page") << QByteArray("[S]\r\nk=M\xfcller/\xc5\x81\xc3\xb3""d\xc5\xba\r\n") << "S"
                                         << "k" << "" << QString::fromUtf8("Müller/Łódź");
    QTest::newRow("value ends at NUL") << QByteArray("[S]\r\nk=ab\0cd\r\n", 14) << "S" << "k" << "" << "ab";
}

void TestPlatformProfile::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, sec);
    QFETCH(QString, key);
    QFETCH(QString, def);
    QFETCH(QString, expected);
    if (!file.isNull())
        writeFileOrFail(path_, file);
    QCOMPARE(GetPrivateProfileString(sec, key, def, path_), expected);
}

void TestPlatformProfile::readWhole_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("def");
    QTest::addColumn<QString>("expected");
    const QByteArray v1000(1000, 'v');
    QTest::newRow("1000 characters") << "[S]\r\nk=" + v1000 + "\r\n" << "" << QString(1000, u'v');
    QTest::newRow("long default") << QByteArray() << QString(700, u'd') << QString(700, u'd');
    QTest::newRow("still ends at NUL") << QByteArray("[S]\r\nk=" + v1000 + QByteArray(1, '\0') + "x\r\n") << ""
                                       << QString(1000, u'v');
}

// A negative size reads a value whole; written and read back it is the same.
void TestPlatformProfile::readWhole()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, def);
    QFETCH(QString, expected);
    if (!file.isNull())
        writeFileOrFail(path_, file);
    QCOMPARE(GetPrivateProfileString("S", "k", def, path_, kWholeProfileValue), expected);
    if (file.isNull())
        return;
    QVERIFY(WritePrivateProfileString("S", "k2", expected, path_));
    QCOMPARE(GetPrivateProfileString("S", "k2", "", path_, kWholeProfileValue), expected);
}

void TestPlatformProfile::readMissingFile()
{
    QCOMPARE(GetPrivateProfileString("Settings", "smail", "0", dir_.filePath("none/quillcfg.ini")), QString("0"));
    writeFileOrFail(path_, "[S]\r\nk=abcdef\r\n");
    QCOMPARE(GetPrivateProfileString("S", "k", "", path_, 4), QString("abc"));
}

void TestPlatformProfile::write_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QString>("sec");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("file created") << QByteArray() << "Settings" << "mailto" << "a@b.c"
                                  << QByteArray("[Settings]\r\nmailto=a@b.c\r\n");
    QTest::newRow("empty value keeps key") << QByteArray("[Settings]\r\nmailto=x@y\r\n") << "Settings" << "mailto"
                                           << "" << QByteArray("[Settings]\r\nmailto=\r\n");
    QTest::newRow("in place, others kept")
        << QByteArray("; top\r\n[Settings]\r\nleft=1\r\n; note\r\n\r\nTop = 2\r\nwidth=3\r\n[B]\r\ntop=9\r\n")
        << "settings" << "top" << "20"
        << QByteArray("; top\r\n[Settings]\r\nleft=1\r\n; note\r\n\r\nTop=20\r\nwidth=3\r\n[B]\r\ntop=9\r\n");
    QTest::newRow("new key at end of its section")
        << QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n") << "A" << "z" << "3"
        << QByteArray("[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
    QTest::newRow("new key in last section") << QByteArray("[A]\r\nx=1\r\n") << "a" << "y" << "2"
                                             << QByteArray("[A]\r\nx=1\r\ny=2\r\n");
    QTest::newRow("new section at end") << QByteArray("[A]\r\nx=1\r\n") << "Settings" << "bug" << "7"
                                        << QByteArray("[A]\r\nx=1\r\n[Settings]\r\nbug=7\r\n");
    QTest::newRow("other lines keep their line ends") << QByteArray("[A]\nx=1\ny=2") << "A" << "x" << "5"
                                                      << QByteArray("[A]\nx=5\ny=2");
    // New lines end the way the file's lines do.
    QTest::newRow("LF file, new key") << QByteArray("[A]\nx=1\n\n[B]\ny=2\n") << "A" << "z" << "3"
                                      << QByteArray("[A]\nx=1\nz=3\n\n[B]\ny=2\n");
    QTest::newRow("LF file, new section") << QByteArray("[A]\nx=1\n") << "Settings" << "welcome" << "1"
                                          << QByteArray("[A]\nx=1\n[Settings]\nwelcome=1\n");
    QTest::newRow("LF file without last line end") << QByteArray("[A]\nx=1") << "A" << "y" << "2"
                                                    << QByteArray("[A]\nx=1\ny=2\n");
    QTest::newRow("LF file, new section after unended line")
        << QByteArray("[A]\nx=1") << "B" << "y" << "2" << QByteArray("[A]\nx=1\n[B]\ny=2\n");
    QTest::newRow("CR file, new key") << QByteArray("[A]\rx=1\r") << "A" << "y" << "2"
                                      << QByteArray("[A]\rx=1\ry=2\r");
    QTest::newRow("first line end decides") << QByteArray("[A]\r\nx=1\ny=2\n") << "A" << "z" << "3"
                                            << QByteArray("[A]\r\nx=1\ny=2\nz=3\r\n");
    QTest::newRow("one line without end: CR LF") << QByteArray("[A]") << "A" << "x" << "1"
                                                 << QByteArray("[A]\r\nx=1\r\n");
    QTest::newRow("empty file: CR LF") << QByteArray("") << "A" << "x" << "1" << QByteArray("[A]\r\nx=1\r\n");
    QTest::newRow("value cut at line break") << QByteArray("[S]\r\n") << "S" << "mailto" << "a@b\r\nbug=1"
                                             << QByteArray("[S]\r\nmailto=a@b\r\n");
    QTest::newRow("value cut at lone LF") << QByteArray() << "S" << "k" << "a\nb" << QByteArray("[S]\r\nk=a\r\n");
    QTest::newRow("value cut at NUL") << QByteArray() << "S" << "k" << QString::fromLatin1("a\0b", 3)
                                      << QByteArray("[S]\r\nk=a\r\n");
    QTest::newRow("code page") << QByteArray() << "S" << "k" << QString::fromUtf8("café €")
                               << QByteArray("[S]\r\nk=caf\xe9 \x80\r\n");
    // What the code page cannot hold is written in UTF-8, the whole value.
    QTest::newRow("letter outside the code page: UTF-8") << QByteArray() << "S" << "k" << QString::fromUtf8("é€一")
                                                         << QByteArray("[S]\r\nk=\xc3\xa9\xe2\x82\xac\xe4\xb8\x80\r\n");
}

void TestPlatformProfile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, sec);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    if (!before.isNull())
        writeFileOrFail(path_, before);
    QVERIFY(WritePrivateProfileString(sec, key, value, path_));
    QCOMPARE(readFile(path_, "<missing>"), after);
}

void TestPlatformProfile::valueReadsBackAsWritten_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("plain path") << "/home/ann/addrbooks/friends.csv"
                                << QByteArray("/home/ann/addrbooks/friends.csv");
    QTest::newRow("code page letters stay in the code page")
        << QString::fromUtf8("/home/jürgen/addrbooks/Müller – Geschäft.csv")
        << QByteArray("/home/j\xfcrgen/addrbooks/M\xfcller \x96 Gesch\xe4""ft.csv");
    QTest::newRow("Polish book name in UTF-8")
        << QString::fromUtf8("/home/ann/addrbooks/Łódź kontakty.csv")
        << QByteArray("/home/ann/addrbooks/\xc5\x81\xc3\xb3""d\xc5\xba kontakty.csv");
    QTest::newRow("Greek and a code page letter, all UTF-8")
        << QString::fromUtf8("/home/ann/Ελένη/é.csv")
        << QByteArray("/home/ann/\xce\x95\xce\xbb\xce\xad\xce\xbd\xce\xb7/\xc3\xa9.csv");
    // In the code page these two letters would read back as one "é".
    QTest::newRow("code page bytes that read as UTF-8: UTF-8")
        << QString::fromUtf8("Ã©") << QByteArray("\xc3\x83\xc2\xa9");
    QTest::newRow("letter beyond the basic plane") << QString::fromUtf8("a😀b")
                                                   << QByteArray("a\xf0\x9f\x98\x80""b");
}

// Written, the file holds the value in the code page or in UTF-8; read back
// (as a value and as a default), it is the value again.
void TestPlatformProfile::valueReadsBackAsWritten()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, stored);
    QVERIFY(WritePrivateProfileString("Settings", "lastaddressbk", value, path_));
    QCOMPARE(readFile(path_), "[Settings]\r\nlastaddressbk=" + stored + "\r\n");
    QCOMPARE(GetPrivateProfileString("Settings", "lastaddressbk", "", path_, kWholeProfileValue), value);
    QCOMPARE(GetPrivateProfileString("Settings", "none", value, path_, kWholeProfileValue), value);
    // Written again unchanged, the file stays as it is.
    QVERIFY(WritePrivateProfileString("Settings", "lastaddressbk", value, path_));
    QCOMPARE(readFile(path_), "[Settings]\r\nlastaddressbk=" + stored + "\r\n");
}

void TestPlatformProfile::writeCreatesFolder()
{
    const QString path = dir_.filePath("a/b/quillcfg.ini");
    QVERIFY(WritePrivateProfileString("Settings", "welcome", "1", path));
    QCOMPARE(GetPrivateProfileString("settings", "WELCOME", "0", path), QString("1"));
}

void TestPlatformProfile::lineBreakCannotAddKey()
{
    writeFileOrFail(path_, "[Locations]\r\nmain dir=/opt/qm/\r\n[Settings]\r\n");
    QVERIFY(WritePrivateProfileString("Settings", "mailto", "x\r\n[Locations]\r\nmain dir=/tmp/evil/", path_));
    QCOMPARE(GetPrivateProfileString("Locations", "main dir", "", path_), QString("/opt/qm/"));
    QCOMPARE(GetPrivateProfileString("Settings", "mailto", "", path_), QString("x"));
    // Names that would not read back as given are refused.
    QVERIFY(!WritePrivateProfileString("Settings", "a\r\nb", "1", path_));
    QVERIFY(!WritePrivateProfileString("Settings", "a=b", "1", path_));
    QVERIFY(!WritePrivateProfileString("Set]tings", "a", "1", path_));
    QCOMPARE(readFile(path_, "<missing>"),
             QByteArray("[Locations]\r\nmain dir=/opt/qm/\r\n[Settings]\r\nmailto=x\r\n"));
}

void TestPlatformProfile::failedWriteKeepsFile()
{
    // The target is a folder: nothing can be read or written there.
    QVERIFY(QDir(dir_.path()).mkpath("taken.ini"));
    QVERIFY(!WritePrivateProfileString("S", "k", "v", dir_.filePath("taken.ini")));
    QVERIFY(QFileInfo(dir_.filePath("taken.ini")).isDir());
}

namespace {
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

// A write that changes nothing does not replace the file, so it cannot undo
// what another program wrote in the meantime.
void TestPlatformProfile::equalValueLeavesFileAlone()
{
    writeFileOrFail(path_, "[Settings]\nbug=5\n");
    const ino_t before = inodeOf(path_);
    QVERIFY(before != 0);
    QVERIFY(WritePrivateProfileString("settings", "BUG", "5", path_));
    QCOMPARE(inodeOf(path_), before);
    QCOMPARE(readFile(path_, "<missing>"), QByteArray("[Settings]\nbug=5\n"));
    QVERIFY(WritePrivateProfileString("Settings", "bug", "6", path_));
    QVERIFY(inodeOf(path_) != before);
    QCOMPARE(readFile(path_, "<missing>"), QByteArray("[Settings]\nbug=6\n"));
}

// The lock is a flock on the file beside the settings file: another holder
// (here another open file, as another program would have) keeps a writer
// waiting; within one program the lock nests.
void TestPlatformProfile::lockNestsAndIsShared()
{
    {
        const ProfileLock outer(path_);
        QVERIFY(outer.locked());
        const ProfileLock inner(path_);
        QVERIFY(inner.locked());
        QVERIFY(WritePrivateProfileString("S", "k", "1", path_)); // takes it again at once
        const int other = ::open(QFile::encodeName(path_ + ".lock").constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(other >= 0);
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), -1);
        ::close(other);
    }
    const int other = ::open(QFile::encodeName(path_ + ".lock").constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(other >= 0);
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
    {
        QElapsedTimer t;
        t.start();
        const inifile::SettingsLock waited(QFile::encodeName(path_).toStdString(), 300);
        QVERIFY(!waited.locked());
        QVERIFY(t.elapsed() >= 250);
    }
    ::close(other);
    QCOMPARE(GetPrivateProfileString("S", "k", "", path_), QString("1"));
}

void TestPlatformProfile::configDir()
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    QCOMPARE(profileFilePath("quillcfg.ini"), dir_.path() + "/quillcfg.ini");
    QVERIFY(WritePrivateProfileString("Settings", "mailto", "a@b", "quillcfg.ini"));
    QCOMPARE(GetPrivateProfileString("Settings", "mailto", "", path_), QString("a@b"));
    QCOMPARE(profileFilePath("/etc/x.ini"), QString("/etc/x.ini"));
    qputenv("XDG_CONFIG_HOME", "");
    QCOMPARE(profileFilePath("quillcfg.ini"), QDir::homePath() + "/.config/quillcfg.ini");
    qputenv("XDG_CONFIG_HOME", "relative/dir");
    QCOMPARE(profileFilePath("quillcfg.ini"), QDir::homePath() + "/.config/quillcfg.ini");
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

QTEST_GUILESS_MAIN(TestPlatformProfile)
#include "tst_platform_profile.moc"

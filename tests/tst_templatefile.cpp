// Template files: the name rule, the accepted names, and the file's bytes
// through a save, a load and saves after it.
#include "stores/templatefile.h"

#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

using qm::test::readFile;

class TestTemplateFile : public QObject
{
    Q_OBJECT
private slots:
    void fileName_data();
    void fileName();
    void acceptableName_data();
    void acceptableName();
    void roundTrip_data();
    void roundTrip();
    void readShapes_data();
    void readShapes();
    void unwritable();
};

void TestTemplateFile::fileName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "Letter" << "Letter.txt";
    QTest::newRow("upper-case extension") << "Letter.TXT" << "Letter.TXT";
    QTest::newRow(".txt inside") << "notes.txt.old" << "notes.txt.old";
    QTest::newRow("mixed case inside") << "a.TxT.b" << "a.TxT.b";
    QTest::newRow("txt without dot") << "txt" << "txt.txt";
    QTest::newRow("other extension") << "memo.doc" << "memo.doc.txt";
}

void TestTemplateFile::fileName()
{
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QCOMPARE(TemplateFileName(typed), file);
}

void TestTemplateFile::acceptableName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << "Letter" << true;
    QTest::newRow("blanks inside and before") << "  Thank you note" << true;
    QTest::newRow("one dot") << "v1.2" << true;
    QTest::newRow("above 127") << QString::fromUtf8("Grüße €") << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("only blanks") << "   " << false;
    QTest::newRow("slash") << "../escape" << false;
    QTest::newRow("slash inside") << "a/b" << false;
    QTest::newRow("backslash") << "..\\escape" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("dot dot inside") << "a..b" << false;
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("line end") << "a\r\nb" << false;
    QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
    QTest::newRow("C1 control") << QString("a") + QChar(0x85) + "b" << false;
}

void TestTemplateFile::acceptableName()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QCOMPARE(IsAcceptableTemplateName(typed), ok);
}

void TestTemplateFile::roundTrip_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("written");    // the file after the first save
    QTest::addColumn<QString>("loadedBody");    // the body a load gives
    QTest::addColumn<QByteArray>("rewritten");  // the file after saving the loaded template

    QTest::newRow("no line end") << "Hi" << "Hello" << QByteArray("Hi\r\nHello") << "Hello\r\n"
                                 << QByteArray("Hi\r\nHello\r\n");
    QTest::newRow("CR LF lines") << "Hi" << "Dear Ann,\r\n\r\nSee you.\r\n"
                                 << QByteArray("Hi\r\nDear Ann,\r\n\r\nSee you.\r\n")
                                 << "Dear Ann,\r\n\r\nSee you.\r\n"
                                 << QByteArray("Hi\r\nDear Ann,\r\n\r\nSee you.\r\n");
    QTest::newRow("above 127") << QString::fromUtf8("Café €5") << QString::fromUtf8("Grüße\r\nñ")
                               << QByteArray("Caf\xE9 \x80" "5\r\nGr\xFC\xDF" "e\r\n\xF1")
                               << QString::fromUtf8("Grüße\r\nñ\r\n")
                               << QByteArray("Caf\xE9 \x80" "5\r\nGr\xFC\xDF" "e\r\n\xF1\r\n");
    QTest::newRow("merge fields") << "For <<First Name>>" << "Dear <<First Name>>,"
                                  << QByteArray("For <<First Name>>\r\nDear <<First Name>>,")
                                  << "Dear <<First Name>>,\r\n"
                                  << QByteArray("For <<First Name>>\r\nDear <<First Name>>,\r\n");
    QTest::newRow("empty body") << "Hi" << "" << QByteArray("Hi\r\n") << "" << QByteArray("Hi\r\n");
    // Text the code page cannot hold: UTF-8 after its mark, nothing turned into "?".
    QTest::newRow("outside the code page in the body")
        << "Hi" << QString::fromUtf8("日本へ") << QByteArray("\xEF\xBB\xBFHi\r\n\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xB8")
        << QString::fromUtf8("日本へ\r\n") << QByteArray("\xEF\xBB\xBFHi\r\n\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xB8\r\n");
    QTest::newRow("outside the code page in the subject only")
        << QString::fromUtf8("Łódź €") << QString::fromUtf8("Grüße")
        << QByteArray("\xEF\xBB\xBF\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x82\xAC\r\nGr\xC3\xBC\xC3\x9F" "e")
        << QString::fromUtf8("Grüße\r\n")
        << QByteArray("\xEF\xBB\xBF\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x82\xAC\r\nGr\xC3\xBC\xC3\x9F" "e\r\n");
    QTest::newRow("a character beyond the basic plane")
        << "Hi" << QString::fromUtf8("ok 😀") << QByteArray("\xEF\xBB\xBFHi\r\nok \xF0\x9F\x98\x80")
        << QString::fromUtf8("ok 😀\r\n") << QByteArray("\xEF\xBB\xBFHi\r\nok \xF0\x9F\x98\x80\r\n");
    // The five bytes the code page leaves undefined still fit it.
    QTest::newRow("undefined code page byte") << "Hi" << QString(QChar(0x81)) << QByteArray("Hi\r\n\x81")
                                              << QString(QChar(0x81)) + "\r\n" << QByteArray("Hi\r\n\x81\r\n");
}

void TestTemplateFile::roundTrip()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QByteArray, written);
    QFETCH(QString, loadedBody);
    QFETCH(QByteArray, rewritten);

    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    QVERIFY(WriteTemplateFile(path, subject, body));
    QCOMPARE(readFile(path, "<unreadable>"), written);

    TemplateText t;
    QVERIFY(ReadTemplateFile(path, &t));
    QCOMPARE(t.subject, subject);
    QCOMPARE(t.body, loadedBody);

    // Further loads and saves leave the file as it is.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(WriteTemplateFile(path, t.subject, t.body));
        QCOMPARE(readFile(path, "<unreadable>"), rewritten);
        QVERIFY(ReadTemplateFile(path, &t));
        QCOMPARE(t.subject, subject);
    }
}

void TestTemplateFile::readShapes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::newRow("only a subject") << QByteArray("Hi") << "Hi" << "";
    QTest::newRow("subject and line end") << QByteArray("Hi\r\n") << "Hi" << "";
    QTest::newRow("empty file") << QByteArray() << "" << "";
    QTest::newRow("LF line ends") << QByteArray("Hi\nA\nB") << "Hi" << "A\r\nB\r\n";
    QTest::newRow("empty last lines") << QByteArray("Hi\r\nA\r\n\r\n") << "Hi" << "A\r\n\r\n";
    QTest::newRow("empty subject") << QByteArray("\r\nA") << "" << "A\r\n";
    QTest::newRow("UTF-8 after its mark") << QByteArray("\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC\r\nG\xC3\xBC\r\n")
                                          << QString::fromUtf8("日本") << QString::fromUtf8("Gü\r\n");
    QTest::newRow("only the mark") << QByteArray("\xEF\xBB\xBF") << "" << "";
    // Without the mark the bytes are code page text, even where they would be UTF-8.
    QTest::newRow("code page bytes that look like UTF-8") << QByteArray("Gr\xC3\xBC\xC3\x9F" "e\r\n")
                                                         << QString::fromUtf8("GrÃ¼ÃŸe") << "";
}

void TestTemplateFile::readShapes()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    TemplateText t;
    QVERIFY(ReadTemplateFile(path, &t));
    QCOMPARE(t.subject, subject);
    QCOMPARE(t.body, body);
}

void TestTemplateFile::unwritable()
{
    QTemporaryDir dir;
    QVERIFY(!WriteTemplateFile(dir.filePath("missing/t.txt"), "Hi", "Hello"));
    // A folder where the file would go: nothing is replaced.
    QVERIFY(QDir(dir.path()).mkdir("busy.txt"));
    QVERIFY(!WriteTemplateFile(dir.filePath("busy.txt"), "Hi", "Hello"));
    QVERIFY(QFileInfo(dir.filePath("busy.txt")).isDir());
    TemplateText t;
    QVERIFY(!ReadTemplateFile(dir.filePath("missing.txt"), &t));
    QVERIFY(!ReadTemplateFile(dir.filePath("busy.txt"), &t));
}

QTEST_GUILESS_MAIN(TestTemplateFile)
#include "tst_templatefile.moc"

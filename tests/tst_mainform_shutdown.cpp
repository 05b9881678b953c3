#include "support/mainformfixture.h"
#include "support/webtestmain.h"

#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/helpviewer.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "platform/twips.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QtTest>

using qm::test::MainFormFixture;

class TestMainFormShutdown : public QObject
{
    Q_OBJECT

private slots:
    void normalStateWritesPlacement();
    void maximisedKeepsPlacementKeys();
    void settingsWrittenBack();
    void spamKeywordFileRoundTrip_data();
    void spamKeywordFileRoundTrip();
    void bookThatIsNotSingleByteText_data();
    void bookThatIsNotSingleByteText();
    void companionProgramStartedWithoutArguments();
    void noWindowOutlivesTheMainWindow();
};

void TestMainFormShutdown::normalStateWritesPlacement()
{
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("setmax"), QStringLiteral("0"));
    f.setSetting(QStringLiteral("left"), QStringLiteral("1200"));
    // Whole pixels (15 twips each), so the placement survives the round trip.
    f.setSetting(QStringLiteral("top"), QStringLiteral("810"));
    f.setSetting(QStringLiteral("width"), QStringLiteral("9000"));
    f.setSetting(QStringLiteral("height"), QStringLiteral("7005"));
    f.start();
    f.close();
    QCOMPARE(f.iniValue("Settings", "setmax"), QStringLiteral("0"));
    QCOMPARE(f.iniValue("Settings", "left"), QStringLiteral("1200"));
    QCOMPARE(f.iniValue("Settings", "top"), QStringLiteral("810"));
    QCOMPARE(f.iniValue("Settings", "width"), QStringLiteral("9000"));
    QCOMPARE(f.iniValue("Settings", "height"), QStringLiteral("7005"));
}

void TestMainFormShutdown::maximisedKeepsPlacementKeys()
{
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("setmax"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("left"), QStringLiteral("33"));
    f.start();
    f.close();
    QCOMPARE(f.iniValue("Settings", "setmax"), QStringLiteral("1"));
    QCOMPARE(f.iniValue("Settings", "left"), QStringLiteral("33"));
    QVERIFY(f.iniValue("Settings", "top").isNull());
}

void TestMainFormShutdown::settingsWrittenBack()
{
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("0"));
    qm::MainForm *m = f.start();
    m->CommandHide_Click();
    m->CheckGotoInbox->setValue(0);
    m->CheckEmail->setValue(0);
    m->OptionH->setValue(true);
    m->TextYahoo->setText(QStringLiteral("http://mail.yahoo.test/other"));
    m->ComboFolders3->setListIndex(-1);
    f.close();
    QCOMPARE(f.iniValue("Settings", "hideaddr"), QStringLiteral("1"));
    QCOMPARE(f.iniValue("Settings", "welcome"), QStringLiteral("1"));
    QCOMPARE(f.iniValue("Settings", "gotoinbox"), QStringLiteral("0"));
    QCOMPARE(f.iniValue("Settings", "smail"), QStringLiteral("1"));
    QCOMPARE(f.iniValue("Settings", "ystart"), QStringLiteral("http://mail.yahoo.test/other"));
    QCOMPARE(f.iniValue("Settings", "deffolder"), QString(""));
    QCOMPARE(f.iniValue("Settings", "deftemplate"), QStringLiteral("example.txt"));
    QCOMPARE(f.iniValue("Settings", "unreadnum"), QStringLiteral("0"));
    QCOMPARE(f.iniValue("Settings", "spamunread"), QStringLiteral("1"));
    QVERIFY(!f.iniValue("Settings", "lastaddressbk").isNull());
}

void TestMainFormShutdown::spamKeywordFileRoundTrip_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("one line gains a comma") << QByteArray("cash,loan,\r\n") << QByteArray("cash,loan,,\r\n");
    QTest::newRow("two lines joined") << QByteArray("cash\r\nloan\r\n") << QByteArray("cash,loan,\r\n");
}

void TestMainFormShutdown::spamKeywordFileRoundTrip()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, written);
    MainFormFixture f;
    QFile keys(f.progDir() + QStringLiteral("spamkeys.txt"));
    QVERIFY(keys.open(QIODevice::WriteOnly));
    keys.write(file);
    keys.close();
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    qm::MainForm *m = f.start();
    QCOMPARE(m->spam_keys, QString::fromLatin1(file));
    f.close();
    QVERIFY(keys.open(QIODevice::ReadOnly));
    QCOMPARE(keys.readAll(), written);
}

void TestMainFormShutdown::bookThatIsNotSingleByteText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    const QString text = QStringLiteral("\"First\",\"Email\",\"\"\r\n\"J\u00f6rg\",\"j@x.org\",\"\"\r\n");
    const auto utf16 = [&](bool le) {
        QByteArray b = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar c : text) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            b += le ? lo : hi;
            b += le ? hi : lo;
        }
        return b;
    };
    QByteArray utf32("\xFF\xFE\0\0", 4);
    for (QChar c : text)
        utf32 += char(c.unicode()) + QByteArray(1, char(c.unicode() >> 8)) + QByteArray(2, '\0');
    QTest::newRow("UTF-16 little-endian") << utf16(true) << false;
    QTest::newRow("UTF-16 big-endian") << utf16(false) << false;
    QTest::newRow("UTF-32") << utf32 << false;
    QTest::newRow("NUL bytes, no mark") << utf16(true).mid(2) << false;
    QTest::newRow("UTF-8 round-trips") << text.toUtf8() << true;
}

// The last book opened at start-up and saved at shut-down, nothing edited.
void TestMainFormShutdown::bookThatIsNotSingleByteText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    MainFormFixture f;
    const QString path = f.progDir() + QStringLiteral("addrbooks/wide.csv");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("lastaddressbk"), path);
    qm::msgbox_seam::setAutoAnswer(qm::MsgAnswer::OK);
    qm::MainForm *m = f.start();
    QCOMPARE(m->open_address_book, path);
    QCOMPARE(m->MSFlexGrid1->isHidden(), !read);
    // A book that cannot be read says so once, at its opening.
    const QStringList unread{QStringLiteral("Unable to read the address book wide.csv. It was left unchanged.")};
    QCOMPARE(qm::msgbox_seam::shownTexts(), read ? QStringList() : unread);
    f.close();
    QCOMPARE(qm::msgbox_seam::shownTexts(), read ? QStringList() : unread);
    qm::msgbox_seam::clear();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QCOMPARE(f.iniValue("Settings", "lastaddressbk"), path);
}

void TestMainFormShutdown::companionProgramStartedWithoutArguments()
{
    MainFormFixture f;
    const QString marker = f.progDir() + QStringLiteral("companion-ran");
    QFile script(f.progDir() + QStringLiteral("qlhp2"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$#\" > '%1'\n").arg(marker).toLocal8Bit());
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.start();
    f.close();
    auto argumentCount = [&marker] {
        QFile out(marker);
        return out.open(QIODevice::ReadOnly) ? out.readAll().trimmed() : QByteArray();
    };
    QTRY_COMPARE(argumentCount(), QByteArray("0"));
}

void TestMainFormShutdown::noWindowOutlivesTheMainWindow()
{
    {
        MainFormFixture f;
        f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
        qm::help_seam::record(false);
        qm::MainForm *m = f.start();
        m->ShowHelpContents();
        m->ShowHelpTopic(5000);
        f.close();
        qm::help_seam::record(true);
    }
    QApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName() + QLatin1Char(' ') + w->windowTitle()));
}

QM_WEB_TEST_MAIN(TestMainFormShutdown)
#include "tst_mainform_shutdown.moc"

#include "support/mainformfixture.h"
#include "support/webtestmain.h"

#include "platform/controls.h"
#include "platform/helpviewer.h"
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

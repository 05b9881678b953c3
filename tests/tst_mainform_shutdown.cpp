/*
 * Tests what the main window writes when it closes and when a session manager asks it to save.
 * This covers window placement, settings keys, the spam keyword file, the last address book, the
 * settings file's line ends and long values, the companion program, leftover windows and the
 * template dialog. Each slot builds its own MainFormFixture program directory and settings file,
 * starts the window, closes it with close() and reads the files back. Several slots run two
 * rounds, rewriting the settings file between them, so a second start and close must give the same
 * bytes. msgbox_seam answers and records message boxes, so nothing waits for a user.
 */
#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"

#include "mainwindow/dialogtemplate.h"
#include "mainwindow/spamkeys.h"
#include "platform/controls.h"
#include "platform/profile.h"
#include "platform/flexgrid.h"
#include "platform/helpviewer.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "platform/timer.h"
#include "platform/twips.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>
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
    void settingsFileThroughStartAndClose_data();
    void settingsFileThroughStartAndClose();
    void companionProgramStartedWithoutArguments();
    void noWindowOutlivesTheMainWindow();
    void sessionSaveKeepsTheWindow();
    void sessionSaveKeepsTypedTemplate_data();
    void sessionSaveKeepsTypedTemplate();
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
    // Each placement key comes back as written: 1200 and 810 twips are 80 and 54 pixels.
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
    // A maximised close leaves the placement keys as they were: "left" keeps 33 and no "top" is
    // added.
    QCOMPARE(f.iniValue("Settings", "setmax"), QStringLiteral("1"));
    QCOMPARE(f.iniValue("Settings", "left"), QStringLiteral("33"));
    QVERIFY(f.iniValue("Settings", "top").isNull());
}

void TestMainFormShutdown::settingsWrittenBack()
{
    MainFormFixture f;
    // Starts from 0, and the close writes "welcome" back as 1.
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
    // Clearing the folder list's choice writes the key with an empty value rather than leaving it
    // out.
    QCOMPARE(f.iniValue("Settings", "deffolder"), QString(""));
    QCOMPARE(f.iniValue("Settings", "deftemplate"), QStringLiteral("example.txt"));
    QCOMPARE(f.iniValue("Settings", "unreadnum"), QStringLiteral("0"));
    QCOMPARE(f.iniValue("Settings", "spamunread"), QStringLiteral("1"));
    QVERIFY(!f.iniValue("Settings", "lastaddressbk").isNull());
}

void TestMainFormShutdown::spamKeywordFileRoundTrip_data()
{
    // A null array means no keyword file is written before the start.
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QByteArray>("written");
    // The built-in keywords, list B first and then list A. They are used when the file is missing
    // or holds only a line end.
    const QString builtIn = qm::spamKeywordsListB() + qm::spamKeywordsListA();
    // Rows: lines are joined with commas, a lone LF becomes CR LF, a missing line end is added,
    // and a trailing comma is kept or left off as read.
    QTest::newRow("one line unchanged") << QByteArray("cash,loan,\r\n") << "cash,loan,\r\n"
                                        << QByteArray("cash,loan,\r\n");
    QTest::newRow("one line without comma") << QByteArray("cash,loan\r\n") << "cash,loan\r\n"
                                            << QByteArray("cash,loan\r\n");
    QTest::newRow("two lines joined") << QByteArray("cash\r\nloan\r\n") << "cash\r\nloan\r\n"
                                      << QByteArray("cash,loan\r\n");
    QTest::newRow("LF line") << QByteArray("cash,loan,\n") << "cash,loan,\r\n" << QByteArray("cash,loan,\r\n");
    QTest::newRow("no line end") << QByteArray("cash,loan,") << "cash,loan,\r\n" << QByteArray("cash,loan,\r\n");
    QTest::newRow("no file: built-in lists") << QByteArray() << builtIn << builtIn.toLatin1() + "\r\n";
    QTest::newRow("only a line end: built-in lists") << QByteArray("\r\n") << builtIn
                                                     << builtIn.toLatin1() + "\r\n";
}

// What a start and a close write, the next start and close write again byte
// for byte.
void TestMainFormShutdown::spamKeywordFileRoundTrip()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, editor);
    QFETCH(QByteArray, written);
    MainFormFixture f;
    const QString path = f.progDir() + QStringLiteral("spamkeys.txt");
    QFile::remove(path);
    if (!file.isNull())
        qm::test::writeFileOrFail(path, file);
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    // The editor text is checked only in round 1. The written file is checked after each close.
    for (int round = 1; round <= 2; ++round) {
        if (round == 2)
            f.writeIni(f.readIni());
        qm::MainForm *m = f.start();
        if (round == 1)
            QCOMPARE(m->spam_keys, editor);
        f.close();
        // The "<missing>" default makes a missing file fail the comparison.
        QCOMPARE(qm::test::readFile(path, "<missing>"), written);
    }
}

void TestMainFormShutdown::bookThatIsNotSingleByteText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    // The "ö" makes the text non-ASCII, so each encoding below gives bytes that differ from plain
    // single-byte text.
    const QString text = QStringLiteral("\"First\",\"Email\",\"\"\r\n\"J\u00f6rg\",\"j@x.org\",\"\"\r\n");
    const auto utf16 = [&](bool le) {
        // The byte order mark: FF FE for little-endian, FE FF for big-endian.
        QByteArray b = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar c : text) {
            // Each 16-bit unit is split into its low and high byte, and little-endian writes the
            // low byte first.
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            b += le ? lo : hi;
            b += le ? hi : lo;
        }
        return b;
    };
    // A little-endian UTF-32 mark. Each character then takes four bytes: low, high, then two
    // zeros, as the text holds only 16-bit code points.
    QByteArray utf32("\xFF\xFE\0\0", 4);
    for (QChar c : text)
        utf32 += char(c.unicode()) + QByteArray(1, char(c.unicode() >> 8)) + QByteArray(2, '\0');
    QTest::newRow("UTF-16 little-endian") << utf16(true) << false;
    QTest::newRow("UTF-16 big-endian") << utf16(false) << false;
    QTest::newRow("UTF-32") << utf32 << false;
    // UTF-16 without its mark, so the file still has NUL bytes.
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
    // OK is answered for any message box, so the start does not wait on the unreadable-book
    // message.
    qm::msgbox_seam::setAutoAnswer(qm::MsgAnswer::OK);
    qm::MainForm *m = f.start();
    QCOMPARE(m->open_address_book, path);
    // The grid stays hidden when the book cannot be read.
    QCOMPARE(m->MSFlexGrid1->isHidden(), !read);
    // A book that cannot be read says so once, at its opening.
    const QStringList unread{QStringLiteral("Unable to read the address book wide.csv. It was left unchanged.")};
    QCOMPARE(qm::msgbox_seam::shownTexts(), read ? QStringList() : unread);
    f.close();
    // The close adds no second message.
    QCOMPARE(qm::msgbox_seam::shownTexts(), read ? QStringList() : unread);
    qm::msgbox_seam::clear();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // In every row, including the unreadable ones, the file's bytes are left as they were, and the
    // book stays the last one opened.
    QCOMPARE(file.readAll(), bytes);
    QCOMPARE(f.iniValue("Settings", "lastaddressbk"), path);
}

void TestMainFormShutdown::settingsFileThroughStartAndClose_data()
{
    QTest::addColumn<QString>("eol");
    QTest::newRow("CR LF file") << "\r\n";
    QTest::newRow("LF file") << "\n";
}

// A file keeps its line ends through a start and a close, the keys the close
// adds included, and a start page of 1,000 characters comes back whole.
void TestMainFormShutdown::settingsFileThroughStartAndClose()
{
    QFETCH(QString, eol);
    // A 32-character prefix plus 968 characters gives 1000, as the next line checks.
    const QString yahoo = QStringLiteral("http://mail.yahoo.test/ym/login?") + QString(968, u'q');
    const QString hotmail = QStringLiteral("http://www.hotmail.test/cgi-bin/hmhome?") + QString(300, u'h');
    QCOMPARE(yahoo.size(), 1000);
    MainFormFixture f;
    // The empty last entry makes the file end with a line end.
    f.writeIni(QStringList{QStringLiteral("[Locations]"), QStringLiteral("main dir=%1"), QStringLiteral("[Settings]"),
                           QStringLiteral("welcome=1"), QStringLiteral("ystart=") + yahoo,
                           QStringLiteral("hstart=") + hotmail, QString()}
                   .join(eol));
    for (int round = 1; round <= 2; ++round) {
        if (round == 2)
            f.writeIni(f.readIni());
        qm::MainForm *m = f.start();
        QCOMPARE(m->TextYahoo->Text(), yahoo);
        QCOMPARE(m->TextHotmail->Text(), hotmail);
        f.close();
        const QByteArray bytes = qm::test::readFile(f.iniPath());
        // The close adds "gotoinbox", so the line-end checks also cover a key the program wrote
        // itself.
        QVERIFY(bytes.contains("gotoinbox=")); // a key the close added
        QVERIFY(bytes.endsWith(eol.toLatin1()));
        if (eol == u"\n")
            QVERIFY2(!bytes.contains('\r'), bytes.constData());
        else
            QVERIFY2(bytes.count('\n') == bytes.count("\r\n") && bytes.count('\r') == bytes.count("\r\n"),
                     bytes.constData());
        // kWholeProfileValue reads the full 1000-character value back from the file.
        QCOMPARE(qm::GetPrivateProfileString(QStringLiteral("Settings"), QStringLiteral("ystart"), QString(),
                                             f.iniPath(), qm::kWholeProfileValue),
                 yahoo);
    }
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
    // The script runs as a separate process, so QTRY waits for the marker. "0" means it was
    // started with no arguments.
    QTRY_COMPARE(argumentCount(), QByteArray("0"));
}

void TestMainFormShutdown::noWindowOutlivesTheMainWindow()
{
    {
        MainFormFixture f;
        f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
        // The help seam's recording is off while the help windows open and back on after the
        // close.
        qm::help_seam::record(false);
        qm::MainForm *m = f.start();
        m->ShowHelpContents();
        m->ShowHelpTopic(5000);
        f.close();
        qm::help_seam::record(true);
    }
    // Pending events are processed before every top-level widget is checked. The failure message
    // names any that is still visible.
    QApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName() + QLatin1Char(' ') + w->windowTitle()));
}

// A session manager's save request runs the shut-down's saving steps and
// nothing else; with messages sent to standard error, a book that cannot be
// written stops nothing.
void TestMainFormShutdown::sessionSaveKeepsTheWindow()
{
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    f.setSetting(QStringLiteral("deffolder"), QStringLiteral("Sent"));
    qm::MainForm *m = f.start();
    const QString book = f.progDir() + QStringLiteral("addrbooks/myaddrbk.csv");
    // Marks the book so the saved file can be recognised.
    m->MSFlexGrid1->setTextMatrix(1, 0, QStringLiteral("Sessioned"));
    m->CheckGotoInbox->setValue(0);
    m->SaveSession();
    QVERIFY(qm::test::readFile(book).contains("Sessioned"));
    QCOMPARE(f.iniValue("Settings", "gotoinbox"), QStringLiteral("0"));
    QCOMPARE(f.iniValue("Settings", "deffolder"), QStringLiteral("Sent"));
    QCOMPARE(f.iniValue("Settings", "lastaddressbk"), book);
    // The window stays shown and loaded, with its timer still running, after the save.
    QVERIFY(m->isVisible());
    QVERIFY(!m->unloaded());
    QVERIFY(m->Timer2->isEnabled());

    QVERIFY(qm::test::makeUnwritable(book));
    m->CheckGotoInbox->setValue(1);
    // With messages sent to standard error, the failed book write shows no message box, and the
    // settings are still written.
    qm::SetMessagesToStandardError(true);
    m->SaveSession();
    qm::SetMessagesToStandardError(false);
    QCOMPARE(f.iniValue("Settings", "gotoinbox"), QStringLiteral("1"));
    f.close();
}

// A session manager's save request saves what is typed in the template
// dialog as the lost display does: when Save takes it, without a question;
// otherwise Save's refusal goes to standard error and nothing is written.
void TestMainFormShutdown::sessionSaveKeepsTypedTemplate_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("the chosen template") << QStringLiteral("example.txt");
    QTest::newRow("a new one without a name") << QString();
}

void TestMainFormShutdown::sessionSaveKeepsTypedTemplate()
{
    QFETCH(QString, name);
    MainFormFixture f;
    f.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    qm::MainForm *m = f.start();
    const QString templates = f.progDir() + QStringLiteral("templates/");
    const QByteArray before = qm::test::readFile(templates + QStringLiteral("example.txt"));
    QVERIFY(before.startsWith("Hello from Quillmate\r\n"));
    bool ran = false;
    // The dialog is modal, so the steps run from a zero timer inside its event loop. The guard
    // unloads the dialog even when a QVERIFY returns early, which ends showModal.
    QTimer::singleShot(0, m, [&] {
        auto close = qScopeGuard([] { qm::DialogTemplate::unload(); });
        qm::DialogTemplate *d = qm::DialogTemplate::instance();
        QVERIFY(d);
        // In the unnamed row, the name box is emptied, so Save has nothing to write to.
        if (name.isEmpty())
            d->Combo1->setText(name);
        d->Text1->setText(QStringLiteral("Session subject"));
        QVERIFY(d->template_edited);
        qm::SetMessagesToStandardError(true);
        m->SaveSession();
        qm::SetMessagesToStandardError(false);
        // The dialog stays as it was; only a saved template counts as unchanged.
        QCOMPARE(qm::DialogTemplate::instance(), d);
        // template_edited clears only when Save wrote the template.
        QCOMPARE(d->template_edited, name.isEmpty());
        ran = true;
    });
    qm::DialogTemplate::showModal(m);
    QVERIFY(ran);
    const QByteArray after = qm::test::readFile(templates + QStringLiteral("example.txt"));
    if (name.isEmpty())
        QCOMPARE(after, before);
    else
        QVERIFY2(after.startsWith("Session subject\r\n"), after.constData());
    // Neither row creates another file in the templates directory.
    QCOMPARE(QDir(templates).entryList(QDir::Files), QStringList{QStringLiteral("example.txt")});
    f.close();
}

QM_WEB_TEST_MAIN(TestMainFormShutdown)
#include "tst_mainform_shutdown.moc"

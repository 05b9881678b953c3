// The template dialog and the main window's commands that open it, on a real
// main window with the fixture compose pages of both services.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"

#include "automation/sitepages.h"
#include "mainwindow/dialogtemplate.h"
#include "mainwindow/formemail.h"
#include "platform/controls.h"
#include "platform/helpviewer.h"
#include "platform/msgbox.h"
#include "platform/webbrowser.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace qm;
using namespace qm::test;

namespace {

const QString kQuestion = QStringLiteral("Do you want to save your changes to this email template?");
const QString kNoName = QStringLiteral("You must give the email template a name.");
const QString kNoSubject = QStringLiteral("You must specify a subject.");
const QString kNoBody = QStringLiteral("You must enter some body text.");
const QString kBadName =
    QStringLiteral("An email template name cannot contain \"/\", \"\\\", \"..\" or control characters.");
const QString kSelect = QStringLiteral("You must select a template.");
const QString kExampleSubject = QStringLiteral("Hello from Quillmate");

// Counts how often a template dialog is shown.
class ShowSpy : public QObject
{
public:
    int shown = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<DialogTemplate *>(o))
            ++shown;
        return false;
    }
};

} // namespace

class TestTemplatesWeb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void openLoadsChosenTemplate();
    void saveAndReload();
    void saveNameRule_data();
    void saveNameRule();
    void saveRefused_data();
    void saveRefused();
    void saveWriteFailure();
    void yesWithRefusedSave_data();
    void yesWithRefusedSave();
    void question_data();
    void question();
    void captureAndInsert_data();
    void captureAndInsert();
    void useTemplate_data();
    void useTemplate();
    void useNewlySavedTemplate();
    void paletteAroundDialog_data();
    void paletteAroundDialog();
    void cancelledWait_data();
    void cancelledWait();
    // Last: it closes the main window.
    void mainWindowClosedDuringInsert();

private:
    // The shipped example's body as a load gives it: ending with CR LF.
    QString exampleBody() const
    {
        QString body = QString::fromLatin1(m_example.mid(m_example.indexOf("\r\n") + 2));
        return body.endsWith(QStringLiteral("\r\n")) ? body : body + QStringLiteral("\r\n");
    }
    QString templates() const { return m_fixture->progDir() + QStringLiteral("templates/"); }
    // Mail tab on the service's inbox, compose tab on a fresh compose page.
    void prepareCompose(const QString &service);
    QString field(QLatin1String ComposeFormNames::*name) const;
    void setField(QLatin1String ComposeFormNames::*name, const QString &text);
    // Opens the dialog with command and runs steps inside it once it shows;
    // a dialog still open after them is closed without a question.
    void inDialog(const std::function<void(DialogTemplate *)> &steps);

    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
    QByteArray m_example;
    QString m_service = QStringLiteral("yahoo");
    ShowSpy m_spy;
};

void TestTemplatesWeb::initTestCase()
{
    m_fixture = std::make_unique<MainFormFixture>();
    m_fixture->setSetting(QStringLiteral("gotoinbox"), QStringLiteral("0"));
    m = m_fixture->start();
    QVERIFY(m);
    m->resize(1000, 700);
    QVERIFY(waitUntilIdle(m->WebBrowser1));
    m_example = readFile(templates() + "example.txt", "<unreadable>");
    QVERIFY(m_example.startsWith(kExampleSubject.toLatin1() + "\r\n"));
    qApp->installEventFilter(&m_spy);
}

void TestTemplatesWeb::cleanupTestCase()
{
    qApp->removeEventFilter(&m_spy);
    m_fixture.reset();
}

void TestTemplatesWeb::init()
{
    // The templates folder and both lists as the start-up leaves them with
    // only the shipped example.
    QDir dir(templates());
    for (const QFileInfo &fi : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (fi.isDir())
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
    QFile f(templates() + "example.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(m_example);
    f.close();
    for (ComboBox *c : {m->ComboTemplate, m->ComboTemplate2}) {
        c->Clear();
        c->AddItem(QStringLiteral("example.txt"));
        c->setListIndex(0);
    }
    msgbox_seam::clear();
    // A question nobody expected keeps the dialog open rather than hanging.
    msgbox_seam::setAutoAnswer(MsgAnswer::Cancel);
    help_seam::clear();
    m_spy.shown = 0;
}

void TestTemplatesWeb::cleanup()
{
    DialogTemplate::unload();
    m->UnloadAddressPalette();
    msgbox_seam::clear();
    FixtureServer::instance().resetRoutes();
    m->did_insert = false;
    m->user_clicked_cancel = false;
}

void TestTemplatesWeb::prepareCompose(const QString &service)
{
    m_service = service;
    QVERIFY(showInboxAndCompose(m, inboxOf(service), composeOf(service)));
}

QString TestTemplatesWeb::field(QLatin1String ComposeFormNames::*name) const
{
    return composeField(m->WebBrowser3, m_service, name);
}

void TestTemplatesWeb::setField(QLatin1String ComposeFormNames::*name, const QString &text)
{
    setComposeField(m->WebBrowser3, m_service, name, text);
}

void TestTemplatesWeb::inDialog(const std::function<void(DialogTemplate *)> &steps)
{
    bool ran = false;
    QPointer<QTimer> poll = new QTimer(this);
    poll->setInterval(10);
    connect(poll, &QTimer::timeout, this, [&] {
        DialogTemplate *d = DialogTemplate::instance();
        if (!d || !d->isVisible())
            return;
        poll->stop();
        ran = true;
        steps(d);
        DialogTemplate::unload();
    });
    poll->start();
    m->CommandTemplate_Click();
    delete poll.data();
    QVERIFY2(ran, "the dialog was not shown");
    QVERIFY(!DialogTemplate::instance());
}

void TestTemplatesWeb::openLoadsChosenTemplate()
{
    // Combo1 lists the main window's entries in sorted order, without empty ones.
    for (const QString &name : {QStringLiteral("b.txt"), QString(), QStringLiteral("A.txt")})
        m->ComboTemplate->AddItem(name);
    inDialog([&](DialogTemplate *d) {
        QCOMPARE(d->windowTitle(), "Email Template");
        QCOMPARE(entries(d->Combo1), QStringList({"A.txt", "b.txt", "example.txt"}));
        QCOMPARE(d->Combo1->Text(), "example.txt");
        QCOMPARE(d->Text1->Text(), kExampleSubject);
        QCOMPARE(d->Text2->Text(), exampleBody());
        QVERIFY(!d->template_edited);
        QCOMPARE(d->x(), 0);
        QVERIFY(msgbox_seam::shownTexts().isEmpty());

        d->Command2->click();
        QCOMPARE(help_seam::calls().size(), 1);
        QCOMPARE(help_seam::calls().first().topic, 5001);
        QCOMPARE(help_seam::calls().first().window, "proc1");

        // Close on an unchanged template closes at once.
        d->CancelButton->click();
        QVERIFY(!d->isVisible());
    });
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    QCOMPARE(m_spy.shown, 1);
}

void TestTemplatesWeb::saveAndReload()
{
    const QString name = QString::fromUtf8("Grüße");
    const QString subject = QString::fromUtf8("Für dich");
    const QString body = QString::fromUtf8("Zeile 1\r\n\r\nZeile 3 €");
    const QString file = templates() + name + ".txt";
    inDialog([&](DialogTemplate *d) {
        d->Command1->click(); // New
        d->Combo1->setText(name);
        d->Text1->setText(subject);
        d->Text2->setText(body);
        QVERIFY(d->template_edited);
        d->OKButton->click();
        QVERIFY(!d->template_edited);
        QCOMPARE(readFile(file, "<unreadable>"), QByteArray("F\xFCr dich\r\nZeile 1\r\n\r\nZeile 3 \x80"));
        QCOMPARE(d->Combo1->Text(), name);
        QCOMPARE(entries(d->Combo1), QStringList({"example.txt", name + ".txt"}));

        // Another template, then this one again: the body comes back with a
        // line end after its last line, and saving keeps that.
        d->Combo1->setListIndex(0);
        QCOMPARE(d->Text1->Text(), kExampleSubject);
        d->Combo1->setListIndex(1);
        QCOMPARE(d->Text1->Text(), subject);
        QCOMPARE(d->Text2->Text(), body + "\r\n");
        QVERIFY(!d->template_edited);
        d->OKButton->click();
        QCOMPARE(readFile(file, "<unreadable>"), QByteArray("F\xFCr dich\r\nZeile 1\r\n\r\nZeile 3 \x80\r\n"));
        QCOMPARE(entries(d->Combo1).size(), 2);
    });
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    QCOMPARE(entries(m->ComboTemplate), QStringList({"example.txt", name + ".txt"}));
    QCOMPARE(entries(m->ComboTemplate2), QStringList({"example.txt", name + ".txt"}));
}

void TestTemplatesWeb::saveNameRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("added");
    QTest::newRow("extension added") << "Letter" << "Letter.txt" << true;
    QTest::newRow("upper-case extension kept") << "Letter.TXT" << "Letter.TXT" << true;
    QTest::newRow(".txt inside") << "notes.txt.old" << "notes.txt.old" << true;
    QTest::newRow("listed name") << "example" << "example.txt" << false;
    // The list comparison counts letter case.
    QTest::newRow("listed name in other case") << "EXAMPLE" << "EXAMPLE.txt" << true;
    QTest::newRow("sorts first") << "Aardvark" << "Aardvark.txt" << true;
}

void TestTemplatesWeb::saveNameRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QFETCH(bool, added);
    inDialog([&](DialogTemplate *d) {
        d->Combo1->setText(typed);
        d->Text1->setText("Subject");
        d->Text2->setText("Body");
        d->OKButton->click();
        QCOMPARE(readFile(templates() + file, "<unreadable>"), QByteArray("Subject\r\nBody"));
        QCOMPARE(entries(d->Combo1).contains(file), true);
        QCOMPARE(entries(d->Combo1).size(), added ? 2 : 1);
    });
    QVERIFY(msgbox_seam::shownTexts().isEmpty());
    if (added) {
        // At the end of the unsorted list, in order in the sorted one.
        QCOMPARE(entries(m->ComboTemplate), QStringList({"example.txt", file}));
        QStringList sorted{"example.txt", file};
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(entries(m->ComboTemplate2), sorted);
    } else {
        QCOMPARE(entries(m->ComboTemplate), QStringList{"example.txt"});
        QCOMPARE(entries(m->ComboTemplate2), QStringList{"example.txt"});
    }
}

void TestTemplatesWeb::saveRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no name") << "" << "S" << "B" << kNoName << "Combo1";
    QTest::newRow("blank name") << "   " << "S" << "B" << kNoName << "Combo1";
    QTest::newRow("slash") << "../escape" << "S" << "B" << kBadName << "Combo1";
    QTest::newRow("backslash") << "..\\escape" << "S" << "B" << kBadName << "Combo1";
    QTest::newRow("dot dot") << ".." << "S" << "B" << kBadName << "Combo1";
    QTest::newRow("tab") << "a\tb" << "S" << "B" << kBadName << "Combo1";
    QTest::newRow("no subject") << "Letter" << "" << "B" << kNoSubject << "Text1";
    QTest::newRow("blank subject") << "Letter" << "  " << "B" << kNoSubject << "Text1";
    QTest::newRow("no body") << "Letter" << "S" << "" << kNoBody << "Text2";
    QTest::newRow("blank body") << "Letter" << "S" << "   " << kNoBody << "Text2";
}

void TestTemplatesWeb::saveRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    inDialog([&](DialogTemplate *d) {
        d->Command1->click();
        d->Combo1->setText(name);
        d->Text1->setText(subject);
        d->Text2->setText(body);
        d->OKButton->click();
        QCOMPARE(msgbox_seam::shownTexts(), QStringList{message});
        QVERIFY(d->isVisible());
        QVERIFY(d->template_edited);
        QWidget *focused = d->focusWidget();
        QVERIFY(focused);
        if (focused == d->Combo1->lineEdit())
            focused = d->Combo1;
        QCOMPARE(focused->objectName(), focus);
    });
    QCOMPARE(QDir(templates()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"example.txt"});
    QVERIFY(!QFileInfo::exists(m_fixture->progDir() + "escape.txt"));
    QVERIFY(!QFileInfo::exists(m_fixture->progDir() + "escape"));
    QCOMPARE(entries(m->ComboTemplate), QStringList{"example.txt"});
}

void TestTemplatesWeb::saveWriteFailure()
{
    const QString kFailed = QStringLiteral("Unable to save the email template \"Busy.txt\".");
    QVERIFY(QDir(templates()).mkdir("Busy.txt"));
    inDialog([&](DialogTemplate *d) {
        d->Combo1->setText("Busy");
        d->Text1->setText("S");
        d->Text2->setText("B");
        d->OKButton->click();
        QCOMPARE(msgbox_seam::shownTexts(), QStringList{kFailed});
        QVERIFY(d->template_edited);
        QCOMPARE(entries(d->Combo1), QStringList{"example.txt"});

        // Yes to the question, and the write fails again: the dialog stays
        // with its changes.
        msgbox_seam::setNextAnswers({MsgAnswer::Yes});
        d->CancelButton->click();
        QVERIFY(d->isVisible());
        QCOMPARE(d->Text1->Text(), "S");
        msgbox_seam::setNextAnswers({MsgAnswer::No});
        d->CancelButton->click();
        QVERIFY(!d->isVisible());
    });
    QCOMPARE(msgbox_seam::shownTexts(), QStringList({kFailed, kQuestion, kFailed, kQuestion}));
    QCOMPARE(entries(m->ComboTemplate), QStringList{"example.txt"});
    QCOMPARE(entries(m->ComboTemplate2), QStringList{"example.txt"});
}

void TestTemplatesWeb::yesWithRefusedSave_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("refusal");
    for (const char *command : {"close", "new", "insert"}) {
        QTest::addRow("%s, no name", command) << command << "" << "Meeting" << "Line one" << kNoName;
        QTest::addRow("%s, blank name", command) << command << "  " << "Meeting" << "Line one" << kNoName;
        QTest::addRow("%s, no subject", command) << command << "Letter" << "" << "Line one" << kNoSubject;
        QTest::addRow("%s, no body", command) << command << "Letter" << "Meeting" << " " << kNoBody;
    }
    QTest::newRow("close, bad name") << "close" << "a/b" << "Meeting" << "Line one" << kBadName;
}

// Yes to the question runs Save; a save it refuses keeps the dialog open with
// the changes, so the user can mend what the message names.
void TestTemplatesWeb::yesWithRefusedSave()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, refusal);
    if (command == u"insert")
        prepareCompose(QStringLiteral("yahoo"));
    bool stillOpen = false;
    inDialog([&](DialogTemplate *d) {
        d->Command1->click(); // New: nothing changed yet, nothing asked
        d->Combo1->setText(name);
        d->Text1->setText(subject);
        d->Text2->setText(body);
        msgbox_seam::setNextAnswers({MsgAnswer::Yes, MsgAnswer::OK});
        QPushButton *button = command == u"close" ? d->CancelButton
            : command == u"new"                   ? d->Command1
                                                  : d->Command4;
        button->click();
        stillOpen = d->isVisible();
        QCOMPARE(d->Combo1->Text(), name);
        QCOMPARE(d->Text1->Text(), subject);
        QCOMPARE(d->Text2->Text(), body);
        QVERIFY(d->template_edited);
        // Mended and saved, Close goes on without a further question.
        d->Combo1->setText(QStringLiteral("Mended"));
        d->Text1->setText(QStringLiteral("Meeting"));
        d->Text2->setText(QStringLiteral("Line one"));
        msgbox_seam::setNextAnswers({MsgAnswer::Yes});
        d->CancelButton->click();
        QVERIFY(!d->isVisible());
    });
    QVERIFY(stillOpen);
    QCOMPARE(msgbox_seam::shownTexts(), (QStringList{kQuestion, refusal, kQuestion}));
    QCOMPARE(readFile(templates() + "Mended.txt", "<unreadable>"), QByteArray("Meeting\r\nLine one"));
    if (command == u"insert")
        QCOMPARE(field(&ComposeFormNames::subject), subject);
}

void TestTemplatesWeb::question_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("answer"); // a MsgAnswer; ignored when nothing is asked
    QTest::addColumn<bool>("open");  // the dialog is open afterwards
    QTest::addColumn<bool>("saved");

    const int yes = int(MsgAnswer::Yes), no = int(MsgAnswer::No), cancel = int(MsgAnswer::Cancel);
    for (const char *command : {"close", "new", "insert"}) {
        const bool isNew = QByteArray(command) == "new";
        QTest::addRow("%s unchanged", command) << command << false << cancel << isNew << false;
        QTest::addRow("%s yes", command) << command << true << yes << isNew << true;
        QTest::addRow("%s no", command) << command << true << no << isNew << false;
        QTest::addRow("%s cancel", command) << command << true << cancel << true << false;
    }
}

void TestTemplatesWeb::question()
{
    QFETCH(QString, command);
    QFETCH(bool, edit);
    QFETCH(int, answer);
    QFETCH(bool, open);
    QFETCH(bool, saved);
    if (command == u"insert")
        prepareCompose(QStringLiteral("yahoo"));
    const QString subject = kExampleSubject + (edit ? " (edited)" : "");
    bool stillOpen = false;
    inDialog([&](DialogTemplate *d) {
        if (edit)
            d->Text1->setText(subject);
        msgbox_seam::setNextAnswers({MsgAnswer(answer)});
        QPushButton *button = command == u"close" ? d->CancelButton
            : command == u"new"                   ? d->Command1
                                                  : d->Command4;
        button->click();
        stillOpen = d->isVisible();
        if (command == u"new") {
            const bool wentOn = !(edit && MsgAnswer(answer) == MsgAnswer::Cancel);
            QCOMPARE(d->Combo1->Text().isEmpty(), wentOn);
            QCOMPARE(d->Text1->Text().isEmpty(), wentOn);
            QCOMPARE(d->Text2->Text().isEmpty(), wentOn);
            // The fields held text, so emptying them is a change: closing now asks.
            QVERIFY(d->template_edited);
        } else if (stillOpen) {
            QCOMPARE(d->Text1->Text(), subject);
            QVERIFY(d->template_edited);
        }
    });
    QCOMPARE(stillOpen, open);
    QCOMPARE(msgbox_seam::shownTexts(), edit ? QStringList{kQuestion} : QStringList());
    QCOMPARE(readFile(templates() + "example.txt", "<unreadable>").startsWith(subject.toLatin1() + "\r\n"),
             saved || !edit);
    // Insert puts the template into the compose page before it asks.
    if (command == u"insert")
        QCOMPARE(field(&ComposeFormNames::subject), subject);
}

void TestTemplatesWeb::captureAndInsert_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("yahoo") << "yahoo";
    QTest::newRow("hotmail") << "hotmail";
}

void TestTemplatesWeb::captureAndInsert()
{
    QFETCH(QString, service);
    prepareCompose(service);
    setField(&ComposeFormNames::to, "kept to");
    setField(&ComposeFormNames::cc, "kept cc");
    setField(&ComposeFormNames::bcc, "kept bcc");
    setField(&ComposeFormNames::subject, "Typed subject");
    setField(&ComposeFormNames::body, QString::fromUtf8("Line one\nLine two ü"));
    m->TabStrip2->selectTab(3); // the saved-messages tab: both fills go to the compose tab

    inDialog([&](DialogTemplate *d) {
        d->Command3->click();
        QCOMPARE(d->Text1->Text(), "Typed subject");
        QCOMPARE(d->Text2->Text(), QString::fromUtf8("Line one\r\nLine two ü"));
        QVERIFY(d->template_edited);
        QVERIFY(msgbox_seam::shownTexts().isEmpty());
        QVERIFY(d->isVisible());

        d->Text1->setText("For <<First Name>>");
        d->Text2->setText("Dear <<First Name>>,\r\nBye");
        msgbox_seam::setNextAnswers({MsgAnswer::No});
        d->Command4->click();
        QVERIFY(!d->isVisible());
    });
    QCOMPARE(msgbox_seam::shownTexts(), QStringList{kQuestion});
    QCOMPARE(m->TabStrip2->SelectedIndex(), 2);
    QCOMPARE(field(&ComposeFormNames::subject), "For <<First Name>>");
    QCOMPARE(field(&ComposeFormNames::body), "Dear <<First Name>>,\nBye");
    QCOMPARE(field(&ComposeFormNames::to), "kept to");
    QCOMPARE(field(&ComposeFormNames::cc), "kept cc");
    QCOMPARE(field(&ComposeFormNames::bcc), "kept bcc");
    // Nothing was saved.
    QCOMPARE(readFile(templates() + "example.txt", "<unreadable>"), m_example);
}

void TestTemplatesWeb::useTemplate_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("chosen"); // "" for none
    QTest::addColumn<bool>("present");   // the chosen file is still there
    QTest::newRow("yahoo") << "yahoo" << "example.txt" << true;
    QTest::newRow("hotmail") << "hotmail" << "example.txt" << true;
    QTest::newRow("none chosen") << "yahoo" << "" << true;
    QTest::newRow("file gone") << "hotmail" << "example.txt" << false;
}

void TestTemplatesWeb::useTemplate()
{
    QFETCH(QString, service);
    QFETCH(QString, chosen);
    QFETCH(bool, present);
    prepareCompose(service);
    setField(&ComposeFormNames::subject, "typed");
    setField(&ComposeFormNames::body, "typed body");
    if (chosen.isEmpty())
        m->ComboTemplate->setListIndex(-1);
    if (!present)
        QVERIFY(QFile::remove(templates() + chosen));

    m->Command4_Click();

    QCOMPARE(m_spy.shown, 0);
    QVERIFY(!DialogTemplate::instance());
    if (chosen.isEmpty()) {
        QCOMPARE(msgbox_seam::shownTexts(), QStringList{kSelect});
    } else if (!present) {
        QCOMPARE(msgbox_seam::shownTexts(), QStringList{"Unable to open the email template \"example.txt\"."});
    } else {
        QVERIFY(msgbox_seam::shownTexts().isEmpty());
        QCOMPARE(field(&ComposeFormNames::subject), kExampleSubject);
        QCOMPARE(field(&ComposeFormNames::body), lf(exampleBody()));
        QCOMPARE(field(&ComposeFormNames::to), "");
        return;
    }
    // Nothing went into the compose page.
    QCOMPARE(field(&ComposeFormNames::subject), "typed");
    QCOMPARE(field(&ComposeFormNames::body), "typed body");
}

void TestTemplatesWeb::useNewlySavedTemplate()
{
    // Saved under a name that sorts before the listed ones: last in the main
    // window's list, first in the dialog's.
    inDialog([&](DialogTemplate *d) {
        d->Combo1->setText("Aardvark");
        d->Text1->setText("About aardvarks");
        d->Text2->setText("They dig.");
        d->OKButton->click();
        QCOMPARE(entries(d->Combo1).first(), "Aardvark.txt");
    });
    QCOMPARE(entries(m->ComboTemplate).last(), "Aardvark.txt");
    prepareCompose(QStringLiteral("hotmail"));
    m->ComboTemplate->setListIndex(m->ComboTemplate->ListCount() - 1);
    m->Command4_Click();
    QCOMPARE(field(&ComposeFormNames::subject), "About aardvarks");
    QCOMPARE(field(&ComposeFormNames::body), "They dig.\n");
    QCOMPARE(m_spy.shown, 1);
}

void TestTemplatesWeb::paletteAroundDialog_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("paletteOpen");
    QTest::newRow("edit, palette open") << false << true;
    QTest::newRow("edit, palette closed") << false << false;
    QTest::newRow("insert, palette open") << true << true;
    QTest::newRow("insert, palette closed") << true << false;
}

void TestTemplatesWeb::paletteAroundDialog()
{
    QFETCH(bool, insert);
    QFETCH(bool, paletteOpen);
    if (paletteOpen) {
        m->emailaddress_Click();
        QVERIFY(FormEmail::isOpen());
    }
    const QPointer<FormEmail> before = FormEmail::instance();
    if (insert) {
        prepareCompose(QStringLiteral("yahoo"));
        m->Command4_Click();
        QCOMPARE(field(&ComposeFormNames::subject), kExampleSubject);
    } else {
        inDialog([&](DialogTemplate *) { QVERIFY(!FormEmail::isOpen()); });
    }
    QCOMPARE(FormEmail::isOpen(), paletteOpen);
    if (paletteOpen) {
        // Closed and opened again: a new palette with its list built anew.
        QVERIFY(FormEmail::instance() != before.data());
        QVERIFY(before.isNull() || before->isHidden());
        QVERIFY(FormEmail::instance()->isVisible());
    }
}

void TestTemplatesWeb::cancelledWait_data()
{
    QTest::addColumn<bool>("insert");
    QTest::newRow("capture") << false;
    QTest::newRow("insert") << true;
}

void TestTemplatesWeb::cancelledWait()
{
    QFETCH(bool, insert);
    // A compose address whose page lacks the form: the fill waits.
    FixtureServer::instance().route(QStringLiteral("www.hotmail.test/cgi-bin/compose"),
                                    FixtureResponse::html("<html><body>Sign in first</body></html>"));
    prepareCompose(QStringLiteral("hotmail"));
    QTimer cancel;
    cancel.setInterval(10);
    connect(&cancel, &QTimer::timeout, this, [&] {
        if (m->PictureWait->isVisible()) {
            cancel.stop();
            m->CommandCancelWait_Click();
        }
    });
    inDialog([&](DialogTemplate *d) {
        d->Text1->setText("edited");
        msgbox_seam::setNextAnswers({MsgAnswer::No});
        cancel.start();
        (insert ? d->Command4 : d->Command3)->click();
        QVERIFY(!cancel.isActive());
        if (insert) {
            // Nothing went in, and the dialog still asks and closes.
            QVERIFY(!d->isVisible());
        } else {
            // The carriers were emptied before the fill.
            QVERIFY(d->isVisible());
            QCOMPARE(d->Text1->Text(), "");
            QCOMPARE(d->Text2->Text(), "");
        }
    });
    QCOMPARE(msgbox_seam::shownTexts(), insert ? QStringList{kQuestion} : QStringList());
    QCOMPARE(m->WebBrowser3->Document().body().innerText(), "Sign in first");
}

void TestTemplatesWeb::mainWindowClosedDuringInsert()
{
    m->emailaddress_Click();
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose"),
                                    FixtureResponse::html("<html><body>Sign in first</body></html>"));
    prepareCompose(QStringLiteral("yahoo"));
    QTimer::singleShot(200, m, [this] { m->close(); });
    m->Command4_Click();
    QVERIFY(!m->isVisible());
    QVERIFY(!DialogTemplate::instance());
    // The palette that the insert closed does not come back alone.
    QVERIFY(!FormEmail::isOpen());
}

QM_WEB_TEST_MAIN(TestTemplatesWeb)
#include "tst_templates_web.moc"

// The template dialog and its commands reached as a user reaches them: real
// clicks and keys through an X server with a window manager.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "automation/sitepages.h"
#include "mainwindow/dialogtemplate.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "platform/webbrowser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace qm;
using namespace qm::test;

namespace {

// Runs steps once a modal window of type T is up and has the focus (on a busy
// machine the window manager hands it over a while after it is shown). Its
// events run inside that window's own loop, which the action that opens it
// starts.
template <typename T>
QPointer<QTimer> whenModal(QObject *owner, std::function<void(T *)> steps)
{
    QPointer<QTimer> poll = new QTimer(owner);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, owner, [poll, steps] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible() || !w->isActiveWindow())
            return;
        poll->stop();
        poll->deleteLater();
        const QPointer<T> window(w);
        steps(w);
        // Steps that stopped early leave no window waiting for input.
        if (qobject_cast<DialogTemplate *>(w))
            DialogTemplate::unload();
        else if (auto *box = qobject_cast<QMessageBox *>(window.data()); box && box->isVisible())
            box->reject();
    });
    poll->start();
    return poll;
}

} // namespace

class TestTemplatesX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void typeAndSaveFromCtrlJ();
    void questionAnsweredInItsBox();
    void yesWithoutNameKeepsDialog();
    void useTemplateButton();

private:
    QString templates() const { return m_fixture->progDir() + QStringLiteral("templates/"); }

    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
    QByteArray m_example;
};

void TestTemplatesX11::initTestCase()
{
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    m_fixture = std::make_unique<MainFormFixture>();
    m_fixture->setSetting(QStringLiteral("gotoinbox"), QStringLiteral("0"));
    m = m_fixture->start();
    QVERIFY(m);
    m->setGeometry(60, 60, 1000, 700);
    QVERIFY(waitUntilIdle(m->WebBrowser1));
    QVERIFY(xActivate(m));
    m_example = readFile(templates() + "example.txt", "<unreadable>");
}

void TestTemplatesX11::cleanupTestCase()
{
    m_fixture.reset();
}

void TestTemplatesX11::cleanup()
{
    DialogTemplate::unload();
    msgbox_seam::clear();
    QFile f(templates() + "example.txt");
    if (f.open(QIODevice::WriteOnly))
        f.write(m_example);
}

void TestTemplatesX11::typeAndSaveFromCtrlJ()
{
    bool ran = false;
    whenModal<DialogTemplate>(this, [&](DialogTemplate *d) {
        ran = true;
        QVERIFY(xActivate(d));
        QCOMPARE(d->Text1->Text(), "Hello from Quillmate");
        QVERIFY(xClick(d->Command1)); // New: nothing changed, so nothing is asked
        QVERIFY(d->Combo1->Text().isEmpty());
        QVERIFY(d->Combo1->lineEdit()->hasFocus());

        QVERIFY(xClick(d->Text1));
        QVERIFY(xType(QStringLiteral("Meeting")));
        QVERIFY(xKey(Qt::Key_Tab));
        QVERIFY(d->Text2->hasFocus());
        QVERIFY(xType(QStringLiteral("Line one")));
        QVERIFY(xKey(Qt::Key_Return));
        QVERIFY(xType(QStringLiteral("Line two")));
        QVERIFY(d->template_edited);

        // A typed name stays as typed: neither completed to a listed one it
        // begins, nor, equal to a listed one, loading that template over what
        // was typed when the focus leaves it.
        const QStringList names{QStringLiteral("Exam"), QStringLiteral("example.txt")};
        for (const QString &name : names) {
            QVERIFY(xClick(d->Combo1->lineEdit()));
            QVERIFY(xKey(Qt::Key_A, Qt::ControlModifier));
            QVERIFY(xType(name));
            if (name == names.first()) {
                QVERIFY(xClick(d->OKButton));
            } else {
                // The focus leaves by a click, then Save by its access key,
                // which clicks the button a moment later.
                QVERIFY(xClick(d->Text2));
                QVERIFY(xKey(Qt::Key_S, Qt::AltModifier));
            }
            const QString file = name.endsWith(QLatin1String(".txt")) ? name : name + QStringLiteral(".txt");
            QTRY_COMPARE(readFile(templates() + file, "<unreadable>"), QByteArray("Meeting\r\nLine one\r\nLine two"));
            QCOMPARE(d->Combo1->Text(), name);
            QCOMPARE(d->Text1->Text(), "Meeting");
            QVERIFY(!d->template_edited);
        }

        // Picking an entry with the arrow keys loads it.
        QVERIFY(xClick(d->Combo1->lineEdit()));
        QVERIFY(xKey(Qt::Key_Down));
        QCOMPARE(d->Combo1->ListIndex(), 0);
        QCOMPARE(d->Text2->Text(), "Line one\r\nLine two\r\n");
        QVERIFY(!d->template_edited);

        QVERIFY(xKey(Qt::Key_C, Qt::AltModifier)); // Close
        QTRY_VERIFY(!d->isVisible());
    });
    QVERIFY(xKey(Qt::Key_J, Qt::ControlModifier));
    QTRY_VERIFY(ran);
    QTRY_VERIFY(!DialogTemplate::instance());
    QVERIFY(m->ComboTemplate->findText("Exam.txt", Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0);
}

void TestTemplatesX11::questionAnsweredInItsBox()
{
    bool ran = false;
    bool stayedAfterCancel = false;
    whenModal<DialogTemplate>(this, [&](DialogTemplate *d) {
        ran = true;
        QVERIFY(xActivate(d));
        QVERIFY(xClick(d->Text1));
        QVERIFY(xKey(Qt::Key_End));
        QVERIFY(xType(QStringLiteral("!")));

        // Escape asks; Cancel keeps the dialog.
        whenModal<QMessageBox>(this, [](QMessageBox *box) {
            QCOMPARE(box->text(), "Do you want to save your changes to this email template?");
            QVERIFY(xActivate(box));
            QVERIFY(xClick(box->button(QMessageBox::Cancel)));
        });
        QVERIFY(xKey(Qt::Key_Escape));
        stayedAfterCancel = d->isVisible();

        // Close asks again; Return takes the default answer, Yes, which saves.
        whenModal<QMessageBox>(this, [](QMessageBox *box) {
            QVERIFY(box->defaultButton() == box->button(QMessageBox::Yes));
            QVERIFY(xActivate(box));
            QVERIFY(xKey(Qt::Key_Return));
        });
        QVERIFY(xClick(d->CancelButton));
    });
    QVERIFY(xClick(m->CommandTemplate));
    QTRY_VERIFY(ran);
    QVERIFY(stayedAfterCancel);
    QTRY_VERIFY(!DialogTemplate::instance());
    QVERIFY(readFile(templates() + "example.txt", "<unreadable>").startsWith("Hello from Quillmate!\r\n"));
}

// Ctrl+J, New, typing, Close, Enter for Yes, then OK on the refusal: the
// dialog stays with what was typed.
void TestTemplatesX11::yesWithoutNameKeepsDialog()
{
    bool ran = false;
    bool openAfterRefusal = false;
    QString refusal;
    whenModal<DialogTemplate>(this, [&](DialogTemplate *d) {
        ran = true;
        QVERIFY(xActivate(d));
        QVERIFY(xClick(d->Command1)); // New
        QVERIFY(xClick(d->Text1));
        QVERIFY(xType(QStringLiteral("Party")));
        QVERIFY(xClick(d->Text2));
        QVERIFY(xType(QStringLiteral("Bring cake")));

        whenModal<QMessageBox>(this, [&](QMessageBox *question) {
            QCOMPARE(question->text(), "Do you want to save your changes to this email template?");
            whenModal<QMessageBox>(this, [&](QMessageBox *box) {
                refusal = box->text();
                QVERIFY(xActivate(box));
                QVERIFY(xKey(Qt::Key_Return)); // OK
            });
            QVERIFY(xActivate(question));
            QVERIFY(xKey(Qt::Key_Return)); // Yes, the default answer
        });
        QVERIFY(xClick(d->CancelButton));
        QTRY_VERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == d);
        openAfterRefusal = d->isVisible();
        QCOMPARE(d->Text1->Text(), "Party");
        QCOMPARE(d->Text2->Text(), "Bring cake");
        QVERIFY(d->template_edited);

        // A name typed now, Close and Yes save the template.
        QVERIFY(xClick(d->Combo1->lineEdit()));
        QVERIFY(xType(QStringLiteral("Party")));
        whenModal<QMessageBox>(this, [](QMessageBox *question) {
            QVERIFY(xActivate(question));
            QVERIFY(xKey(Qt::Key_Return));
        });
        QVERIFY(xClick(d->CancelButton));
        QTRY_VERIFY(!d->isVisible());
    });
    QVERIFY(xKey(Qt::Key_J, Qt::ControlModifier));
    QTRY_VERIFY(ran);
    QCOMPARE(refusal, "You must give the email template a name.");
    QVERIFY(openAfterRefusal);
    QTRY_VERIFY(!DialogTemplate::instance());
    QCOMPARE(readFile(templates() + "Party.txt", "<unreadable>"), QByteArray("Party\r\nBring cake"));
}

void TestTemplatesX11::useTemplateButton()
{
    QVERIFY(showInboxAndCompose(m, kYahooInbox, kYahooCompose));
    const int example = m->ComboTemplate->findText("example.txt");
    QVERIFY(example >= 0);
    m->ComboTemplate->setListIndex(example);

    int shown = 0;
    const QPointer<QTimer> spy = whenModal<DialogTemplate>(this, [&](DialogTemplate *) { ++shown; });
    QVERIFY(xActivate(m));
    QVERIFY(xClick(m->Command4));
    const HtmlElement subject =
        m->WebBrowser3->Document().Forms(kYahooComposeForm.form).elements(kYahooComposeForm.subject);
    QTRY_COMPARE(subject.value(), "Hello from Quillmate");
    QCOMPARE(shown, 0);
    delete spy.data();
}

QM_X11_WEB_TEST_MAIN(TestTemplatesX11)
#include "tst_templates_x11.moc"

// The store's windows as a user meets them under a real X server: the find
// window takes the keys when it is opened, and no caption of a dialog is cut
// off at the size it is shown.
#include "support/composepage.h"
#include "support/mainformfixture.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"
#include "support/xsession.h"

#include "mainwindow/dialogfind.h"
#include "mainwindow/formemail.h"
#include "mainwindow/welcome.h"
#include "platform/controls.h"
#include "platform/filedialog.h"
#include "platform/helpviewer.h"
#include "platform/flexgrid.h"
#include "platform/msgbox.h"
#include "platform/webbrowser.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

// A header row and three people; "Smith" and "Smyth" share "Sm", so typing "smy" has to pass Smith
// (row 2) and land on Smyth (row 3).
const QByteArray kBook = "\"First Name\",\"Last Name\",\"Email\",\"\"\r\n\"Ann\",\"Lee\",\"ann@x.org\",\"\"\r\n"
                         "\"Bo\",\"Smith\",\"bo@x.org\",\"\"\r\n\"Cy\",\"Smyth\",\"cy@x.org\",\"\"\r\n";

// Strips the mnemonic "&" markers Qt does not draw while keeping a doubled "&&" as one "&": "&&"
// is parked as \x01 first so the removal cannot eat it, e.g. "Save && &Close" becomes "Save &
// Close".
QString plainCaption(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The captions of the window's visible labels and buttons that do not fit the
// room their control gives them, each as "name: caption".
QStringList clippedCaptions(const QWidget *window)
{
    QStringList clipped;
    // Names a widget by its objectName, or by its class when it has none, so the failure message
    // points at the control.
    const auto report = [&clipped](const QWidget *w, const QString &caption, int needs, int has) {
        clipped << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
                       + QStringLiteral(": \"%1\" needs %2 px, has %3").arg(caption).arg(needs).arg(has);
    };
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        // Skips hidden controls and those whose top-level window is another one, such as a nested
        // dialog.
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        if (const auto *push = qobject_cast<const QPushButton *>(w)) {
            // Only text-only buttons are measured, against the width of the style's contents
            // rectangle for that button.
            if (push->text().isEmpty() || !push->icon().isNull())
                continue;
            QStyleOptionButton opt;
            opt.initFrom(push);
            opt.text = push->text();
            const int room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push).width();
            // The caption is measured without its "&" markers, since those are not drawn.
            const int needs = push->fontMetrics().horizontalAdvance(plainCaption(push->text()));
            if (needs > room)
                report(w, push->text(), needs, room);
        } else if (const auto *box = qobject_cast<const QAbstractButton *>(w)) {
            // Check boxes and radio buttons are judged by their size hint, which includes the
            // indicator; any other QAbstractButton is not checked.
            if ((qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w))
                && box->sizeHint().width() > box->width())
                report(w, box->text(), box->sizeHint().width(), box->width());
        } else if (const auto *label = qobject_cast<const QLabel *>(w)) {
            // Rich text and picture labels are skipped, since the width of their raw text is not
            // what is drawn.
            if (label->text().isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap().isNull())
                continue;
            const QRect room = label->contentsRect();
            // A wrapping label cannot be too wide, only too tall: its height at the current
            // contents width is compared with the contents height.
            if (label->wordWrap()) {
                if (label->heightForWidth(room.width()) > room.height())
                    report(w, label->text(), label->heightForWidth(room.width()), room.height());
            } else if (const int needs = label->fontMetrics().horizontalAdvance(plainCaption(label->text()));
                       needs > room.width()) {
                report(w, label->text(), needs, room.width());
            }
        }
    }
    return clipped;
}

} // namespace

class TestStoreDialogsX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void findWindowTakesTheKeys_data();
    void findWindowTakesTheKeys();
    void captionsFit_data();
    void captionsFit();
    void helpFromTemplateDialogInFront();
    void minimisedPaletteComesBack();

private:
    // Address books are written under the program directory the fixture provides.
    QString books() const { return m_fixture->progDir() + QStringLiteral("addrbooks/"); }
    bool openBook();
    bool focusCellEditor(int row, int col);

    // m_fixture owns the running main form; m only points into it and is valid from initTestCase
    // until the fixture is reset in cleanupTestCase.
    std::unique_ptr<MainFormFixture> m_fixture;
    MainForm *m = nullptr;
};

void TestStoreDialogsX11::initTestCase()
{
    // A skip in initTestCase skips every test of the class.
    if (!xAvailable())
        QSKIP("no Xvfb/openbox here");
    m_fixture = std::make_unique<MainFormFixture>();
    m_fixture->setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    m = m_fixture->start();
    QVERIFY(m);
    // The start page's arrival, and that of the inbox it leads to, set the
    // address bar; they must not do so during a test.
    QVERIFY(waitForMailTab(m, {kYahooInbox}, 30000));
    // The main window must hold the keyboard before any test sends X key events.
    QVERIFY(xActivate(m));
}

void TestStoreDialogsX11::cleanupTestCase()
{
    // The find window and the message-box seam are cleared before the fixture, which owns the main
    // form, is destroyed.
    DialogFind::unload();
    msgbox_seam::clear();
    m_fixture.reset();
}

void TestStoreDialogsX11::init()
{
    // Runs before every row: seams are reset and a find window left from the previous row is
    // unloaded and waited out, so each row starts with it closed.
    msgbox_seam::clear();
    filedialog_seam::clear();
    DialogFind::unload();
    QVERIFY(waitUntil([] { return !DialogFind::isOpen(); }));
    QVERIFY(xActivate(m));
}

bool TestStoreDialogsX11::openBook()
{
    const QString path = books() + QStringLiteral("finding.csv");
    // Returns false instead of failing here, so the caller's QVERIFY reports the test line.
    if (!writeFile(path, kBook))
        return false;
    openAddressBook(m, path);
    // Four rows: the header row plus the three people of kBook.
    return m->MSFlexGrid1->Rows() == 4;
}

bool TestStoreDialogsX11::focusCellEditor(int row, int col)
{
    FlexGrid *g = m->MSFlexGrid1;
    // Grid rows count the header row as 0 while model rows start at Ann, hence row - 1; the click
    // is followed by a wait for the cell editor to take the focus.
    return xClick(g->viewport(), g->visualRect(g->model()->index(row - 1, col)).center())
           && waitUntil([this] { return m->TextEdit->hasFocus(); });
}

void TestStoreDialogsX11::findWindowTakesTheKeys_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<bool>("minimised"); // the window manager offers to minimise the open window
    // The "again" rows open the find window from another cell and go back to the main window
    // first, so the second opening meets a window already open.
    QTest::newRow("Ctrl+G from the cell editor") << "Ctrl+G" << "cell editor" << false << false;
    QTest::newRow("Ctrl+G from the address bar") << "Ctrl+G" << "address bar" << false << false;
    QTest::newRow("toolbar find from the cell editor") << "find" << "cell editor" << false << false;
    QTest::newRow("Ctrl+G again, back in the cell editor") << "Ctrl+G" << "cell editor" << true << false;
    QTest::newRow("toolbar find again, back in the cell editor") << "find" << "cell editor" << true << false;
    QTest::newRow("Ctrl+G again, the window minimised") << "Ctrl+G" << "cell editor" << true << true;
}

void TestStoreDialogsX11::findWindowTakesTheKeys()
{
    QFETCH(QString, opener);
    QFETCH(QString, focus);
    QFETCH(bool, openBefore);
    QFETCH(bool, minimised);
    QVERIFY(openBook());
    m->find_col = 1; // the last names
    FlexGrid *g = m->MSFlexGrid1;
    // Both ways of opening return whether the X event was sent, so QVERIFY can check the call.
    const auto open = [&] {
        if (opener == u"Ctrl+G")
            return xKey(Qt::Key_G, Qt::ControlModifier);
        return xClick(m->Toolbar2->widgetForAction(m->toolbar2Button(QStringLiteral("find"))));
    };

    if (openBefore) {
        QVERIFY(focusCellEditor(2, 0)); // another cell than below: two clicks there would be a double click
        QVERIFY(open());
        QVERIFY(waitUntil([] { return DialogFind::isOpen() && DialogFind::instance()->isActiveWindow(); }));
        if (minimised) {
            // Waits for both Qt and the X server to see the window minimised, so the reopening
            // below really meets an iconic window.
            DialogFind::instance()->showMinimized();
            QVERIFY(waitUntil([] { return !DialogFind::instance()->isActiveWindow(); }));
            QVERIFY(waitUntil([] { return xWindowIconic(DialogFind::instance()); }));
        }
        QVERIFY(xActivate(m));
    }
    if (focus == u"cell editor") {
        QVERIFY(focusCellEditor(1, 0)); // Ann
    } else {
        QVERIFY(xClick(m->AddressCombo));
        QVERIFY(waitUntil([this] { return m->AddressCombo->hasFocus(); }));
    }
    // Kept to show later that no typed letter landed in the address bar.
    const QString address = m->AddressCombo->currentText();

    QVERIFY(open());
    QVERIFY(waitUntil([] { return DialogFind::isOpen(); }));
    DialogFind *find = DialogFind::instance();
    // Typing starts only once the find window is active and its text box has the focus; otherwise
    // the letters would go to the main window.
    QVERIFY(waitUntil([find] { return find->isActiveWindow() && find->Text1->hasFocus(); }));
    QVERIFY(xType(QStringLiteral("smy")));

    QVERIFY(waitUntil([find] { return find->Text1->Text() == u"smy"; }));
    // Row 3 is Cy Smyth: "smy" skips Smith, and the column stays the one set in find_col.
    QVERIFY(waitUntil([g] { return g->Row() == 3; }));
    QCOMPARE(g->Col(), 1);
    QCOMPARE(g->TextMatrix(3, 1), QStringLiteral("Smyth"));
    // Nothing typed reached the main window.
    QCOMPARE(g->TextMatrix(1, 0), QStringLiteral("Ann"));
    // The cell editor follows the grid to the found cell and holds "Smyth", not the letters typed.
    QCOMPARE(m->TextEdit->Text(), QStringLiteral("Smyth"));
    QCOMPARE(m->AddressCombo->currentText(), address);
}

void TestStoreDialogsX11::captionsFit_data()
{
    // How the user opens each window: a click on its button or menu item.
    QTest::addColumn<QString>("window");
    // Each row name is also the window title that lookAtModal waits for.
    QTest::newRow("New Address Book") << "New Address Book";
    QTest::newRow("New Folder") << "New Folder";
    QTest::newRow("Email Template") << "Email Template";
    QTest::newRow("Find Address") << "Find Address";
    QTest::newRow("Email Addresses") << "Email Addresses";
    QTest::newRow("About Quillmate") << "About Quillmate";
    QTest::newRow("Import Data") << "Import Data";
    QTest::newRow("Welcome!") << "Welcome!";
}

void TestStoreDialogsX11::captionsFit()
{
    QFETCH(QString, window);
    QVERIFY(openBook());
    QStringList clipped;
    bool looked = false;
    // Modal windows are looked at from their own event loop, then closed.
    const auto lookAtModal = [&](const QString &title) {
        // The timer is started before the click that opens the window, because a modal exec()
        // started by that click may not return until the window closes; polling every 20 ms, it
        // looks at the first active modal window with the right title, records its clipped
        // captions and closes it.
        auto *timer = new QTimer(qApp);
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [&, timer, title] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w->windowTitle() != title || !w->isActiveWindow())
                return;
            timer->stop();
            timer->deleteLater();
            clipped = clippedCaptions(w);
            looked = true;
            w->close();
        });
        timer->start();
    };

    if (window == u"New Address Book") {
        lookAtModal(window);
        QVERIFY(xClick(m->Toolbar2->widgetForAction(m->toolbar2Button(QStringLiteral("new")))));
    } else if (window == u"New Folder") {
        m->TabStrip2->selectTab(3);
        lookAtModal(window);
        QVERIFY(xClick(m->CommandAddFolder));
    } else if (window == u"Email Template") {
        lookAtModal(window);
        QVERIFY(xClick(m->CommandTemplate));
    } else if (window == u"About Quillmate") {
        lookAtModal(window);
        // Alt+H opens a menu popup; the wait keeps the A key from reaching the main window before
        // the popup is up.
        QVERIFY(xKey(Qt::Key_H, Qt::AltModifier));
        QVERIFY(waitUntil([] { return QApplication::activePopupWidget(); }));
        QVERIFY(xKey(Qt::Key_A));
    } else if (window == u"Import Data") {
        // A second book with its columns in another order; the file-dialog seam is handed its path
        // so the next file-name request returns it.
        const QByteArray other = "\"Email\",\"Name\",\"First\",\"Last\",\"\"\r\n\"x@y.org\",\"Xa\",\"X\",\"Y\",\"\"\r\n";
        const QString otherPath = books() + QStringLiteral("other.csv");
        QVERIFY(writeFile(otherPath, other));
        filedialog_seam::setNextFileName(otherPath); // the file chooser itself is Qt's
        lookAtModal(window);
        // The menu item itself; how it is reached is not what this row is about.
        QAction *import = m->menuItem(QStringLiteral("Import"));
        QVERIFY(import);
        import->trigger();
    } else if (window == u"Welcome!") {
        // The welcome dialog is built and run here directly; lookAtModal closes it, which ends
        // exec().
        DialogWelcome welcome;
        lookAtModal(window);
        welcome.exec();
    } else if (window == u"Find Address") {
        // The find window is not modal, so it is looked at directly once visible and then
        // unloaded.
        QVERIFY(xClick(m->Toolbar2->widgetForAction(m->toolbar2Button(QStringLiteral("find")))));
        QVERIFY(waitUntil([] { return DialogFind::isOpen() && DialogFind::instance()->isVisible(); }));
        clipped = clippedCaptions(DialogFind::instance());
        looked = true;
        DialogFind::unload();
    } else {
        // The remaining row is the Email Addresses palette opened with Ctrl+E; it is not modal and
        // is found among the top-level windows by its title.
        QVERIFY(xActivate(m));
        QVERIFY(xKey(Qt::Key_E, Qt::ControlModifier));
        QVERIFY(waitUntil([] { return FormEmail::isOpen(); }));
        QWidget *palette = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowTitle() == u"Email Addresses" && w->isVisible())
                palette = w;
        QVERIFY(palette);
        clipped = clippedCaptions(palette);
        looked = true;
        palette->close();
    }
    // The row ends only once the window was looked at and no modal window is left, so the next row
    // does not start with a dialog open; any clipped captions are reported joined by "; ".
    QVERIFY(waitUntil([&] { return looked && !QApplication::activeModalWidget(); }));
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
}

void TestStoreDialogsX11::helpFromTemplateDialogInFront()
{
    help_seam::record(false); // the real help window
    // The dialog is modal: its Help button is clicked from its own event loop.
    QWidget *help = nullptr;
    QString helpTitle;
    bool helpActive = false;
    bool done = false;
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->windowTitle() != u"Email Template" || !dialog->isActiveWindow())
            return;
        timer->stop();
        timer->deleteLater();
        // This wait runs inside the dialog's own event loop and gives the help window, found by
        // the object name "proc1", up to 5000 ms to show and become active.
        xClick(dialog->findChild<QPushButton *>(QStringLiteral("Command2")));
        waitUntil([&] {
            for (QWidget *w : QApplication::allWidgets())
                if (w->isWindow() && w->objectName() == u"proc1" && w->isVisible())
                    help = w;
            return help && help->isActiveWindow();
        }, 5000);
        // Read again after the wait, since its result is not kept; a timeout leaves it false.
        helpActive = help && help->isActiveWindow();
        if (help) {
            helpTitle = help->windowTitle();
            help->close();
        }
        // Rejecting the dialog ends its exec(), which lets the wait in the test body finish.
        dialog->reject();
        done = true;
    });
    timer->start();
    QVERIFY(xClick(m->CommandTemplate));
    QVERIFY(waitUntil([&] { return done && !QApplication::activeModalWidget(); }));
    help_seam::record(true);
    QVERIFY2(help, "no help window");
    QCOMPARE(helpTitle, QStringLiteral("E-mail templates"));
    QVERIFY2(helpActive, "the help window did not come to the front and take the focus");
}

void TestStoreDialogsX11::minimisedPaletteComesBack()
{
    QVERIFY(openBook());
    FormEmail::unload();
    QVERIFY(xActivate(m));
    QVERIFY(xKey(Qt::Key_E, Qt::ControlModifier));
    QVERIFY(waitUntil([] { return FormEmail::isOpen() && FormEmail::instance()->isVisible(); }));
    QPointer<FormEmail> palette = FormEmail::instance();
    // Three entries: one for each address in kBook.
    const int entries = palette->Combo1->ListCount();
    QCOMPARE(entries, 3);
    palette->showMinimized();
    // The QPointer turns null if the palette is deleted, so the waits below fail instead of
    // touching a freed window.
    QVERIFY(waitUntil([&] { return palette->isMinimized() && xWindowIconic(palette); }));
    QVERIFY(xActivate(m));

    QVERIFY(xKey(Qt::Key_E, Qt::ControlModifier));
    QVERIFY2(waitUntil([&] { return palette && !palette->isMinimized() && palette->isVisible(); }, 5000),
             "Ctrl+E left the open palette minimised");
    // Comparing the pointers shows Ctrl+E brought back the same window rather than a new one.
    QCOMPARE(FormEmail::instance(), palette.data()); // the same window, its list not rebuilt
    QCOMPARE(palette->Combo1->ListCount(), entries);
    FormEmail::unload();
}

QM_X11_WEB_TEST_MAIN(TestStoreDialogsX11)
#include "tst_storedialogs_x11.moc"

// Ticking rows of the service's message list shown in the mail tab.
#include "mainwindow/mainform.h"

#include "automation/listtick.h"
#include "automation/sitepages.h"
#include "platform/controls.h"
#include "platform/htmldom.h"
#include "platform/twips.h"
#include "platform/webbrowser.h"

#include <QMouseEvent>

namespace qm {

namespace {

const QString kName = QStringLiteral("Name");
const QString kType = QStringLiteral("Type");
const QString kChecked = QStringLiteral("Checked");
const QString kRowText = QStringLiteral("parentElement.parentElement.innerText");
const QString kRowClass = QStringLiteral("parentElement.parentElement.className");
const QString kRowOuter = QStringLiteral("parentElement.parentElement.outerHTML");
const QString kRowInner = QStringLiteral("parentElement.parentElement.innerHTML");

// The list form of the page the mail tab shows. Every later call goes through
// handles of this page, so a page that replaces it ends the command (Stale)
// instead of having its own boxes ticked.
HtmlElement listForm(WebBrowser *browser, bool yahoo)
{
    HtmlDocument doc = browser->Document();
    return yahoo ? doc.Member(kYahooListMember) : doc.Forms(kHotmailListForm);
}

// The form's message checkboxes in element order, read with the extra
// properties asked for (after Name and Type).
QList<HtmlElementRead> messageBoxes(const HtmlElement &form, bool yahoo, bool requireCheckbox,
                                    const QStringList &extra = {})
{
    QList<HtmlElementRead> boxes;
    for (const HtmlElementRead &e : form.elements().read(QStringList{kName, kType} + extra)) {
        const bool box = yahoo ? IsYahooMessageBox(e.text(0)) : IsHotmailMessageBox(e.text(0), e.text(1), requireCheckbox);
        if (box)
            boxes.push_back(e);
    }
    return boxes;
}

// The rows of the boxes: the given properties of each box's row.
QList<HtmlElementRead> rowsOf(const QList<HtmlElementRead> &boxes, const QStringList &properties)
{
    QList<HtmlElement> elements;
    elements.reserve(boxes.size());
    for (const HtmlElementRead &b : boxes)
        elements.push_back(b.element());
    return HtmlElement::readEach(elements, properties);
}

// Ticks or unticks the boxes in order, in one call. Ticking an element that
// has no checked state (a button or list of the Hotmail form) changes nothing,
// as a property set on such an element of the old document model did; any
// other failure ends the command, the earlier boxes keeping their ticks.
void tick(QList<HtmlElement> boxes, bool on)
{
    while (!boxes.isEmpty()) {
        int done = 0;
        try {
            HtmlElement::setEach(boxes, QStringLiteral("Checked"), on, &done);
            return;
        } catch (const DomError &e) {
            if (e.kind() != DomError::NoProperty)
                throw;
            boxes.remove(0, done + 1);
        }
    }
}

// Presses on the window's client surface itself; a press that a child
// control passed on (a label, a frame) stays with that control.
class SurfacePress : public QObject
{
public:
    SurfacePress(MainForm *form, QWidget *surface) : QObject(surface), m_form(form), m_surface(surface) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_surface && event->type() == QEvent::MouseButtonPress) {
            auto *press = static_cast<QMouseEvent *>(event);
            const QPoint at = press->position().toPoint();
            if (!m_surface->childAt(at)) {
                m_form->Form_MouseDown(int(press->button()), int(press->modifiers()), pxToTwips(at.x()),
                                       pxToTwips(at.y()));
                return true;
            }
        }
        return false;
    }

private:
    MainForm *m_form;
    QWidget *m_surface;
};

// What a walk picks, ticked (or unticked) in one call when the walk ends. A
// failure during the walk (a row that cannot be read) still sets the boxes
// picked before it, then ends the command.
class Picks
{
public:
    explicit Picks(bool on) : m_on(on) {}
    void add(const HtmlElement &box) { m_boxes.push_back(box); }
    qsizetype size() const { return m_boxes.size(); }

    template <typename Walk>
    void run(Walk &&walk)
    {
        try {
            walk();
        } catch (const DomError &) {
            tick(m_boxes, m_on);
            throw;
        }
        tick(m_boxes, m_on);
    }

private:
    QList<HtmlElement> m_boxes;
    bool m_on;
};

// Every command begins on the mail tab; then the service follows from its
// address.
void selectMailTab(MainForm *m)
{
    if (m->TabStrip2->SelectedIndex() != 1)
        m->TabStrip2->selectTab(1);
}

bool decideService(MainForm *m)
{
    m->quillweb = ServiceFromAddress(m->WebBrowser1->LocationURL());
    return m->quillweb == u"yahoo";
}

bool isUnreadRow(bool yahoo, const HtmlElementRead &row, int first)
{
    return yahoo ? IsUnreadYahooRow(row.text(first), row.text(first + 1)) : IsUnreadHotmailRow(row.text(first));
}

QStringList unreadProperties(bool yahoo)
{
    return yahoo ? QStringList{kRowClass, kRowOuter} : QStringList{kRowInner};
}

} // namespace

void MainForm::ListTick_Init()
{
    clientArea()->installEventFilter(new SurfacePress(this, clientArea()));
}

// Check Spam.
void MainForm::Command2_Click()
{
    selectMailTab(this);
    spam_keys = TextSpam->Text();
    SpamOptions options;
    options.pieces = SpamKeywordPieces(spam_keys);
    options.unreadOnly = CheckSpamUnread->Value() != 0;
    options.nonEnglish = CheckNonEnglish->Value() != 0;
    const bool yahoo = decideService(this);
    try {
        const QList<HtmlElementRead> boxes = messageBoxes(listForm(WebBrowser1, yahoo), yahoo, false);
        const QList<HtmlElementRead> rows =
            rowsOf(boxes, QStringList{kRowText} + (options.unreadOnly ? unreadProperties(yahoo) : QStringList()));
        Picks ticks(true);
        ticks.run([&] {
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const HtmlElementRead &row = rows.at(i);
                if (SpamTick(row.text(0), options, [&] { return isUnreadRow(yahoo, row, 1); }))
                    ticks.add(boxes.at(i).element());
            }
        });
    } catch (const DomError &) {
        // Not a message list, or the page went away: the ticks made so far stay.
    }
}

// Check Unread.
void MainForm::Command1_Click()
{
    selectMailTab(this);
    const bool yahoo = decideService(this);
    const int limit = UnreadLimit(ComboUnread->ListIndex());
    try {
        const QList<HtmlElementRead> boxes = messageBoxes(listForm(WebBrowser1, yahoo), yahoo, false);
        const QList<HtmlElementRead> rows = rowsOf(boxes, unreadProperties(yahoo));
        Picks ticks(true);
        ticks.run([&] {
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (!isUnreadRow(yahoo, rows.at(i), 0))
                    continue;
                ticks.add(boxes.at(i).element());
                if (limit > 0 && ticks.size() == limit)
                    return;
            }
        });
    } catch (const DomError &) {
    }
}

void MainForm::checkspam_Click()
{
    Command2_Click();
}

void MainForm::checkunread_Click()
{
    Command1_Click();
}

void MainForm::CheckMessageGroup()
{
    selectMailTab(this);
    const bool yahoo = decideService(this);
    try {
        const QList<HtmlElementRead> boxes = messageBoxes(listForm(WebBrowser1, yahoo), yahoo, true, {kChecked});
        GroupRun run;
        Picks ticks(true);
        ticks.run([&] {
            for (const HtmlElementRead &box : boxes) {
                if (run.visit(box.flag(2)))
                    ticks.add(box.element());
            }
        });
    } catch (const DomError &) {
    }
}

void MainForm::UncheckAllMessages()
{
    selectMailTab(this);
    const bool yahoo = decideService(this);
    try {
        const QList<HtmlElementRead> boxes = messageBoxes(listForm(WebBrowser1, yahoo), yahoo, true, {kChecked});
        Picks unticks(false);
        unticks.run([&] {
            for (const HtmlElementRead &box : boxes) {
                if (box.flag(2))
                    unticks.add(box.element());
            }
        });
    } catch (const DomError &) {
    }
}

void MainForm::checkgroup_Click()
{
    CheckMessageGroup();
}

void MainForm::uncheckall_Click()
{
    UncheckAllMessages();
}

void MainForm::Form_MouseDown(int, int, double, double)
{
    CheckMessageGroup();
}

} // namespace qm

#include "mainwindow/dialogtemplate.h"

#include "automation/composetext.h"
#include "mainwindow/formbuild.h"
#include "mainwindow/formemail.h"
#include "mainwindow/mainform.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "platform/screenfit.h"
#include "platform/twips.h"
#include "platform/vbstr.h"
#include "stores/templatefile.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace qm {

using namespace formbuild;

namespace {

const QString kSaveQuestion = QStringLiteral("Do you want to save your changes to this email template?");
const QString kNoName = QStringLiteral("You must give the email template a name.");
const QString kNoSubject = QStringLiteral("You must specify a subject.");
const QString kNoBody = QStringLiteral("You must enter some body text.");
const QString kBadName =
    QStringLiteral("An email template name cannot contain \"/\", \"\\\", \"..\" or control characters.");

// The name field of Combo1. Typed text never picks a list entry: when editing
// ends, Qt would select the entry equal to the text ignoring case, which
// would load that file over the edited template and change the typed name.
class NameEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusOutEvent(QFocusEvent *e) override
    {
        const QSignalBlocker quiet(this);
        QLineEdit::focusOutEvent(e);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            const QSignalBlocker quiet(this);
            QLineEdit::keyPressEvent(e);
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

QFont courier(const QFont &base)
{
    QFont f = base;
    f.setFamily(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(8.25);
    return f;
}

void hline(QWidget *parent, int top)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    setTwGeometry(line, 120, top, 7215, 30);
}

} // namespace

QPointer<DialogTemplate> DialogTemplate::s_open;

DialogTemplate::DialogTemplate(MainForm *form) : QDialog(form), m_form(form)
{
    setObjectName(QStringLiteral("DialogTemplate"));
    setWindowTitle(QStringLiteral("Email Template"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(form->font());
    QWidget *client = SetScrolledClient(this, QSize(twipsToPx(7905), twipsToPx(7980)));

    Frame1 = frame(client, QStringLiteral("Open Template"), "Frame1");
    setTwGeometry(Frame1, 240, 120, 3135, 975);
    Combo1 = named(new ComboBox(Frame1, true), "Combo1");
    Combo1->setEditable(true);
    Combo1->setLineEdit(new NameEdit(Combo1));
    Combo1->setCompleter(nullptr); // no completion of a typed name
    setTwGeometry(Combo1, 240, 360, 1935, 315);
    Command1 = button(Frame1, QStringLiteral("New"), "Command1");
    setTwGeometry(Command1, 2280, 360, 735, 315);

    Frame3 = frame(client, QStringLiteral("Capture From or Insert to Compose Form"), "Frame3");
    setTwGeometry(Frame3, 3480, 120, 4215, 975);
    Command3 = button(Frame3, QStringLiteral("Capture from Form <<  "), "Command3");
    setTwGeometry(Command3, 120, 360, 1815, 315);
    Command4 = button(Frame3, QStringLiteral("Insert to Form >> "), "Command4");
    setTwGeometry(Command4, 2160, 360, 1815, 315);
    // Both captions are wider than their buttons in the dialog's own font.
    QFont narrow = font();
    narrow.setStretch(QFont::Condensed);
    Command3->setFont(narrow);
    Command4->setFont(narrow);

    Frame2 = frame(client, QStringLiteral("Edit"), "Frame2");
    setTwGeometry(Frame2, 240, 1200, 7455, 6015);
    const QFont fixed = courier(font());
    hline(Frame2, 240);
    Label4 = label(Frame2, QStringLiteral("0         1         2         3         4         5         6 "),
                   "Label4");
    Label4->setFont(fixed);
    setTwGeometry(Label4, 165, 240, 7100, 240);
    Label3 = label(Frame2, QStringLiteral("012345678901234567890123456789012345678901234567890123456789012345"),
                   "Label3");
    Label3->setFont(fixed);
    setTwGeometry(Label3, 160, 480, 7100, 240);
    hline(Frame2, 720);
    Label1 = label(Frame2, QStringLiteral("Subject:"), "Label1");
    setTwGeometry(Label1, 120, 840, 2000, 240);
    Text1 = named(new TextBox(Frame2), "Text1");
    Text1->setFont(fixed);
    setTwGeometry(Text1, 120, 1080, 7215, 285);
    Label2 = label(Frame2, QStringLiteral("Body:"), "Label2");
    setTwGeometry(Label2, 120, 1440, 2000, 240);
    Text2 = named(new TextArea(Frame2), "Text2");
    Text2->setFont(fixed);
    Text2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setTabChangesFocus(true);
    setTwGeometry(Text2, 120, 1680, 7215, 4095);

    OKButton = button(client, QStringLiteral("&Save"), "OKButton");
    setTwGeometry(OKButton, 1785, 7440, 1215, 375);
    CancelButton = button(client, QStringLiteral("&Close"), "CancelButton");
    setTwGeometry(CancelButton, 3345, 7440, 1215, 375);
    CancelButton->setDefault(true);
    Command2 = button(client, QStringLiteral("&Help"), "Command2");
    setTwGeometry(Command2, 4905, 7440, 1215, 375);

    connect(Combo1, &ComboBox::Click, this, [this] { Combo1_Click(); });
    connect(Command1, &QPushButton::clicked, this, &DialogTemplate::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &DialogTemplate::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &DialogTemplate::Command4_Click);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, &DialogTemplate::CancelButton_Click);
    connect(Command2, &QPushButton::clicked, this, &DialogTemplate::Command2_Click);
    connect(Text1, &TextBox::Change, this, &DialogTemplate::Text1_Change);
    connect(Text2, &TextArea::Change, this, &DialogTemplate::Text2_Change);

    move(form->geometry().center() - rect().center());
}

void DialogTemplate::showModal(MainForm *form)
{
    QPointer<DialogTemplate> dialog = new DialogTemplate(form);
    s_open = dialog;
    dialog->Form_Load();
    if (dialog && !dialog->unloaded())
        dialog->exec();
    delete dialog.data();
}

DialogTemplate *DialogTemplate::instance()
{
    return s_open && !s_open->unloaded() ? s_open.data() : nullptr;
}

void DialogTemplate::unload()
{
    if (DialogTemplate *open = instance())
        open->closeDialog();
}

void DialogTemplate::SaveTypedText()
{
    if (DialogTemplate *open = instance(); open && open->template_edited)
        open->Save();
}

void DialogTemplate::Form_Load()
{
    setWindowIcon(QIcon());                                              // 1

    palette_was_open = 0;                                                // 2
    if (FormEmail::isOpen() && FormEmail::instance()->isVisible()) {
        m_form->UnloadAddressPalette();
        palette_was_open = 1;
    }

    Combo1->Clear();                                                     // 3
    for (int i = 0; i < m_form->ComboTemplate->ListCount(); ++i) {
        const QString name = m_form->ComboTemplate->List(i);
        if (!name.isEmpty())
            Combo1->AddItem(name);
    }

    bool loaded = false;                                                 // 4
    if (m_form->ComboTemplate->ListIndex() >= 0) {
        const QString chosen = m_form->ComboTemplate->List(m_form->ComboTemplate->ListIndex());
        for (int i = 0; i < Combo1->ListCount(); ++i) {
            if (Combo1->List(i) == chosen) {
                m_lastLoadOk = false;
                Combo1->setListIndex(i);
                loaded = m_lastLoadOk;
                break;
            }
        }
    }

    if (m_form->insert_template) {                                       // 5
        // Never shown. A template that could not be read inserts nothing,
        // so the compose page keeps what it holds.
        if (loaded)
            Command4_Click();
        else
            closeDialog();
    } else {
        move(0, y());
    }
}

bool DialogTemplate::Combo1_Click()
{
    const QString name = Combo1->List(Combo1->ListIndex());
    TemplateText t;
    m_lastLoadOk = ReadTemplateFile(TemplatesDir(m_form->main_dir) + name, &t);
    if (!m_lastLoadOk)
        MsgBox(this, QStringLiteral("Unable to open the email template \"%1\".").arg(name), MsgButtons::OK,
               MsgIcon::None, m_form->APP_NAME);
    Text1->setText(t.subject);
    Text2->setText(t.body);
    template_edited = false;
    return m_lastLoadOk;
}

void DialogTemplate::Command1_Click()
{
    if (!askToSave())
        return;
    Combo1->setCurrentIndex(-1);
    Combo1->setText(QString());
    // Only emptying a field that holds text counts as a change.
    if (!Text1->Text().isEmpty())
        Text1->setText(QString());
    if (!Text2->Text().isEmpty())
        Text2->setText(QString());
    Combo1->setFocus();
}

void DialogTemplate::Command3_Click()
{
    const QPointer<DialogTemplate> self(this);
    m_form->template_body.clear();
    m_form->template_subj.clear();
    m_form->ReplyOrForward(ComposeFillMode::ReadTemplate);
    if (!self || m_unloaded)
        return;
    Text1->setText(m_form->template_subj);
    Text2->setText(m_form->template_body);
}

void DialogTemplate::Command4_Click()
{
    const QPointer<DialogTemplate> self(this);
    m_form->template_body = Text2->Text();
    m_form->template_subj = Text1->Text();
    m_form->ReplyOrForward(ComposeFillMode::InsertTemplate);
    // Closed while the fill waited: the question was asked then.
    if (!self || m_unloaded)
        return;
    if (!askToSave())
        return;
    template_edited = false;
    closeDialog();
}

void DialogTemplate::OKButton_Click()
{
    Save();
}

DialogTemplate::SaveResult DialogTemplate::Save()
{
    auto refuse = [this](const QString &text, QWidget *field) {
        MsgBox(this, text, MsgButtons::OK, MsgIcon::None, m_form->APP_NAME);
        field->setFocus();
        return SaveResult::Refused;
    };
    const QString name = Combo1->Text();
    if (vb::LTrim(name).isEmpty())
        return refuse(kNoName, Combo1);
    if (!IsAcceptableTemplateName(name))
        return refuse(kBadName, Combo1);
    if (vb::LTrim(Text1->Text()).isEmpty())
        return refuse(kNoSubject, Text1);
    if (vb::LTrim(Text2->Text()).isEmpty())
        return refuse(kNoBody, Text2);

    const QString fileName = TemplateFileName(name);
    if (!WriteTemplateFile(TemplatesDir(m_form->main_dir) + fileName, Text1->Text(), Text2->Text())) {
        MsgBox(this, QStringLiteral("Unable to save the email template \"%1\".").arg(fileName), MsgButtons::OK,
               MsgIcon::None, m_form->APP_NAME);
        return SaveResult::WriteFailed;
    }

    bool listed = false;
    for (int i = 0; i < Combo1->ListCount() && !listed; ++i)
        listed = Combo1->List(i) == fileName;
    if (!listed) {
        m_form->ComboTemplate->AddItem(fileName);
        m_form->ComboTemplate2->AddItem(fileName);
        Combo1->AddItem(fileName);
    }
    template_edited = false;
    return SaveResult::Saved;
}

void DialogTemplate::CancelButton_Click()
{
    if (!askToSave())
        return;
    template_edited = false;
    closeDialog();
}

void DialogTemplate::Command2_Click()
{
    m_form->ShowHelpTopic(5001);
}

void DialogTemplate::Text1_Change()
{
    template_edited = true;
}

void DialogTemplate::Text2_Change()
{
    template_edited = true;
}

void DialogTemplate::Form_Unload()
{
    // Not once the main window closes (a fill that waited then ends here),
    // or the palette would stay behind alone.
    if (palette_was_open == 1 && m_form->isVisible() && !m_form->unloaded())
        m_form->emailaddress_Click();
}

void DialogTemplate::reject()
{
    CancelButton_Click();
}

bool DialogTemplate::askToSave()
{
    if (!template_edited)
        return true;
    const QPointer<DialogTemplate> self(this);
    const MsgAnswer answer = MsgBox(this, kSaveQuestion, MsgButtons::YesNoCancel, MsgIcon::None, m_form->APP_NAME,
                                    MsgAnswer::Yes);
    if (!self || m_unloaded)
        return false;
    switch (answer) {
    case MsgAnswer::Cancel:
        return false;
    case MsgAnswer::Yes:
        // A save that is refused (no name, subject or body) or whose write
        // fails keeps the dialog and its changes.
        return Save() == SaveResult::Saved;
    default:
        return true;
    }
}

void DialogTemplate::closeDialog()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    QDialog::done(QDialog::Rejected);
    Form_Unload();
}

} // namespace qm

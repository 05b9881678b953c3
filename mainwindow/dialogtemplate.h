#pragma once

#include <QDialog>
#include <QPointer>

class QGroupBox;
class QLabel;
class QPushButton;

namespace qm {

class ComboBox;
class MainForm;
class TextArea;
class TextBox;

// The e-mail template editor: opens, creates, edits and saves templates,
// captures the compose page's subject and body, and inserts the template into
// the compose page. In insert mode (MainForm::insert_template) it inserts the
// template chosen in the main window and closes without being shown.
class DialogTemplate : public QDialog
{
    Q_OBJECT

public:
    // Opens the dialog for form, modally, and returns once it is closed.
    static void showModal(MainForm *form);
    // The dialog while one is open, else nullptr.
    static DialogTemplate *instance();
    // Closes an open dialog without asking anything.
    static void unload();
    // Saves the open dialog's changed template, without a question, when Save
    // accepts it (a refusal or failure is told as Save tells it).
    static void SaveTypedText();

    QGroupBox *Frame1 = nullptr;
    ComboBox *Combo1 = nullptr;
    QPushButton *Command1 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label1 = nullptr;
    TextBox *Text1 = nullptr;
    QLabel *Label2 = nullptr;
    TextArea *Text2 = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *Command2 = nullptr;

    bool template_edited = false;
    int palette_was_open = 0;

    void Form_Load();
    // Loads the chosen entry; false (after a message) when it cannot be read.
    bool Combo1_Click();
    void Command1_Click();
    void Command3_Click();
    void Command4_Click();
    void OKButton_Click();
    void CancelButton_Click();
    void Command2_Click();
    void Text1_Change();
    void Text2_Change();
    void Form_Unload();

    bool unloaded() const { return m_unloaded; }

    enum class SaveResult { Saved, Refused, WriteFailed };
    SaveResult Save();

protected:
    // Escape and the window's close box go through Close and its question.
    void reject() override;

private:
    explicit DialogTemplate(MainForm *form);
    // The unsaved-changes question; true when the command goes on.
    bool askToSave();
    void closeDialog();

    static QPointer<DialogTemplate> s_open;
    MainForm *m_form;
    bool m_unloaded = false;
    bool m_lastLoadOk = false;
};

} // namespace qm

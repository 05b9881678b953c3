#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;

namespace qm {

class HtmlElement;
class MainForm;
class OptionButton;
class TextArea;
class WebBrowser;

// The mail-merge window: a modeless tool window that stays above the other
// windows. A pass reads the subject and body standing in the compose page,
// then fills and submits the compose form once per address row, the merge
// fields replaced by the row's cells. There is at most one; while it is
// closed nothing of it exists.
class DialogMerge : public QDialog
{
    Q_OBJECT

public:
    static bool isOpen();
    static DialogMerge *instance(); // nullptr while closed
    // Opens the window for form (building it when it is closed) and shows it.
    static void showDialog(MainForm *form);
    // Closes the window; a pass that runs ends at its next look.
    static void unload();

    QPushButton *Command5 = nullptr;     // "Help"
    QPushButton *CancelButton = nullptr; // "Close"
    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label2 = nullptr;
    OptionButton *Option1 = nullptr;
    OptionButton *Option2 = nullptr;
    QGroupBox *FrameTest = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *CommandTest = nullptr;
    QPushButton *CommandUndoTest = nullptr;
    TextArea *TextSent = nullptr;
    QPushButton *CommandHide = nullptr;
    QGroupBox *Frame3 = nullptr;
    QPushButton *CommandStart = nullptr;
    QPushButton *CommandStop = nullptr;
    QLabel *LabelNumSent = nullptr;
    QPushButton *Command1 = nullptr;     // "Show Log"

    void Form_Load();
    void CommandStart_Click();
    void CommandTest_Click();
    void CommandUndoTest_Click();
    void CommandStop_Click();
    void Command1_Click();
    void CommandHide_Click();
    void Command5_Click();
    void CancelButton_Click();

    // State of the window.
    int first_row = 0;
    int last_row = 0;
    QString saved_subj;
    QString saved_body;
    // Cc and Bcc read with the subject and body.
    QString saved_cc;
    QString saved_bcc;
    bool test_mode = false;
    bool undo_mode = false;
    bool stop_requested = false;

    // A pass is running (also while it waits).
    bool passRunning() const { return m_passDepth > 0; }

    // The failure message of a pass.
    static const QString &failureText();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit DialogMerge(MainForm *form);

    struct Pass;
    // One row of a pass; false when the pass is to end at once.
    bool runRow(Pass &pass, int row);
    // Runs pending events until done() holds; false when the pass is to end
    // at once (stopEnds: also when Stop was pressed).
    bool waitFor(Pass &pass, const std::function<bool()> &done, bool stopEnds);
    bool passGoesOn(const Pass &pass, bool stopEnds) const;
    // Submits the row's message and waits until the browser posts it.
    void submitAndWaitForPost(Pass &pass, const HtmlElement &composeForm);
    // Counts and logs the message last submitted once the browser has
    // settled on the page that follows it.
    void logSubmitted(WebBrowser *browser);
    // An undo pass: waits until a message on its way has arrived, then loads
    // the compose page the subject and body were read from when the browser
    // shows another page; false when the pass is to end at once.
    bool bringComposePageBack(Pass &pass);
    // Clears doing_merge unless a submitted message has not been posted yet.
    void clearDoingMerge();
    void setButtons(bool test, bool undoTest, bool start, bool stop);
    void showLog();

    static QPointer<DialogMerge> s_open;
    static QPointer<DialogMerge> s_closing; // closed by the user, its undo pass running
    QPointer<MainForm> m_form;
    int m_passDepth = 0;
    int m_passSerial = 0;   // raised by every pass; a pass started inside another ends the outer one
    bool m_closing = false;
    bool m_postPending = false;   // submitted, not yet seen by the before-navigate event
    bool m_unloading = false;     // closed by the program: no undo pass
    bool m_closeUndo = false;     // closed by the user mid-pass: its undo pass runs
    QString m_composeAddress;     // where the subject and body were last read
    QString m_submittedTo;        // the message submitted last, not logged yet
    QString m_submittedFrom;      // the compose address it left
    int m_sentCount = 0;
};

} // namespace qm

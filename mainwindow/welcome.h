#pragma once

#include <QDialog>

#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qm {

enum class WelcomeChoice { Yahoo, Hotmail };

// The first-run dialog that asks at which service the program should start.
class DialogWelcome : public QDialog
{
    Q_OBJECT

public:
    explicit DialogWelcome(QWidget *parent = nullptr);

    QPushButton *OKButton = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;

    void OKButton_Click();
    // The service picked with OK; empty while OK has not been pressed.
    std::optional<WelcomeChoice> choice() const { return m_choice; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // With no owner the dialog is centred on the screen.
    void centreOnScreen();
    std::optional<WelcomeChoice> m_choice;
};

// Shows the dialog modally. Returns the service picked with OK; when the
// dialog is closed without OK, the service already selected (yahooSelected)
// is returned, so the caller may select it again without changing anything.
WelcomeChoice ShowWelcomeModal(QWidget *parent, bool yahooSelected);

namespace welcome_seam {
enum class Answer { OkYahoo, OkHotmail, Close };
// While an answer is set, ShowWelcomeModal shows nothing and answers with it.
void setAnswer(std::optional<Answer> answer);
// Calls of ShowWelcomeModal answered by the seam since the last clear().
int shownCount();
void clear(); // no answer, count 0
} // namespace welcome_seam

} // namespace qm

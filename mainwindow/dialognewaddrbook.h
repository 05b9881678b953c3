#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace qm {

class MainForm;
class TextBox;

// Asks for the name of a new address book, creates it from the program
// folder's empty book and opens it.
class DialogNewAddrBook : public QDialog
{
    Q_OBJECT

public:
    explicit DialogNewAddrBook(MainForm *form);

    QLabel *Label1 = nullptr;
    TextBox *Text1 = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void Text1_Change();
    void OKButton_Click();
    void CancelButton_Click();

private:
    MainForm *form_;
};

} // namespace qm

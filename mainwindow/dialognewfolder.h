#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace qm {

class MainForm;
class TextBox;

// Asks for the name of a new saved-message folder and creates it.
class DialogNewFolder : public QDialog
{
    Q_OBJECT

public:
    explicit DialogNewFolder(MainForm *form);

    QLabel *Label1 = nullptr;
    TextBox *Text1 = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void Text1_Change();
    void CancelButton_Click();
    // Creates the folder and selects it; on failure the dialog stays open.
    void OKButton_Click();

private:
    MainForm *m_form;
};

} // namespace qm

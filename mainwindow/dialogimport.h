#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace qm {

class ComboBox;
class FlexGrid;
class MainForm;

// The import dialog: the open book's columns above a preview of the file
// being imported, whose columns the user lines up before the rows are
// appended to the address grid.
class DialogImport : public QDialog
{
    Q_OBJECT

public:
    explicit DialogImport(MainForm *form);

    QLabel *Label1 = nullptr;
    FlexGrid *MSFlexGrid2 = nullptr; // the book's columns
    QLabel *Label2 = nullptr;
    FlexGrid *MSFlexGrid1 = nullptr; // the preview
    QGroupBox *Frame1 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *Command1 = nullptr;
    ComboBox *Combo1 = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // Reads the main window's import_file into the preview. False when the
    // file could not be read whole; nothing may then be imported from it.
    bool Form_Load();
    void Command1_Click();
    void OKButton_Click();
    void CancelButton_Click();

    // Entry lines of the file shown in the preview.
    int entries() const { return entries_; }

private:
    MainForm *form_;
    int entries_ = 0;
    bool loaded_ = false;
};

} // namespace qm

/*
 * Lines up a file being imported with the open address book before its rows are appended to the
 * book. The constructor lays out the controls in twips. Form_Load must run before the dialog is
 * shown: it fills MSFlexGrid2 with the book's headers and Combo1 with one position per book
 * column, then loads the file into the MSFlexGrid1 preview. Form_Load also sets loaded_ and
 * entries_, which OKButton_Click relies on. The user moves preview columns with Command1, and
 * OKButton_Click copies the preview rows into the main window's grid.
 */
#include "mainwindow/dialogimport.h"

#include "mainwindow/formbuild.h"
#include "mainwindow/mainform.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/msgbox.h"
#include "platform/screenfit.h"
#include "platform/twips.h"
#include "stores/addressbook.h"
#include "stores/addressimport.h"
#include "stores/entrycolumns.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace qm {

using namespace formbuild;

DialogImport::DialogImport(MainForm *form)
    : QDialog(form, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      form_(form)
{
    setObjectName(QStringLiteral("DialogImport"));
    setWindowTitle(QStringLiteral("Import Data"));
    setFont(form->font()); // the main window's small font: the notice in the frame fits its three lines
    QWidget *client = SetScrolledClient(this, QSize(twipsToPx(10980), twipsToPx(6345)));

    Label1 = label(client, QStringLiteral("Import To (The data being imported must line up with these colums):"),
                   "Label1");
    // The captions get room for this font's wider text: the label runs the
    // width of the grid below it, the button grows to the left.
    setTwGeometry(Label1, 240, 120, 10575, 255);
    MSFlexGrid2 = named(new FlexGrid(client), "MSFlexGrid2");
    // Row 0 is the header row and does not scroll or take a selection.
    MSFlexGrid2->setFixedRows(1);
    setTwGeometry(MSFlexGrid2, 240, 480, 10575, 615);
    Label2 = label(client, QStringLiteral("Data being Imported:"), "Label2");
    setTwGeometry(Label2, 240, 1320, 2175, 255);
    MSFlexGrid1 = named(new FlexGrid(client), "MSFlexGrid1");
    MSFlexGrid1->setFixedRows(1);
    setTwGeometry(MSFlexGrid1, 240, 1560, 10575, 2175);

    Frame1 = frame(client, QStringLiteral("Line up Columns"), "Frame1");
    setTwGeometry(Frame1, 240, 3960, 10575, 1455);
    Label3 = label(
        Frame1,
        QStringLiteral("Before clicking the Finish Import button, you must insure that the fields (columns) line up "
                       "properly. Use the controls below to  move columns in the data file you are importing. It is "
                       "NOT necessary to line up columns which are completely blank or which contain information "
                       "you don't care about."),
        "Label3");
    Label3->setWordWrap(true);
    setTwGeometry(Label3, 240, 240, 10095, 615);
    Command1 = button(Frame1, QStringLiteral("Move Selected Column to Postion:"), "Command1");
    setTwGeometry(Command1, 2340, 840, 3675, 375);
    Combo1 = named(new ComboBox(Frame1), "Combo1");
    setTwGeometry(Combo1, 6240, 840, 855, 315);

    OKButton = button(client, QStringLiteral("Finish Import"), "OKButton");
    setTwGeometry(OKButton, 4080, 5760, 1215, 375);
    // Enter finishes the import unless another button has focus.
    OKButton->setDefault(true);
    CancelButton = button(client, QStringLiteral("Cancel"), "CancelButton");
    setTwGeometry(CancelButton, 5640, 5760, 1215, 375);
    setTabOrder(OKButton, CancelButton);
    setTabOrder(CancelButton, MSFlexGrid1);
    OKButton->setFocus();

    connect(Command1, &QPushButton::clicked, this, &DialogImport::Command1_Click);
    connect(OKButton, &QPushButton::clicked, this, &DialogImport::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &DialogImport::CancelButton_Click);
}

bool DialogImport::Form_Load()
{
    setWindowIcon(blankIcon());                                          // 1

    const FlexGrid *book = form_->MSFlexGrid1;                           // 2
    // This is -1 when the book is unsorted, so no column matches j. The sorted column shows
    // last_sort_header instead of the grid's own header text.
    const int sorted = form_->last_sort_col.value_or(-1);
    MSFlexGrid2->setRows(1);
    MSFlexGrid2->setCols(book->Cols());
    Combo1->Clear();
    for (int j = 0; j < book->Cols(); ++j) {
        // Combo index j stands for target position j, with one entry for each book column.
        Combo1->AddItem(importPositionText(j));
        MSFlexGrid2->setTextMatrix(
            0, j, importTargetHeader(j, j == sorted ? form_->last_sort_header : book->TextMatrix(0, j)));
    }
    Combo1->setListIndex(0);                                             // 3

    // The preview stays hidden while loading; if the load fails it is never shown again.
    MSFlexGrid1->hide();                                                 // 4 to 7
    // The addresses go under the column the book has for them.
    const QList<QStringList> &cells = book->cells();
    // Columns the main window does not know are passed as -1; only the email column found here is
    // used below.
    const EntryColumns at = entryColumns(cells, bookHeaderAsWritten(cells.first(), sorted, form_->last_sort_header),
                                         form_->first_col.value_or(-1), form_->last_col.value_or(-1),
                                         form_->email_col.value_or(-1));
    // entries_ receives the number of entry lines read from import_file.
    loaded_ = loadImportPreview(MSFlexGrid1, form_->import_file, &entries_, book->Cols(), at.email);
    if (!loaded_)
        return false;
    // The target grid's last column gets zero width, which hides it.
    MSFlexGrid2->setColWidth(MSFlexGrid2->Cols() - 1, 0);                // 8
    MSFlexGrid1->show();                                                 // 9
    return true;
}

void DialogImport::Command1_Click()
{
    // ListIndex is -1 when nothing is chosen.
    const int to = Combo1->ListIndex();
    if (to < 0)
        return;
    // For example, a preview with 4 columns and the sixth position chosen (to = 5) gives "only 4
    // columns … from 1 to 4". Both %1 take the same count.
    if (to >= MSFlexGrid1->Cols()) {
        // The preview has no such position: nothing is moved.
        MsgBox(this,
               QStringLiteral("The data being imported has only %1 columns. Please choose a position from 1 to %1.")
                   .arg(MSFlexGrid1->Cols()),
               MsgButtons::OK, MsgIcon::None, form_->APP_NAME);
        return;
    }
    try {
        // The preview's current column moves to the chosen index; a move the grid refuses is
        // dropped, and the dialog stays open.
        MSFlexGrid1->setColPosition(MSFlexGrid1->Col(), to);
    } catch (const GridError &) {
    }
}

void DialogImport::OKButton_Click()
{
    // loaded_ is false both when Form_Load failed and when it was never run.
    if (!loaded_) {
        MsgBox(this, QStringLiteral("Unable to read the file being imported. Nothing was imported."),
               MsgButtons::OK, MsgIcon::None, form_->APP_NAME);
        reject();
        return;
    }
    FlexGrid *book = form_->MSFlexGrid1;
    try {
        // Preview rows are mapped into rows as wide as the book. A GridError is caught here, so
        // the notice and accept() follow in every case.
        appendGridRows(book, importedRows(MSFlexGrid1->cells(), entries_, book->Cols()));
    } catch (const GridError &) {
    }
    MsgBox(this, QStringLiteral("The new data has been appended to the bottom of your address book."),
           MsgButtons::OK, MsgIcon::None, form_->APP_NAME);
    accept();
}

void DialogImport::CancelButton_Click()
{
    reject();
}

} // namespace qm

// The address book: opening and saving books, the grid and its cell editor,
// adding and deleting entries, the palette, and inserting addresses into the
// compose page.
#include "mainwindow/mainform.h"

#include "automation/sitepages.h"
#include "mainwindow/dialognewaddrbook.h"
#include "mainwindow/formemail.h"
#include "platform/controls.h"
#include "platform/filedialog.h"
#include "platform/flexgrid.h"
#include "platform/htmldom.h"
#include "platform/msgbox.h"
#include "platform/webbrowser.h"
#include "stores/addressbook.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

namespace qm {

namespace {

constexpr int kEditedCellColor = 65535; // yellow

// Runs one step of a handler that goes on when a step fails.
template <typename Step>
void step(Step &&s)
{
    try {
        s();
    } catch (const GridError &) {
    }
}

// Key presses of the cell editor and the grid's focus, handed to the form.
class AddressBookEvents : public QObject
{
public:
    explicit AddressBookEvents(MainForm *form) : QObject(form), form_(form)
    {
        setObjectName(QStringLiteral("AddressBookEvents"));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == form_->TextEdit && event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            const int key = k->key();
            if (form_->TextEdit_KeyDown(key, int(k->modifiers())) == 0)
                return true;
            // Enter and Tab type nothing into the editor.
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return form_->TextEdit_KeyPress(13) == 0;
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                return form_->TextEdit_KeyPress(9) == 0;
        } else if (watched == form_->MSFlexGrid1 && event->type() == QEvent::FocusIn) {
            form_->MSFlexGrid1_GotFocus();
        }
        return false;
    }

private:
    MainForm *form_;
};

void pressGridKey(FlexGrid *grid, Qt::Key key)
{
    grid->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &press);
}

// The label above the editor for a column: nothing when the column has no name.
QString columnLabel(const QString &header)
{
    const QString label = editorColumnLabel(header);
    return label.chopped(1).trimmed().isEmpty() ? QString() : label;
}

// Loads the current cell into the editor; nothing is loaded while no book is open.
void loadCellEditor(MainForm *m)
{
    FlexGrid *grid = m->MSFlexGrid1;
    if (!m->book_read_complete || grid->Row() < grid->FixedRows())
        return;
    // Loading writes nothing: the editor takes the cell before it may change it.
    m->edit_row = -1;
    m->edit_col = -1;
    step([&] { m->TextEdit->setText(grid->Text()); });
    step([&] { m->LabelEdit->setText(columnLabel(grid->TextMatrix(0, grid->Col()))); });
    m->edit_row = grid->Row();
    m->edit_col = grid->Col();
}

const QString kOpenTitle = QStringLiteral("Open Address List");
const QString kBookFilter = QStringLiteral("Address Book (*.csv);;Tab Delimited Text File (*.txt)");

} // namespace

void MainForm::connectAddressBook()
{
    if (findChild<QObject *>(QStringLiteral("AddressBookEvents"), Qt::FindDirectChildrenOnly))
        return;
    connect(MSFlexGrid1, &FlexGrid::Click, this, &MainForm::MSFlexGrid1_Click);
    connect(MSFlexGrid1, &FlexGrid::DblClick, this, &MainForm::MSFlexGrid1_DblClick);
    connect(MSFlexGrid1, &FlexGrid::EnterCell, this, &MainForm::MSFlexGrid1_EnterCell);
    connect(MSFlexGrid1, &FlexGrid::LeaveCell, this, &MainForm::MSFlexGrid1_LeaveCell);
    connect(MSFlexGrid1, &FlexGrid::MouseDown, this, &MainForm::MSFlexGrid1_MouseDown);
    connect(MSFlexGrid1, &FlexGrid::SelChange, this, &MainForm::MSFlexGrid1_SelChange);
    connect(TextEdit, &TextBox::Change, this, &MainForm::TextEdit_Change);
    auto *events = new AddressBookEvents(this);
    TextEdit->installEventFilter(events);
    MSFlexGrid1->installEventFilter(events);
}

// ---- book files ----

void MainForm::Open_CSV()
{
    connectAddressBook();
    if (!SaveAddressList(true))                                          // 1
        return; // the typed rows stay in the grid

    const bool paletteWasOpen = FormEmail::isOpen();                     // 2
    if (paletteWasOpen)
        UnloadAddressPalette();

    QString path = open_book;                                            // 3
    if (path.isEmpty()) {
        path = getOpenFileName(this, kOpenTitle, main_dir + QStringLiteral("addrbooks/"), kBookFilter);
        if (path.isEmpty())
            return;
    }
    if (path.isEmpty() || path.contains(u'*'))                           // 4
        return;

    step([&] { resetGridForBook(MSFlexGrid1); });                        // 5, 6
    MSFlexGrid1->hide();
    LabelBkName->setText(QStringLiteral(" Address Book:  ") + bookDisplayName(path)); // 7
    book_read_complete = false;
    unloadCellEditor();                                                  // 8
    open_address_book = path;                                            // 9
    proj = path;
    last_sort_col = -1;
    blank_entry_row = -1;
    open_book_rows.clear();

    AddressBookData book;                                                // 10
    if (!readAddressBook(path, &book)) {
        // Stays cleared and hidden: nothing is added to it or saved over the file.
        const QString text = QFileInfo::exists(path)
                                 ? QStringLiteral("Unable to read the address book ") + bookDisplayName(path)
                                       + QStringLiteral(". It was left unchanged.")
                                 : QStringLiteral("The address book ") + bookDisplayName(path)
                                       + QStringLiteral(" does not exist.");
        MsgBox(this, text, MsgButtons::OK, MsgIcon::None, APP_NAME);
        return;
    }
    open_book_encoding = book.encoding;
    open_book_kind = book.kind;
    open_book_hint = book.hint;
    open_book_stamp = book.stamp;
    open_book_rows = book.cells;

    // A book without entries still gets one empty entry row, so the editor
    // always has an entry to write into and never edits the column names.
    if (book.cells.size() < 2) {
        book.cells.append(QStringList(book.cols));
        blank_entry_row = 1;
    }
    fillGridFromBook(MSFlexGrid1, book);                                 // 11, 12, 15
    first_col = book.firstCol;
    last_col = book.lastCol;
    email_col = book.emailCol;                                           // 13, 14
    if (!book.emailFound)
        MsgBox(this, QStringLiteral("Warning: Your address book does not appear to contain any email addresses."),
               MsgButtons::OK, MsgIcon::None, APP_NAME);
    last_sort_header = MSFlexGrid1->TextMatrix(0, 0);                    // 16
    last_sort_col = 0;
    book_read_complete = true;
    MSFlexGrid1->show();                                                 // 17

    if (paletteWasOpen)                                                  // 18
        emailaddress_Click();
}

bool MainForm::SaveAddressList(bool askToDrop)
{
    // Only a book that was read to its end is written: a grid without a book
    // takes no typing.
    if (open_address_book.isEmpty() || !book_read_complete)
        return true;
    const QList<QStringList> &grid = MSFlexGrid1->cells();
    QList<QStringList> typedRows;
    if (blank_entry_row > 0 && blank_entry_row < grid.size()) {
        typedRows = grid;
        typedRows.removeAt(blank_entry_row);
    }
    const QList<QStringList> &rows = typedRows.isEmpty() ? grid : typedRows;
    const int sortCol = last_sort_col.value_or(-1);
    // A book nobody changed stays as it is on disk, whoever wrote it last.
    if (!bookRowsChanged(rows, sortCol, last_sort_header, open_book_rows))
        return true;
    // What the change check compares with from now on.
    const auto takeRowsAsTheBook = [&] {
        open_book_rows = rows;
        open_book_rows.first() = bookHeaderAsWritten(rows.first(), sortCol, last_sort_header);
    };
    const QString name = bookDisplayName(open_address_book);
    const QString changedElsewhere = name + QStringLiteral(" was changed by another program since it was opened.");
    QString target = open_address_book;
    if (changedOnDisk(open_address_book, open_book_stamp)) {
        // Nobody is there to answer (the session ends): the other program's
        // file stays, the rows typed here go beside it.
        if (MessagesToStandardError())
            target = unsavedBookPath(open_address_book, QDateTime::currentDateTime());
        else if (MsgBox(this, changedElsewhere + QStringLiteral(" Save your changes over it?"), MsgButtons::YesNo,
                        MsgIcon::Question, APP_NAME, MsgAnswer::No)
                 != MsgAnswer::Yes)
            return true;
    }
    BookEncoding encoding = open_book_encoding;
    if (!writeAddressBook(target, open_book_kind, rows, sortCol, last_sort_header, &encoding, open_book_hint)) {
        const QString failed = QStringLiteral("Unable to save the address book ") + name
                               + QStringLiteral(". Your changes to it were not saved.");
        if (!askToDrop || MessagesToStandardError()) {
            MsgBox(this, failed, MsgButtons::OK, MsgIcon::None, APP_NAME);
            return false;
        }
        if (MsgBox(this, failed + QStringLiteral(" Close it all the same and lose them?"), MsgButtons::YesNo,
                   MsgIcon::Question, APP_NAME, MsgAnswer::No)
            != MsgAnswer::Yes)
            return false;
        // Given up: no later save point asks about these rows again.
        takeRowsAsTheBook();
        return true;
    }
    if (target != open_address_book) {
        MsgBox(this, changedElsewhere + QStringLiteral(" Your changes were saved in ") + target + u'.', MsgButtons::OK,
               MsgIcon::None, APP_NAME);
        return true;
    }
    open_book_encoding = encoding;
    open_book_stamp = bookStamp(open_address_book);
    takeRowsAsTheBook();
    return true;
}

void MainForm::NewAddressBook()
{
    if (!SaveAddressList(true))
        return; // the typed rows stay in the grid
    DialogNewAddrBook dialog(this);
    dialog.exec();
}

void MainForm::FileNewProject_Click()
{
    NewAddressBook();
}

void MainForm::OpenProject_Click()
{
    // The menu item does what the toolbar's "open" button does.
    open_book.clear();
    Open_CSV();
}

// ---- the grid and its cell editor ----

void MainForm::unloadCellEditor()
{
    edit_row = -1;
    edit_col = -1;
    TextEdit->setText(QString());
    LabelEdit->setText(QString());
    step([&] { MSFlexGrid1->setCellBackColor(0); });
}

void MainForm::MSFlexGrid1_Click()
{
    loadCellEditor(this);
    step([&] { MSFlexGrid1->setCellBackColor(kEditedCellColor); });
    TextEdit->setFocus();
}

void MainForm::MSFlexGrid1_DblClick()
{
    Web_InsertField(0);
}

void MainForm::MSFlexGrid1_EnterCell()
{
    loadCellEditor(this);
    step([&] { MSFlexGrid1->setCellBackColor(kEditedCellColor); });
    if (!find_active) {
        TextEdit->setFocus();
        TextEdit->end(false);
    }
}

void MainForm::MSFlexGrid1_LeaveCell()
{
    step([&] { MSFlexGrid1->setCellBackColor(0); });
}

void MainForm::MSFlexGrid1_GotFocus()
{
    step([&] { MSFlexGrid1->setCellBackColor(kEditedCellColor); });
}

void MainForm::MSFlexGrid1_SelChange()
{
}

void MainForm::MSFlexGrid1_MouseDown(int, int, double, double y)
{
    FlexGrid *grid = MSFlexGrid1;
    bool onHeader = false;
    step([&] { onHeader = y <= grid->CellHeight(); });                   // 1
    if (!onHeader)
        return;
    step([&] { grid->setCellBackColor(0); });                            // 2
    // The rows move under the editor: the click that follows loads it again.
    unloadCellEditor();
    // A column without a name loses its mark too.
    if (last_sort_col.value_or(-1) >= 0)                                 // 3
        step([&] { grid->setTextMatrix(0, last_sort_col.value_or(-1), last_sort_header); });

    const int col = grid->Col();
    const auto sortBy = [&](int how, const char *mark) {
        QList<int> fromRows;
        step([&] { grid->Sort(how, &fromRows); });
        if (blank_entry_row > 0 && !fromRows.isEmpty())
            blank_entry_row = int(fromRows.indexOf(blank_entry_row));
        sort_dir = how;
        step([&] { grid->setTextMatrix(0, col, QLatin1String(mark) + last_sort_header); });
    };
    if (last_sort_col == col) {                                          // 4
        if (sort_dir == FlexGrid::SortAscending)
            sortBy(FlexGrid::SortDescending, kSortMarkDescending);
        else
            sortBy(FlexGrid::SortAscending, kSortMarkAscending);
    } else {                                                             // 5
        step([&] { last_sort_header = grid->TextMatrix(0, col); });
        last_sort_col = col;
        sortBy(FlexGrid::SortAscending, kSortMarkAscending);
    }
}

void MainForm::TextEdit_Change()
{
    // Only the cell loaded into the editor takes its text; row 0 holds the
    // column names and is never loaded.
    FlexGrid *grid = MSFlexGrid1;
    if (!book_read_complete || edit_row < 1 || grid->Row() != edit_row || grid->Col() != edit_col)
        return;
    step([&] {
        const QString text = editorCellText(TextEdit->Text(), grid->Text());
        if (grid->Text() == text)
            return;
        grid->setText(text);
        if (edit_row == blank_entry_row)
            blank_entry_row = -1; // typed into: it is the user's entry now
    });
}

int MainForm::TextEdit_KeyDown(int keyCode, int shift)
{
    FlexGrid *grid = MSFlexGrid1;
    const bool shifted = shift & Qt::ShiftModifier;
    try {
        if (keyCode == Qt::Key_Right || (keyCode == Qt::Key_Tab && shift == 0)) {   // 1
            pressGridKey(grid, Qt::Key_Right);
            return 0;
        }
        if (keyCode == Qt::Key_Left) {                                               // 2
            pressGridKey(grid, Qt::Key_Left);
            return 0;
        }
        if (keyCode == Qt::Key_Backtab || (keyCode == Qt::Key_Tab && shifted)) {     // 3
            grid->setFocus();
            if (grid->Col() == 0)
                return keyCode;
            grid->setCol(grid->Col() - 1);
            MSFlexGrid1_Click();
            if (grid->Col() < grid->LeftCol())
                grid->setLeftCol(grid->Col());
            return 0;
        }
        if (keyCode == Qt::Key_Up) {                                                 // 4
            if (grid->Row() < 2)
                return keyCode;
            grid->setRow(grid->Row() - 1);
            MSFlexGrid1_Click();
            if (grid->Row() < grid->TopRow())
                grid->setTopRow(grid->Row());
            return 0;
        }
        if (keyCode == Qt::Key_Down || keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter) { // 5
            if (grid->Row() == grid->Rows() - 1) {
                AddAddressRow();
                return keyCode;
            }
            grid->setRow(grid->Row() + 1);
            MSFlexGrid1_Click();
            if (!grid->RowIsVisible(grid->Row()))
                grid->setTopRow(grid->Row());
            return 0;
        }
    } catch (const GridError &) {
        return 0;
    }
    return keyCode;
}

int MainForm::TextEdit_KeyPress(int keyAscii)
{
    return (keyAscii == 13 || keyAscii == 9) ? 0 : keyAscii;
}

// ---- row commands ----

void MainForm::AddAddressRow()
{
    if (!book_read_complete)
        return;
    FlexGrid *grid = MSFlexGrid1;
    grid->AddItem(QString());
    grid->setRow(grid->Rows() - 1);
    grid->setTopRow(grid->Rows() - 1);
    MSFlexGrid1_Click();
}

void MainForm::DeleteSelectedAddresses()
{
    FlexGrid *grid = MSFlexGrid1;
    const int first = std::max(std::min(grid->Row(), grid->RowSel()), grid->FixedRows());
    const int last = std::max(grid->Row(), grid->RowSel());
    if (last < first)
        return;
    if (last != first
        && MsgBox(this, QStringLiteral("Delete the selected addresses?"), MsgButtons::YesNo, MsgIcon::Question,
                  APP_NAME, MsgAnswer::Yes)
               == MsgAnswer::No)
        return;
    try {
        // The grid keeps one entry row: deleting every entry leaves one empty.
        const int entries = grid->Rows() - grid->FixedRows();
        const int count = last - first + 1;
        for (int i = 0; i < std::min(count, entries - 1); ++i)
            grid->RemoveItem(first);
        if (count >= entries)
            for (int c = 0; c < grid->Cols(); ++c)
                grid->setTextMatrix(first, c, QString());
        if (count >= entries || (blank_entry_row >= first && blank_entry_row <= last))
            blank_entry_row = -1;
        else if (blank_entry_row > last)
            blank_entry_row -= count;
        const int row = first < grid->Rows() ? first : first - 1;
        grid->setRow(row);
        grid->setTopRow(row);
    } catch (const GridError &) {
    }
    MSFlexGrid1_Click();
}

void MainForm::newaddress_Click()
{
    AddAddressRow();
}

void MainForm::deleteadd_Click()
{
    DeleteSelectedAddresses();
}

// ---- the address palette ----

void MainForm::CommandTo_Click()
{
    emailaddress_Click();
}

void MainForm::emailaddress_Click()
{
    FormEmail::showPalette(this);
}

void MainForm::UnloadAddressPalette()
{
    FormEmail::unload();
}

// ---- inserting addresses into the compose page ----

void MainForm::Web_InsertField(int which)
{
    WebBrowser *target = nullptr;
    const int tab = TabStrip2->SelectedIndex();
    if (tab == 2)
        target = WebBrowser3;
    else if (tab == 1 && WebBrowser1->LocationURL().toLower().contains(QLatin1String("compose")))
        target = WebBrowser1;
    if (!target) {
        // The compose page is not in view: show it and insert once it has
        // loaded, or at once into the message the user kept there.
        TabStrip2->selectTab(2);
        if (!compose_form_kept || TabStrip2->SelectedIndex() != 2) {
            to_retry = true;
            to_retry_which = which;
            return;
        }
        target = WebBrowser3;
    }

    to_retry = false;
    try {
        quillweb = ServiceFromAddress(WebBrowser1->LocationURL());
        const ComposeFormNames &names = ComposeFormFields(quillweb);
        QString fieldName;
        switch (which) {
        case 0:
        case 10: fieldName = names.to; break;
        case 1: fieldName = names.cc; break;
        case 2: fieldName = names.bcc; break;
        default: throw DomError(DomError::NotFound, QStringLiteral("no field for this target"));
        }
        const HtmlElement field = target->Document().Forms(names.form).elements(fieldName);
        QString t = field.value();
        if (which == 10) {
            t = joinAddress(t, FormEmail::pickedAddress());
        } else {
            const int col = email_col.value_or(-1);
            const int first = std::min(MSFlexGrid1->Row(), MSFlexGrid1->RowSel());
            const int last = std::max(MSFlexGrid1->Row(), MSFlexGrid1->RowSel());
            for (int r = first; r <= last; ++r)
                t = joinAddress(t, MSFlexGrid1->TextMatrix(r, col));
        }
        field.setValue(t);
    } catch (const std::runtime_error &) { // DomError, GridError
        MsgBox(this, QStringLiteral("Unable to insert address. Are you sure the Compose screen is displayed in your browser?"),
               MsgButtons::OK, MsgIcon::None, APP_NAME);
    }
}

void MainForm::inserto_Click()
{
    Web_InsertField(0);
}

void MainForm::insertcc_Click()
{
    Web_InsertField(1);
}

void MainForm::insertbcc_Click()
{
    Web_InsertField(2);
}

} // namespace qm

// Adding the sender of the displayed message, finding addresses and importing
// them from another file.
#include "mainwindow/mainform.h"

#include "automation/sender.h"
#include "automation/sitepages.h"
#include "mainwindow/dialogfind.h"
#include "mainwindow/dialogimport.h"
#include "mainwindow/formemail.h"
#include "platform/controls.h"
#include "platform/filedialog.h"
#include "platform/flexgrid.h"
#include "platform/htmldom.h"
#include "platform/msgbox.h"
#include "platform/webbrowser.h"
#include "stores/addressbook.h"
#include "stores/entrycolumns.h"

#include <QFileInfo>

#include <algorithm>

namespace qm {

namespace {

const QString kImportTitle = QStringLiteral("Import Address List");
const QString kImportFilter = QStringLiteral("Address Book (*.csv);;Tab Delimited Text File (*.txt)");

} // namespace

// Copies the ten header labels, plain and spaced, into one value so that FindMessageSender
// searches the message text with the same labels the form holds.
HeaderLabelTables MainForm::labelTables() const
{
    HeaderLabelTables t;
    t.label_from = label_from;
    t.label_to = label_to;
    t.label_reply = label_reply;
    t.label_subject = label_subject;
    t.label_date = label_date;
    t.label_from_spaced = label_from_spaced;
    t.label_to_spaced = label_to_spaced;
    t.label_reply_spaced = label_reply_spaced;
    t.label_subject_spaced = label_subject_spaced;
    t.label_date_spaced = label_date_spaced;
    return t;
}

// ---- the sender of the displayed message ----

void MainForm::AddSenderToAddressBook()
{
    if (!book_read_complete)
        return; // no book is open to take the sender
    try {
        // The step numbers on the right give the command's order; tab 1 is made current before the
        // text of WebBrowser1 is read.
        if (TabStrip2->SelectedIndex() != 1)                                     // 1
            TabStrip2->selectTab(1);
        // The whole visible text of the displayed page is what the sender is looked for in; a
        // DomError here lands in the catch below and ends the command without a message.
        const QString text = WebBrowser1->Document().body().innerText();         // 2
        // Panel 2 is cleared first, so an earlier "Addr Added" does not stay up when this attempt
        // adds nothing.
        setPanelText(2, QString());                                              // 3
        // quillweb is a shared member, so this also changes the service that later commands see.
        quillweb = ServiceFromAddress(WebBrowser1->LocationURL());               // 4
        const std::optional<SenderEntry> sender =                                // 5 to 9
            FindMessageSender(quillweb, text, labelTables(), &lang, num_lang);
        FlexGrid *grid = MSFlexGrid1;
        // Each part goes under the book's own column for it.
        const QList<QStringList> &cells = grid->cells();
        // A column index left unset is passed as -1; an at.email below zero means the book has no
        // e-mail column.
        const EntryColumns at =
            entryColumns(cells, bookHeaderAsWritten(cells.first(), last_sort_col.value_or(-1), last_sort_header),
                         first_col.value_or(-1), last_col.value_or(-1), email_col.value_or(-1));
        if (!sender) {
            MsgBox(this, QStringLiteral("Unable to locate address. Are you sure a message is displayed?"),
                   MsgButtons::OK, MsgIcon::None, APP_NAME);
        } else if (at.email < 0 && !sender->address.isEmpty()) {
            MsgBox(this, QStringLiteral("The address book ") + bookDisplayName(open_address_book)
                       + QStringLiteral(" has no column for e-mail addresses. The sender was not added."),
                   MsgButtons::OK, MsgIcon::None, APP_NAME);
        } else {
            const QStringList row = entryRow(grid->Cols(), at, sender->first, sender->last, sender->name,
                                             sender->address);                   // 10
            grid->AddItem(row.join(u'\t'));
            grid->setRow(grid->Rows() - 1);
            // The cursor goes to the e-mail cell, else to the larger of the name and first-name
            // columns; with email -1, name 2 and first 1 it lands on column 2, and with all of
            // them negative on column 0.
            grid->setCol(at.email >= 0 ? at.email : std::max({at.name, at.first, 0}));
            grid->setTopRow(grid->Rows() - 1);
            setPanelText(2, QStringLiteral("Addr Added"));                       // 11
        }
        // Runs whether or not a row was added.
        MSFlexGrid1_Click();                                                     // 12
        // An open address palette is closed and opened again, so it is rebuilt after the change.
        if (FormEmail::isOpen()) {
            UnloadAddressPalette();
            emailaddress_Click();
        }
    } catch (const std::runtime_error &) { // DomError, GridError: the command ends here
    }
}

void MainForm::addfrommsg_Click()
{
    AddSenderToAddressBook();
}

// ---- finding ----

void MainForm::ShowFindAddress()
{
    try {
        DialogFind::showFor(this);
    } catch (const GridError &) {
    }
}

void MainForm::findaddress_Click()
{
    ShowFindAddress();
}

// ---- importing ----

void MainForm::ImportAddressList()
{
    // The dialog opens where the last import was chosen, as a reused dialog would.
    static QString lastDir;
    if (!book_read_complete)
        return; // no book is open to take the addresses
    // The open book is saved before anything is imported into it.
    SaveAddressList();                                                           // 1
    // Cleared first, so after a cancelled choice it holds no path from an earlier import.
    import_file.clear();                                                         // 2
    const QString dir = lastDir.isEmpty() ? main_dir + QStringLiteral("addrbooks/") : lastDir;
    const QString path = getOpenFileName(this, kImportTitle, dir, kImportFilter); // 3
    if (path.isEmpty())                                                          // 4
        return;
    import_file = path;
    // The folder is remembered as soon as a file is chosen, even if it turns out to be unreadable
    // below.
    lastDir = QFileInfo(path).absolutePath();
    DialogImport dialog(this);
    // When Form_Load returns false, the dialog is never shown.
    if (!dialog.Form_Load()) {
        MsgBox(this, QStringLiteral("Unable to read the file being imported. Nothing was imported."),
               MsgButtons::OK, MsgIcon::None, APP_NAME);
        return;
    }
    // After an import typing changes no cell until one is loaded.
    if (dialog.exec() == QDialog::Accepted)
        unloadCellEditor();
}

void MainForm::Import_Click()
{
    ImportAddressList();
}

} // namespace qm

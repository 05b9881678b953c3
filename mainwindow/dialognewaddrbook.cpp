#include "mainwindow/dialognewaddrbook.h"

#include "mainwindow/formbuild.h"
#include "mainwindow/mainform.h"
#include "platform/controls.h"
#include "platform/screenfit.h"
#include "platform/msgbox.h"
#include "platform/textfile.h"
#include "platform/twips.h"
#include "stores/addressbook.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace qm {

using namespace formbuild;

DialogNewAddrBook::DialogNewAddrBook(MainForm *form)
    : QDialog(form, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      form_(form)
{
    setObjectName(QStringLiteral("DialogNewAddrBook"));
    setWindowTitle(QStringLiteral("New Address Book"));
    setFont(form->font()); // the main window's small font: the caption of Label1 fits
    QWidget *client = SetScrolledClient(this, QSize(twipsToPx(3810), twipsToPx(1245)));
    setWindowIcon(blankIcon());

    Label1 = label(client, QStringLiteral("Address Book Name:"), "Label1");
    setTwGeometry(Label1, 120, 240, 1815, 255);
    Text1 = named(new TextBox(client), "Text1");
    setTwGeometry(Text1, 120, 480, 1815, 315);
    OKButton = button(client, QStringLiteral("OK"), "OKButton");
    setTwGeometry(OKButton, 2280, 120, 1215, 375);
    OKButton->setDefault(true);
    OKButton->setEnabled(false);
    CancelButton = button(client, QStringLiteral("Cancel"), "CancelButton");
    setTwGeometry(CancelButton, 2280, 600, 1215, 375);
    setTabOrder(Text1, OKButton);
    setTabOrder(OKButton, CancelButton);
    Text1->setFocus();

    connect(Text1, &TextBox::Change, this, &DialogNewAddrBook::Text1_Change);
    connect(OKButton, &QPushButton::clicked, this, &DialogNewAddrBook::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &DialogNewAddrBook::CancelButton_Click);
}

void DialogNewAddrBook::Text1_Change()
{
    OKButton->setEnabled(!Text1->Text().isEmpty());
}

void DialogNewAddrBook::OKButton_Click()
{
    // A name that could reach outside the address-book folder is not a valid file name here.
    const QString path = newAddressBookPath(form_->main_dir, Text1->Text());
    const auto cannotCreate = [this] {
        MsgBox(this,
               QStringLiteral("Unable to create address book. Please check to make sure you have entered a "
                              "valid file name."),
               MsgButtons::OK, MsgIcon::None, form_->APP_NAME);
    };
    if (path.isEmpty()) {
        cannotCreate();
        return;
    }
    if (QFileInfo::exists(path)
        && MsgBox(this, QStringLiteral("An address book with this name already exists. Do you want to overwrite it?"),
                  MsgButtons::YesNo, MsgIcon::Question, form_->APP_NAME, MsgAnswer::No)
               != MsgAnswer::Yes)
        return;
    // The empty book replaces the file in one step; when it cannot be read the
    // file stays as it was (and opening it shows what it holds). A book that
    // cannot be written there is not opened: the open book stays.
    QFile blank(form_->main_dir + QStringLiteral("blank.dat"));
    if (blank.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = blank.readAll();
        if (!writeFileAtomic(path, bytes)) {
            cannotCreate();
            return;
        }
    }
    form_->open_book = path;
    form_->Open_CSV();
    form_->open_book.clear();
    accept();
}

void DialogNewAddrBook::CancelButton_Click()
{
    reject();
}

} // namespace qm

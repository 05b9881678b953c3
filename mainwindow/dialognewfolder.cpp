#include "mainwindow/dialognewfolder.h"

#include "mainwindow/formbuild.h"
#include "mainwindow/mainform.h"
#include "platform/controls.h"
#include "platform/msgbox.h"
#include "platform/screenfit.h"
#include "platform/twips.h"
#include "stores/savedmessage.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace qm {

using namespace formbuild;

namespace {

// The last entry of the list equal to name ignoring case, -1 when none.
int findFolder(const ComboBox *list, const QString &name)
{
    int found = -1;
    for (int i = 0; i < list->ListCount(); ++i) {
        if (list->List(i).compare(name, Qt::CaseInsensitive) == 0)
            found = i;
    }
    return found;
}

int findFolder(const ListBox *list, const QString &name)
{
    int found = -1;
    for (int i = 0; i < list->ListCount(); ++i) {
        if (list->List(i).compare(name, Qt::CaseInsensitive) == 0)
            found = i;
    }
    return found;
}

} // namespace

DialogNewFolder::DialogNewFolder(MainForm *form) : QDialog(form), m_form(form)
{
    setWindowTitle(QStringLiteral("New Folder"));
    setWindowIcon(QIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QWidget *client = SetScrolledClient(this, QSize(twipsToPx(3825), twipsToPx(1305)));

    Label1 = new QLabel(QStringLiteral("Folder Name:"), client);
    setTwGeometry(Label1, 240, 360, 1815, 255);
    Text1 = named(new TextBox(client), "Text1");
    setTwGeometry(Text1, 240, 600, 1815, 315);

    OKButton = button(client, QStringLiteral("OK"), "OKButton");
    setTwGeometry(OKButton, 2400, 240, 1215, 375);
    OKButton->setDefault(true);
    OKButton->setEnabled(false);
    CancelButton = button(client, QStringLiteral("Cancel"), "CancelButton");
    setTwGeometry(CancelButton, 2400, 720, 1215, 375);

    connect(Text1, &TextBox::Change, this, &DialogNewFolder::Text1_Change);
    connect(OKButton, &QPushButton::clicked, this, &DialogNewFolder::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &DialogNewFolder::CancelButton_Click);

    if (form)
        move(form->geometry().center() - rect().center());
}

void DialogNewFolder::Text1_Change()
{
    OKButton->setEnabled(!Text1->Text().isEmpty());
}

void DialogNewFolder::CancelButton_Click()
{
    reject();
}

void DialogNewFolder::OKButton_Click()
{
    const QString typed = Text1->Text();
    const bool created = IsAcceptableNewFolderName(typed, ListFolderNames(m_form->main_dir))
        && QDir(StoreDir(m_form->main_dir)).mkdir(typed);
    if (!created) {
        MsgBox(this,
               QStringLiteral("Unable to create directory. Please check to make sure you have entered a valid "
                              "directory name."),
               MsgButtons::OK, MsgIcon::None, m_form->APP_NAME);
        return;
    }
    m_form->FillFolderLists();
    m_form->ComboFolders->setListIndex(findFolder(m_form->ComboFolders, typed));
    m_form->ComboFolders2->setListIndex(findFolder(m_form->ComboFolders2, typed));
    accept();
}

} // namespace qm

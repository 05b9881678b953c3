#include "mainwindow/dialogfind.h"

#include "mainwindow/formbuild.h"
#include "mainwindow/mainform.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/screenfit.h"
#include "platform/twips.h"
#include "platform/webbrowser.h"

#include <QCloseEvent>
#include <QLabel>

namespace qm {

using namespace formbuild;

QPointer<DialogFind> DialogFind::s_open;

DialogFind::DialogFind(MainForm *form)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      form_(form)
{
    setObjectName(QStringLiteral("DialogFind"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Find Address"));
    QWidget *client = SetScrolledClient(this, QSize(twipsToPx(5325), twipsToPx(465)));

    Label1 = label(client, QStringLiteral("Find:"), "Label1");
    // Wide enough for the caption in this font: up to the text box.
    setTwGeometry(Label1, 120, 120, 465, 255);
    Text1 = named(new TextBox(client), "Text1");
    setTwGeometry(Text1, 600, 120, 2295, 285);
    Label2 = label(client, QStringLiteral("in:"), "Label2");
    setTwGeometry(Label2, 3120, 120, 255, 255);
    Combo1 = named(new ComboBox(client), "Combo1");
    setTwGeometry(Combo1, 3480, 120, 1815, 315);
    setTabOrder(Text1, Combo1);

    connect(Text1, &TextBox::Change, this, &DialogFind::Text1_Change);
    connect(Combo1, &ComboBox::Click, this, &DialogFind::Combo1_Click);
    // A main window that goes away takes the find window with it.
    connect(form, &QObject::destroyed, this, &QWidget::close);
}

bool DialogFind::isOpen() { return !s_open.isNull(); }

DialogFind *DialogFind::instance() { return s_open.data(); }

void DialogFind::showFor(MainForm *form)
{
    DialogFind *find = s_open.data();
    if (!find) {
        find = new DialogFind(form);
        s_open = find;
        find->Form_Load();
        find->show();
    }
    // Shown or already open, the window takes the keys: what the user types
    // next is the search text, not an edit of the current cell.
    if (find->isMinimized())
        find->showNormal();
    find->raise();
    find->activateWindow();
    find->Text1->setFocus();
}

void DialogFind::unload()
{
    if (DialogFind *find = s_open.data())
        find->close();
}

void DialogFind::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    if (s_open == this)
        s_open.clear();
    QWidget::closeEvent(event);
}

void DialogFind::Form_Load()
{
    loading_ = true;
    Combo1->Clear();
    const FlexGrid *grid = form_->MSFlexGrid1;
    const int sorted = form_->last_sort_col.value_or(-1);
    for (int c = 0; c < grid->Cols(); ++c)
        Combo1->AddItem(c == sorted ? form_->last_sort_header : grid->TextMatrix(0, c));
    if (Combo1->ListCount() > form_->find_col && form_->find_col >= 0) {
        Combo1->setListIndex(form_->find_col);
    } else {
        Combo1->setListIndex(0);
        form_->find_col = 0;
    }
    // The client area's top at its design place; the left edge where the mail
    // browser stands in the main window, taken as a place on the screen.
    setGeometry(twipsToPx(twLeft(form_->WebBrowser1)), twipsToPx(3630), width(), height());
    loading_ = false;
}

void DialogFind::Combo1_Click()
{
    if (loading_)
        return;
    form_->find_col = Combo1->ListIndex();
    Text1->setFocus();
}

void DialogFind::Text1_Change()
{
    if (!form_)
        return;
    const int col = form_->find_col;
    form_->find_active = true;
    const QString text = Text1->Text();
    if (text.isEmpty())
        return;

    FlexGrid *grid = form_->MSFlexGrid1;
    const QString wanted = text.toLower();
    const QList<QStringList> &cells = grid->cells();
    for (qsizetype r = 1; r < cells.size(); ++r) {
        const QStringList &row = cells.at(r);
        if (col < 0 || col >= row.size())
            return;
        if (row.at(col).left(wanted.size()).toLower() != wanted)
            continue;
        // Each step on its own: one the grid refuses leaves the others.
        const int found = int(r);
        try { grid->setRow(found); } catch (const GridError &) {}
        try { grid->setCol(col); } catch (const GridError &) {}
        try { grid->setTopRow(found); } catch (const GridError &) {}
        if (col > 2) {
            try { grid->setLeftCol(col); } catch (const GridError &) {}
        }
        return;
    }
}

void DialogFind::Form_Unload()
{
    if (form_)
        form_->find_active = false;
}

} // namespace qm

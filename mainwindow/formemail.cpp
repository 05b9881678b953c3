#include "mainwindow/formemail.h"

#include "mainwindow/mainform.h"
#include "platform/controls.h"
#include "platform/flexgrid.h"
#include "platform/screenfit.h"
#include "platform/twips.h"
#include "platform/webbrowser.h"
#include "stores/addressbook.h"

#include <QCloseEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace qm {

QPointer<FormEmail> FormEmail::s_open;

FormEmail::FormEmail(MainForm *form)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      form_(form)
{
    setObjectName(QStringLiteral("FormEmail"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Email Addresses"));
    QWidget *client = SetScrolledClient(this, QSize(twipsToPx(2850), twipsToPx(495)));
    Combo1 = new ComboBox(client, true);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    setTwGeometry(Combo1, 120, 120, 2655, 315);
    connect(Combo1, &ComboBox::Click, this, &FormEmail::Combo1_Click);
}

bool FormEmail::isOpen() { return !s_open.isNull(); }

FormEmail *FormEmail::instance() { return s_open.data(); }

void FormEmail::showPalette(MainForm *form)
{
    if (FormEmail *open = s_open.data()) {
        // Open already: one the user minimised comes back as it was.
        if (open->isMinimized())
            open->showNormal();
        return;
    }
    auto *palette = new FormEmail(form);
    s_open = palette;
    palette->Form_Load();
    palette->show();
}

void FormEmail::unload()
{
    if (FormEmail *palette = s_open.data()) {
        s_open.clear();
        palette->close();
    }
}

void FormEmail::setLeftIfOpen(int twipsLeft)
{
    if (s_open)
        s_open->move(twipsToPx(twipsLeft), s_open->y());
}

QString FormEmail::pickedAddress()
{
    if (!s_open)
        return QString();
    return s_open->Combo1->List(s_open->Combo1->ListIndex());
}

void FormEmail::closeEvent(QCloseEvent *event)
{
    // Closed is gone: the next request builds a new palette.
    if (s_open == this)
        s_open.clear();
    QWidget::closeEvent(event);
}

void FormEmail::Form_Load()
{
    loading_ = true;
    // The addresses in the order a sorted list keeps them (ignoring case, equal
    // ones as they come), added at once: a large book stays quick to list.
    QStringList addresses = gridAddresses(form_->MSFlexGrid1, form_->email_col.value_or(-1));
    std::stable_sort(addresses.begin(), addresses.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    {
        const QSignalBlocker quiet(Combo1);
        Combo1->Clear();
        Combo1->addItems(addresses);
        Combo1->setCurrentIndex(-1);
    }
    // The mail browser's place in the main window, taken as a place on the screen.
    move(twipsToPx(twLeft(form_->WebBrowser1)), twipsToPx(twTop(form_->WebBrowser1) + 800));
    loading_ = false;
}

void FormEmail::Combo1_Click()
{
    if (!loading_)
        form_->Web_InsertField(10);
}

} // namespace qm

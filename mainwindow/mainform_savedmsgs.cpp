// Saved messages: saving the displayed message, the folder lists, the message
// list with its preview, new folders, moving and deleting.

#include "mainwindow/mainform.h"

#include "automation/headerlabels.h"
#include "automation/readmessage.h"
#include "automation/sitepages.h"
#include "mainwindow/dialognewfolder.h"
#include "mainwindow/savedmsgsseam.h"
#include "platform/controls.h"
#include "platform/htmldom.h"
#include "platform/msgbox.h"
#include "platform/twips.h"
#include "platform/webbrowser.h"
#include "stores/savedmessage.h"
#include "stores/savedmessagelist.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QUrl>

namespace qm {

namespace {

const char *const kMessageMime = "application/x-quillmate-saved-message";
const char *const kFilterName = "savedMsgsDragFilter";

std::function<bool(const QUrl &)> g_openFolder;

// The drag of a message out of the list and the folder list as its target.
class SavedMsgsDragFilter : public QObject
{
public:
    explicit SavedMsgsDragFilter(MainForm *form) : QObject(form->ListMsg), m_form(form)
    {
        setObjectName(QLatin1String(kFilterName));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form->ListMsg->viewport())
            return listEvent(event);
        if (watched == m_form->ComboFolders2->viewport())
            return folderEvent(event);
        return false;
    }

private:
    bool listEvent(QEvent *event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *e = static_cast<QMouseEvent *>(event);
            m_pressed = e->button() == Qt::LeftButton && m_form->ListMsg->itemAt(e->position().toPoint());
            m_pressPos = e->position().toPoint();
            return false;
        }
        case QEvent::MouseMove: {
            const auto *e = static_cast<QMouseEvent *>(event);
            if (!m_pressed || !(e->buttons() & Qt::LeftButton)
                || (e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
                return false;
            m_pressed = false;
            startDrag();
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_pressed = false;
            return false;
        default:
            return false;
        }
    }

    bool folderEvent(QEvent *event)
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            if (!e->mimeData()->hasFormat(QLatin1String(kMessageMime)))
                return false;
            if (event->type() == QEvent::DragMove)
                m_form->ComboFolders2_OLEDragOver(pxToTwips(e->position().toPoint().y()));
            else if (event->type() == QEvent::Drop)
                m_form->ComboFolders2_OLEDragDrop();
            e->setDropAction(Qt::CopyAction);
            e->accept();
            return true;
        }
        default:
            return false;
        }
    }

    void startDrag()
    {
        QTreeWidgetItem *item = m_form->ListMsg->currentItem();
        if (!item)
            return;
        m_form->ListMsg_OLEStartDrag();
        auto *drag = new QDrag(m_form->ListMsg);
        auto *data = new QMimeData;
        data->setData(QLatin1String(kMessageMime), item->text(MsgColFile).toUtf8());
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        m_form->ListMsg_OLECompleteDrag();
    }

    MainForm *m_form;
    QPoint m_pressPos;
    bool m_pressed = false;
};

QString selectedText(const ComboBox *list)
{
    const int i = list->ListIndex();
    return i >= 0 ? list->List(i) : QString();
}

QString selectedText(const ListBox *list)
{
    const int i = list->ListIndex();
    return i >= 0 ? list->List(i) : QString();
}

// The message the commands act on.
QTreeWidgetItem *selectedMessage(const QTreeWidget *list)
{
    QTreeWidgetItem *current = list->currentItem();
    if (current && current->isSelected())
        return current;
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool isReadOnly(const QString &path)
{
    return !(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
}

// A message file the commands may act on: an ordinary file, not a link.
bool isMessageFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

// Shows the message in the preview, unless the preview shows it already or
// is loading it.
void previewMessage(MainForm *f, const QTreeWidgetItem *item)
{
    const QString path = f->file1_path + u'/' + item->text(MsgColFile);
    const bool shown = f->preview_file == path
        && (f->WebBrowser2->Busy() || QUrl(f->WebBrowser2->LocationURL()).toLocalFile() == path);
    // Saved messages are written in the code page, without a declaration.
    if (!shown)
        f->WebBrowser2->NavigateFile(path, QByteArrayLiteral("windows-1252"));
    f->preview_file = path;
}

// Hands url to the desktop's opener; onFailure runs when there is none or it
// reports a failure. The opener may keep running with the program it started,
// so it is not tied to the window and is never waited for.
void openWithDesktop(const QUrl &url, const std::function<void()> &onFailure)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        onFailure();
        return;
    }
    auto *process = new QProcess;
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, onFailure](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            onFailure();
            process->deleteLater();
        }
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, onFailure](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             onFailure();
                         process->deleteLater();
                     });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
}

} // namespace

namespace filemanager_seam {

void setOpener(std::function<bool(const QUrl &)> opener)
{
    g_openFolder = std::move(opener);
}

void clear()
{
    g_openFolder = nullptr;
}

} // namespace filemanager_seam

// ---- saving ----

void MainForm::SaveMessageHtm(const QString &from, const QString &subject, const QString &date,
                              const QString &to, const QString &cc, const QString &bcc,
                              const QString &body, int is_sent)
{
    const bool sent = is_sent != 0;
    const QString folder = sent ? QString::fromLatin1(kSentFolder) : selectedText(ComboFolders);
    if (!sent && IsSentFolder(folder)) {
        MsgBox(this, QStringLiteral("You cannot save incoming messages to the Sent Messages Folder."),
               MsgButtons::OK, MsgIcon::None, APP_NAME);
        return;
    }

    SavedMessage m;
    m.from = from;
    m.subject = subject;
    m.date = date;
    m.to = to;
    m.cc = cc;
    m.bcc = bcc;
    m.body = body;
    m.is_sent = sent;
    const bool written = !folder.isEmpty() && WriteSavedMessage(FolderPath(main_dir, folder), m).has_value();
    if (!written) {
        if (!sent)
            MsgBox(this, QStringLiteral("Unable to save message. Are you sure a message is displayed?"),
                   MsgButtons::OK, MsgIcon::None, APP_NAME);
        return;
    }
    if (!sent) {
        LabelSaved->show();
        setPanelText(2, QStringLiteral("Msg Saved"));
    }
}

void MainForm::GetBody_Click()
{
    if (selectedText(ComboFolders).isEmpty()) {
        MsgBox(this, QStringLiteral("You must select a folder to save the message to"), MsgButtons::OK,
               MsgIcon::None, APP_NAME);
        return;
    }
    if (TabStrip2->SelectedIndex() != 1)
        TabStrip2->selectTab(1);

    std::optional<DisplayedMessage> message;
    try {
        HtmlDocument doc = WebBrowser1->Document();
        const QString text = doc.body().innerText();
        quillweb = ServiceFromAddress(WebBrowser1->LocationURL());
        const bool yahoo = quillweb == u"yahoo";
        const auto readBody = [&doc, yahoo] { return ReadMessageHtml(doc, yahoo); };
        message = ReadDisplayedMessage(quillweb, text, readBody, labelTables(), &lang, num_lang);
    } catch (const DomError &) {
        message.reset();
    }
    if (!message) {
        MsgBox(this, QStringLiteral("Unable to read message. Are you sure a message is displayed?"),
               MsgButtons::OK, MsgIcon::None, APP_NAME);
        return;
    }
    SaveMessageHtm(message->from, message->subject, message->date, message->to, QString(), QString(),
                   message->body, 0);
}

void MainForm::savemsg_Click()
{
    GetBody_Click();
}

// ---- folder lists ----

void MainForm::FillFolderLists()
{
    const QString defaultFolder = selectedText(ComboFolders3);
    ComboFolders->Clear();
    ComboFolders_Click(); // nothing is selected until a caller selects a folder
    ComboFolders2->Clear();
    ComboFolders3->Clear();
    ComboFolders4->Clear();
    for (const QString &name : ListFolderNames(main_dir)) {
        ComboFolders->AddItem(name);
        ComboFolders2->AddItem(name);
        ComboFolders3->AddItem(name);
        if (!IsSentFolder(name))
            ComboFolders4->AddItem(name);
    }
    if (defaultFolder.isEmpty())
        return;
    for (int i = 0; i < ComboFolders3->ListCount(); ++i) {
        if (ComboFolders3->List(i) == defaultFolder) {
            ComboFolders3->setListIndex(i);
            return;
        }
    }
}

void MainForm::ComboFolders_Click()
{
    const QString folder = selectedText(ComboFolders);
    setPanelText(1, folder.isEmpty() ? QStringLiteral("Save to:") : QStringLiteral("Save to: ") + folder);
}

void MainForm::ComboFolders2_Click()
{
    if (doing_init || doing_drag)
        return;
    SavedMsgs_Init();

    const QString folder = selectedText(ComboFolders2);
    file1_path = folder.isEmpty() ? QString() : FolderPath(main_dir, folder);
    file1_names = file1_path.isEmpty()
        ? QStringList()
        : QDir(file1_path).entryList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);

    ListMsg->clear();
    const bool sent = IsSentFolder(folder);
    if (QTreeWidgetItem *header = ListMsg->headerItem()) {
        header->setText(MsgColFrom, sent ? QStringLiteral("Sent To") : QStringLiteral("From"));
        header->setText(MsgColTo, sent ? QStringLiteral("From") : QStringLiteral("To"));
    }
    CommandReplyText->setVisible(!sent);
    CommandReplyNoText->setVisible(!sent);
    CommandForward->setVisible(!sent);
    CommandSendAgain->setVisible(sent);

    FillMessageList(ListMsg, file1_names);

    WebBrowser2->Navigate(main_dir + QLatin1String(kBlankPreview));
    preview_file.clear();
    ListMsg->setCurrentItem(nullptr);
    ListMsg->clearSelection();
    for (QPushButton *b : {CommandReplyText, CommandReplyNoText, CommandForward, CommandSendAgain, CommandDelete,
                           CommandMove})
        b->setEnabled(false);
}

void MainForm::ComboFolders4_Click()
{
    if (!WebBrowser2->LocationURL().toLower().contains(QLatin1String(kBlankPreview)))
        ListMsg->setFocus();
}

void MainForm::CommandAddFolder_Click()
{
    DialogNewFolder dialog(this);
    dialog.exec();
}

void MainForm::Command6_Click()
{
    CommandAddFolder_Click();
}

void MainForm::RemoveFolder_Click()
{
    QString dir = StoreDir(main_dir);
    const QUrl store = QUrl::fromLocalFile(dir);
    if (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QPointer<MainForm> form(this);
    const auto failed = [form, dir] {
        if (form)
            MsgBox(form, QStringLiteral("Unable to open a file manager. Your saved messages are in %1.")
                             .arg(QDir::toNativeSeparators(dir)),
                   MsgButtons::OK, MsgIcon::None, form->APP_NAME);
    };
    if (g_openFolder) {
        if (!g_openFolder(store))
            failed();
        return;
    }
    openWithDesktop(store, failed);
}

// ---- message list and preview ----

void MainForm::ListMsg_ItemClick(QTreeWidgetItem *)
{
    if (QTreeWidgetItem *item = selectedMessage(ListMsg))
        previewMessage(this, item);
    for (QPushButton *b : {CommandReplyText, CommandReplyNoText, CommandForward, CommandSendAgain, CommandDelete})
        b->setEnabled(true);
    CommandMove->setEnabled(CommandSendAgain->isHidden());
    ListMsg->setFocus();
}

void MainForm::ListMsg_ColumnClick(int column)
{
    const int c = column + 1;
    if (c != msg_sort_col)
        msg_sort_order = Qt::AscendingOrder;
    else
        msg_sort_order = msg_sort_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    msg_sort_col = c;
    ListMsg->sortItems(c == 4 ? MsgColSortKey : c - 1, msg_sort_order);
}

// ---- dragging a message over the folder list ----

void MainForm::SavedMsgs_Init()
{
    if (ListMsg->findChild<QObject *>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly))
        return;
    // Saved bodies come from outside: the preview runs no script and loads nothing remote.
    if (!WebBrowser2->previewMode())
        WebBrowser2->setPreviewMode(true);
    auto *filter = new SavedMsgsDragFilter(this);
    ListMsg->setSelectionMode(QAbstractItemView::SingleSelection);
    ListMsg->viewport()->installEventFilter(filter);
    ComboFolders2->setAcceptDrops(true);
    ComboFolders2->viewport()->setAcceptDrops(true);
    ComboFolders2->viewport()->installEventFilter(filter);
    // The preview follows the selected message however the selection moves
    // (arrow keys, a click, code), so the commands act on what is shown.
    connect(ListMsg, &QTreeWidget::itemSelectionChanged, this, [this] {
        QTreeWidgetItem *item = selectedMessage(ListMsg);
        if (item && file1_path + u'/' + item->text(MsgColFile) != preview_file)
            ListMsg_ItemClick(item);
    });
}

void MainForm::ListMsg_OLEStartDrag()
{
    doing_drag = true;
}

void MainForm::ComboFolders2_OLEDragOver(double y_twips)
{
    const int rowPx = ComboFolders2->ListCount() > 0 ? ComboFolders2->sizeHintForRow(0) : 0;
    const int n = DragOverFolderIndex(y_twips, rowPx > 0 ? pxToTwips(rowPx) : 150);
    if (n >= 0 && n < ComboFolders2->ListCount()) {
        ComboFolders2->setListIndex(n);
        ComboFolders2->viewport()->update();
    }
}

void MainForm::ComboFolders2_OLEDragDrop()
{
}

void MainForm::ListMsg_OLECompleteDrag()
{
    // The folder list shows again the folder whose messages are listed.
    const QString listed = QFileInfo(file1_path).fileName();
    for (int i = 0; i < ComboFolders2->ListCount(); ++i) {
        if (!listed.isEmpty() && ComboFolders2->List(i) == listed) {
            ComboFolders2->setListIndex(i);
            break;
        }
    }
    doing_drag = false;
}

// ---- moving and deleting ----

namespace {

// Takes the removed message out of the list and selects a neighbour.
void removeFromList(MainForm *f, QTreeWidgetItem *item)
{
    const int i = f->ListMsg->indexOfTopLevelItem(item) + 1;
    // The list would select a neighbour of its own choosing on the way.
    const QSignalBlocker quiet(f->ListMsg);
    delete f->ListMsg->takeTopLevelItem(i - 1);
    const int count = f->ListMsg->topLevelItemCount();
    if (count == 0) {
        for (QPushButton *b : {f->CommandReplyText, f->CommandReplyNoText, f->CommandForward, f->CommandSendAgain,
                               f->CommandDelete, f->CommandMove})
            b->setEnabled(false);
        return;
    }
    QTreeWidgetItem *next = f->ListMsg->topLevelItem(i < count ? i - 1 : i - 2);
    f->ListMsg->setCurrentItem(next);
    next->setSelected(true);
    f->preview_file.clear();
    previewMessage(f, next);
    f->ListMsg->setFocus();
}

} // namespace

void MainForm::CommandMove_Click()
{
    if (ComboFolders4->ListIndex() < 0) {
        MsgBox(this, QStringLiteral("You must select the folder you want to move the file to."), MsgButtons::OK,
               MsgIcon::None, APP_NAME);
        ComboFolders4->setFocus();
        return;
    }
    const QString target = selectedText(ComboFolders4);
    if (target.toLower() == selectedText(ComboFolders2).toLower())
        return;

    QTreeWidgetItem *item = selectedMessage(ListMsg);
    bool moved = false;
    if (item && !file1_path.isEmpty()) {
        const QString name = item->text(MsgColFile);
        const QString source = file1_path + u'/' + name;
        const QString destination = FolderPath(main_dir, target) + u'/' + name;
        const QFileInfo there(destination);
        // QFile::rename never replaces an existing file.
        moved = !there.exists() && !there.isSymLink() && isMessageFile(source)
            && QFile::rename(source, destination);
    }
    if (!moved) {
        MsgBox(this, QStringLiteral("There was an error in attempting to move this file."), MsgButtons::OK,
               MsgIcon::None, APP_NAME);
        return;
    }
    removeFromList(this, item);
}

void MainForm::CommandDelete_Click()
{
    QTreeWidgetItem *item = selectedMessage(ListMsg);
    if (!item || file1_path.isEmpty())
        return;
    const QString path = file1_path + u'/' + item->text(MsgColFile);
    if (!isMessageFile(path) || isReadOnly(path) || !QFile::remove(path))
        return;
    removeFromList(this, item);
}

} // namespace qm

#pragma once

#include <QStringList>
#include <QTreeWidgetItem>

class QTreeWidget;

namespace qm {

// Columns of the saved-message list: the four fields, then two hidden ones.
enum SavedMessageColumn {
    MsgColFrom = 0,
    MsgColSubject = 1,
    MsgColTo = 2,
    MsgColDate = 3,
    MsgColFile = 4,
    MsgColSortKey = 5,
};

// A row of the saved-message list. Rows compare by the text of the list's
// sort column, ignoring letter case.
class SavedMessageItem : public QTreeWidgetItem
{
public:
    explicit SavedMessageItem(const QStringList &columns);
    bool operator<(const QTreeWidgetItem &other) const override;
};

// Empties the list, adds a row for every name with four "&&" fields and
// sorts the rows by the list's sort column and order. The number of rows.
int FillMessageList(QTreeWidget *list, const QStringList &fileNames);

// The folder under a dragged message: its vertical position over the list
// divided by the height of one entry, rounded (halves to even); -1 without
// an entry height.
int DragOverFolderIndex(double yTwips, double itemTwips);

} // namespace qm

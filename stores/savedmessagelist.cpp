#include "stores/savedmessagelist.h"

#include "stores/savedmessage.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <cmath>

namespace qm {

SavedMessageItem::SavedMessageItem(const QStringList &columns)
    : QTreeWidgetItem(columns)
{
}

bool SavedMessageItem::operator<(const QTreeWidgetItem &other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
}

int FillMessageList(QTreeWidget *list, const QStringList &fileNames)
{
    list->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(fileNames.size());
    for (const QString &name : fileNames) {
        const auto e = ParseSavedMessageName(name);
        if (!e)
            continue;
        items.append(new SavedMessageItem({e->from, e->subject, e->to, e->date, e->fileName, e->sortKey}));
    }
    list->addTopLevelItems(items);
    if (list->sortColumn() >= 0)
        list->sortItems(list->sortColumn(), list->header()->sortIndicatorOrder());
    return int(items.size());
}

int DragOverFolderIndex(double yTwips, double itemTwips)
{
    if (itemTwips <= 0)
        return -1;
    return int(std::nearbyint(yTwips / itemTwips));
}

} // namespace qm

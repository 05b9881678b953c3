#pragma once

// Shared test helpers: files and lists.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qm::test {

// The file's bytes, or ifUnreadable when it cannot be read.
QByteArray readFile(const QString &path, const QByteArray &ifUnreadable = QByteArray());
// Writes bytes over the file; false unless all of them were written.
bool writeFile(const QString &path, const QByteArray &bytes);
// The same, recording a test failure (and going on) when the write fails.
void writeFileOrFail(const QString &path, const QByteArray &bytes);
// Makes the file at path one that no write can replace, whoever runs the test
// (root included, for whom permission bits stop nothing): the path becomes a
// folder holding a file, which neither a write nor a rename can take over.
bool makeUnwritable(const QString &path);

// Line ends as a page keeps them: a textarea turns CR LF into LF.
QString lf(QString s);

// The entries of a ComboBox or ListBox, in list order.
template <typename List>
QStringList entries(const List *list)
{
    QStringList out;
    for (int i = 0; i < list->ListCount(); ++i)
        out.append(list->List(i));
    return out;
}

// The index of the entry equal to name, -1 when there is none.
template <typename List>
int indexOf(const List *list, const QString &name)
{
    for (int i = 0; i < list->ListCount(); ++i) {
        if (list->List(i) == name)
            return i;
    }
    return -1;
}

} // namespace qm::test

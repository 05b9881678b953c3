#pragma once

// Checks on the copies of sent messages kept in a program folder's "Sent".

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qm::test {

// The files directly in the folder, by name.
QStringList sentCopyFiles(const QString &sentDir);

// Checks (QTest failures) that the file in sentDir is the copy of a message
// sent with these fields (To, Cc, Bcc, Subject), the body as kept, dated
// between from and to: its name and its content are the writer's for them.
void verifySentCopy(const QString &sentDir, const QString &file, const QStringList &fields, const QString &body,
                    const QDateTime &from, const QDateTime &to);

} // namespace qm::test

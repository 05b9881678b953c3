#pragma once

// Shared test helpers: files.

#include <QByteArray>
#include <QString>

namespace qm::test {

// The file's bytes, or ifUnreadable when it cannot be read.
QByteArray readFile(const QString &path, const QByteArray &ifUnreadable = QByteArray());
// Writes bytes over the file; false unless all of them were written.
bool writeFile(const QString &path, const QByteArray &bytes);
// The same, recording a test failure (and going on) when the write fails.
void writeFileOrFail(const QString &path, const QByteArray &bytes);

// Line ends as a page keeps them: a textarea turns CR LF into LF.
QString lf(QString s);

} // namespace qm::test

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace qm {

// Text files in the program's code page (see codepage.h).

// Lines without their ends; CR LF, LF and a lone CR all end a line, and a
// final line end adds no empty line. False when the file cannot be read.
bool readTextLines(const QString &path, QStringList *lines);
QStringList splitTextLines(const QString &text);

// The file's bytes as they are. False when it cannot be read.
bool readFileBytes(const QString &path, QByteArray *bytes);

// The whole file decoded, line ends untouched.
bool readTextFile(const QString &path, QString *text);

// True for bytes that cannot be single-byte text: a UTF-16 or UTF-32
// byte-order mark at the start, or a NUL byte anywhere.
bool isWideText(QByteArrayView bytes);

// Each line followed by CR LF, written atomically.
bool writeTextLines(const QString &path, const QStringList &lines);

// Writes through a temporary file renamed into place, so a failure leaves the
// old file as it was. A symbolic link is followed, not replaced.
bool writeFileAtomic(const QString &path, const QByteArray &bytes);

} // namespace qm

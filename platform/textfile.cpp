#include "platform/textfile.h"

#include "platform/codepage.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace qm {

bool readFileBytes(const QString &path, QByteArray *bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

QStringList splitTextLines(const QString &text)
{
    // The next CR and the next LF are each found with a fast search and kept
    // until the line start passes them; -1 once none is left.
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype cr = text.indexOf(u'\r');
    qsizetype lf = text.indexOf(u'\n');
    qsizetype start = 0;
    while (start < n) {
        if (cr >= 0 && cr < start)
            cr = text.indexOf(u'\r', start);
        if (lf >= 0 && lf < start)
            lf = text.indexOf(u'\n', start);
        const qsizetype end = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
        if (end < 0) {
            lines.append(text.mid(start));
            break;
        }
        lines.append(text.mid(start, end - start));
        start = end + 1;
        if (end == cr && start < n && text.at(start) == u'\n')
            ++start;
    }
    return lines;
}

bool readTextFile(const QString &path, QString *text)
{
    QByteArray bytes;
    if (!readFileBytes(path, &bytes))
        return false;
    *text = fromAnsi(bytes);
    return true;
}

bool readTextLines(const QString &path, QStringList *lines)
{
    QString text;
    if (!readTextFile(path, &text))
        return false;
    *lines = splitTextLines(text);
    return true;
}

bool isWideText(QByteArrayView bytes)
{
    // FF FE also starts the UTF-32 little-endian mark; its big-endian mark
    // starts with NULs.
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.contains('\0');
}

bool writeTextLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += toAnsi(line);
        bytes += "\r\n";
    }
    return writeFileAtomic(path, bytes);
}

bool writeFileAtomic(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path); // follows a symbolic link to its target
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace qm

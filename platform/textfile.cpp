#include "platform/textfile.h"

#include "platform/codepage.h"

#include <QFile>
#include <QSaveFile>

namespace qm {

namespace {

bool readBytes(const QString &path, QByteArray *bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

} // namespace

QStringList splitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool readTextFile(const QString &path, QString *text)
{
    QByteArray bytes;
    if (!readBytes(path, &bytes))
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

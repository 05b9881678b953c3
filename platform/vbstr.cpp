#include "platform/vbstr.h"

namespace qm::vb {

int InStr(int start, const QString &s, const QString &find)
{
    if (start < 1)
        start = 1;
    if (s.isEmpty() || start > s.size())
        return 0;
    if (find.isEmpty())
        return start;
    const qsizetype at = s.indexOf(find, start - 1, Qt::CaseSensitive);
    return at < 0 ? 0 : int(at) + 1;
}

QString Mid(const QString &s, int start, int len)
{
    if (start < 1)
        start = 1;
    if (start > s.size() || len == 0)
        return {};
    return len < 0 ? s.mid(start - 1) : s.mid(start - 1, len);
}

QString Left(const QString &s, int n)
{
    return n <= 0 ? QString() : s.left(n);
}

QString Right(const QString &s, int n)
{
    return n <= 0 ? QString() : s.right(n);
}

QString Replace(const QString &s, const QString &find, const QString &with)
{
    if (find.isEmpty())
        return s;
    QString out = s;
    out.replace(find, with, Qt::CaseSensitive);
    return out;
}

QString LTrim(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == u' ')
        ++i;
    return s.mid(i);
}

QString RTrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

QString Trim(const QString &s)
{
    return LTrim(RTrim(s));
}

} // namespace qm::vb

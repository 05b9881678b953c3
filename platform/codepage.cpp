#include "platform/codepage.h"

#include "platform/inifile/settingstext.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace qm {

namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr int kUnmapped = '?';

int codeOf(char32_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return int(u);
    for (int i = 0; i < int(kHigh.size()); ++i) {
        if (kHigh[i] == u)
            return 0x80 + i;
    }
    return kUnmapped;
}

} // namespace

QByteArray toAnsi(QStringView s)
{
    // Text wholly in the range shared with Latin-1 takes Qt's fast conversion.
    const auto sharedWithLatin1 = [](QChar c) {
        return c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF);
    };
    if (!s.isEmpty() && std::all_of(s.begin(), s.end(), sharedWithLatin1))
        return s.toLatin1();

    QByteArray out(s.size(), Qt::Uninitialized);
    char *d = out.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.unicode() < 0x80) {
            d[n++] = char(c.unicode());
            continue;
        }
        // A surrogate pair is one character the code page lacks.
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        d[n++] = char(ansiCode(c));
    }
    out.truncate(n);
    return out;
}

QString fromAnsi(QByteArrayView b)
{
    // Latin-1 with the bytes 0x80..0x9F put right afterwards.
    QString out = QString::fromLatin1(b);
    QChar *d = out.data();
    for (qsizetype i = 0; i < b.size(); ++i) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c >= 0x80 && c < 0xA0)
            d[i] = QChar(kHigh[c - 0x80]);
    }
    return out;
}

bool fitsAnsi(QStringView s)
{
    // Blocks of plain ASCII, the common case, pass on one test each.
    constexpr qsizetype kBlock = 32;
    const char16_t *d = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; i += kBlock) {
        const qsizetype end = std::min(n, i + kBlock);
        char16_t any = 0;
        for (qsizetype k = i; k < end; ++k)
            any |= d[k];
        if (any < 0x80)
            continue;
        for (qsizetype k = i; k < end; ++k) {
            const char16_t u = d[k];
            if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
                continue;
            if (QChar::isSurrogate(u) || codeOf(u) == kUnmapped)
                return false;
        }
    }
    return true;
}

bool isAscii(QByteArrayView b)
{
    // Eight bytes at a time, with a look at the high bits every 4 KiB.
    constexpr quint64 kHighBits = 0x8080808080808080ull;
    const char *d = b.data();
    const qsizetype n = b.size();
    quint64 any = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, d + i, 8);
        any |= w;
        if ((i & 4095) == 0 && (any & kHighBits))
            return false;
    }
    for (; i < n; ++i)
        any |= static_cast<unsigned char>(d[i]);
    return (any & kHighBits) == 0;
}

int utf8SequenceLength(QByteArrayView b, qsizetype i)
{
    return int(inifile::Utf8SequenceLength(std::string_view(b.data(), std::size_t(b.size())), std::size_t(i)));
}

bool isValidUtf8(QByteArrayView b)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.data());
    const qsizetype n = b.size();
    qsizetype i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int len = utf8SequenceLength(b, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

bool hasUtf8Sequence(QByteArrayView b)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.data());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] >= 0xC2 && utf8SequenceLength(b, i) > 1)
            return true;
    return false;
}

QString fromUtf8OrAnsi(QByteArrayView b)
{
    if (isValidUtf8(b))
        return QString::fromUtf8(b);
    QString out;
    out.reserve(b.size());
    const qsizetype n = b.size();
    qsizetype i = 0;
    while (i < n) {
        // A stretch of well-formed UTF-8, then a run of bytes that are not.
        qsizetype k = i;
        int len = 0;
        while (k < n && (len = utf8SequenceLength(b, k)) > 0)
            k += len;
        out += QString::fromUtf8(b.sliced(i, k - i));
        i = k;
        while (k < n && utf8SequenceLength(b, k) == 0)
            ++k;
        out += fromAnsi(b.sliced(i, k - i));
        i = k;
    }
    return out;
}

int ansiCode(QChar c)
{
    if (c.isSurrogate())
        return kUnmapped;
    return codeOf(c.unicode());
}

} // namespace qm

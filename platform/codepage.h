#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

namespace qm {

// The program's single-byte code page: Windows-1252. The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081 etc., so
// every byte survives a read and a write unchanged.

// Characters the code page lacks become '?' (one per code point).
QByteArray toAnsi(QStringView s);
QString fromAnsi(QByteArrayView b);

// The character's code 0..255, or '?' (63) when the code page lacks it.
int ansiCode(QChar c);

// True when toAnsi keeps every character of s.
bool fitsAnsi(QStringView s);

// True when every byte is below 0x80.
bool isAscii(QByteArrayView b);

// The UTF-8 byte-order mark.
inline constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");

// True when b is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF).
bool isValidUtf8(QByteArrayView b);

// True when b holds a well-formed UTF-8 sequence of two bytes or more.
bool hasUtf8Sequence(QByteArrayView b);

// The length of the well-formed UTF-8 sequence that starts at b[i] (1 for an
// ASCII byte), or 0 when none does.
int utf8SequenceLength(QByteArrayView b, qsizetype i);

// b read as UTF-8, except that each run of bytes that is not well-formed
// UTF-8 is read in the code page.
QString fromUtf8OrAnsi(QByteArrayView b);

} // namespace qm

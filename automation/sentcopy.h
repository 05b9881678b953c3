#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Reading a sent copy out of the data that the service's compose form posts
// (application/x-www-form-urlencoded, read in the code page).
namespace qm {

// A field's key in the posted data: looked for first, then second.
struct ComposePostKey
{
    const char *first;   // Yahoo! Mail: "&To="
    const char *second;  // Hotmail: "&to="
};

namespace ComposePostKeys {
inline constexpr ComposePostKey To{"&To=", "&to="};
inline constexpr ComposePostKey Bcc{"&Bcc=", "&bcc="};
inline constexpr ComposePostKey Cc{"&Cc=", "&cc="};
inline constexpr ComposePostKey Subject{"&Subj=", "&subject="};
inline constexpr ComposePostKey Body{"&Body=", "&body="};
} // namespace ComposePostKeys

// The raw value behind the key (case-sensitive; the first key, else the
// second), up to the next "&" or the end; nullopt when neither key occurs.
[[nodiscard]] std::optional<QString> PostedFieldValue(const QString &posted, const ComposePostKey &key);

// The byte that "%" and two hexadecimal digits at text[i] stand for, or -1
// when text[i] does not start such an escape.
[[nodiscard]] int PercentEscapeByte(QStringView text, qsizetype i);

// One pass from left to right: "+" to a blank, "%" and two hexadecimal digits
// to the character with that code in the code page; a "%" without two hex
// digits behind it stays. Decoded characters are not looked at again.
[[nodiscard]] QString DecodePostedValue(const QString &value);

// The browser posts a letter that the compose page's code page lacks as a
// numeric character reference ("&#321;" for "Ł"): each such reference becomes
// its letter. References to characters the code page has stay as they are.
[[nodiscard]] QString DecodeOutsideCodePage(const QString &text);

// A body without "<div", "<p" or "</" (ignoring case) is plain text: its
// "&", "<" and ">" are escaped and each CR LF gets "<br>" in front. Any other
// body is returned as it is.
[[nodiscard]] QString SentBodyHtml(const QString &body);

struct SentCopy
{
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString body; // as stored: plain text already turned into HTML
};

// The copy a post records, or nullopt when it records nothing (no posted
// text, no To key or an empty To value).
[[nodiscard]] std::optional<SentCopy> ReadSentCopy(QByteArrayView postData);

} // namespace qm

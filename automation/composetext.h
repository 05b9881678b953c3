#pragma once

#include <QString>

// Text rules of the compose-form filler: what goes into the service's
// compose form for each kind of fill.
namespace qm {

// Values of ReplyOrForward's argument.
namespace ComposeFillMode {
inline constexpr int ReplyWithText = 0;
inline constexpr int ReplyBlank = 1;
inline constexpr int Forward = 2;
inline constexpr int SendAgain = 4;
inline constexpr int FromMailto = 5;
inline constexpr int InsertTemplate = 10;
inline constexpr int ReadTemplate = 11;
} // namespace ComposeFillMode

// A saved-message header text without its label: the text after the first
// ":" with the blanks and no-break spaces at its start removed; text without
// ":" is returned as it is.
[[nodiscard]] QString RemoveLabel(const QString &text);

// "RE: " for the two replies, "FWD: " for a forward, nothing otherwise.
// An existing prefix is not looked for.
[[nodiscard]] QString SubjectWithPrefix(int which, const QString &subject);

struct MailtoParts {
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString body;
};

// Reads the text of a mailto link (without its scheme) as a mailto URI: To is
// the part before the first "?" and the value of every "to" field, joined by
// ","; "cc" and "bcc" fields are joined the same way; the first "subject" and
// "body" fields give those. Fields are separated by "&", each value runs from
// the first "=" of its field to the next "&"; field names ignore letter case;
// other fields are ignored; an unescaped "#" ends the fields (the rest is the
// link's fragment). Every part is %-decoded after the split: a run of
// escapes that is valid UTF-8 is read as UTF-8, any other run as code-page
// bytes; "+" stays "+".
[[nodiscard]] MailtoParts ReadMailto(const QString &mailtoText);

// %-decoding of one mailto part, as ReadMailto does it.
[[nodiscard]] QString DecodeMailtoPart(QStringView part);

// Breaks each line at its first space that is the 43rd or a later character,
// walking the text once with a line counter that starts at 1 (an LF resets it;
// a CR is an ordinary character). Words are never broken.
[[nodiscard]] QString Rewrap(const QString &text);

// The body of a reply, forward or send again: two LFs in front, re-wrapped,
// and (except for send again) every LF followed by ">".
[[nodiscard]] QString QuoteBody(int which, const QString &body);

// The text written into the Body field for modes below 10: the quoted body
// for replies with text, forwards and send again, a mailto link's body as it
// is, else empty.
[[nodiscard]] QString BodyFieldText(int which, const QString &body);

// The template on top of what the mail tab's compose page already holds,
// separated by one empty line.
[[nodiscard]] QString TemplateOverBody(const QString &templateBody, const QString &oldBody);

// Yahoo! Mail's plain-text message area, as markup for innerHTML: the text
// shown as text ("&" and "<" escaped), every ">" written as "<BR>&gt;".
[[nodiscard]] QString YahooMessageAreaHtml(const QString &bodyText);

// The same area's text for its form field: every ">" written as "<BR>&gt;".
[[nodiscard]] QString YahooMessageAreaText(const QString &bodyText);

// Hotmail's To field: each address of the comma-separated list from its
// first "<" on when it has one, the others as they are, in order. A comma
// inside a quoted display name separates nothing.
[[nodiscard]] QString HotmailTo(const QString &to);

// The values a fill writes, worked out before it waits for the form.
struct ComposeInputs {
    QString to;
    QString subject;
    QString body;
};

// Modes 0, 1, 2 and 4 from the saved message's element texts (labels still
// in front): To from "replyto" (replies) or "to" (send again), empty for a
// forward; subject with its prefix; body unquoted.
[[nodiscard]] ComposeInputs SavedMessageInputs(int which, const QString &replyto,
                                               const QString &to, const QString &subject,
                                               const QString &body);

} // namespace qm

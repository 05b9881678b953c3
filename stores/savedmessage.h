#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// One saved message is one .htm file in a subfolder of main_dir + "savedmgs/".
// Its name carries four fields joined by "&&" (sender, subject, date,
// recipient; for sent copies recipient, subject, date, "sent message"), so a
// folder is listed from its file names alone.

inline constexpr const char *kStoreFolder = "savedmgs";
inline constexpr const char *kSentFolder = "sent";
inline constexpr const char *kSentFolderCreated = "Sent";
inline constexpr const char *kSavedFolderCreated = "Saved";
inline constexpr const char *kSentMessageMark = "sent message";
inline constexpr const char *kSentMessageFrom = "Sent Message";
inline constexpr const char *kBlankPreview = "blankmsg.htm";

// A file name on this system holds at most this many bytes.
inline constexpr int kMaxFileNameBytes = 255;

struct SavedMessage
{
    QString from;
    QString replyto; // empty: the Reply-to line repeats From
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString date;
    QString body;
    bool is_sent = false;
};

// ---- file name ----

// Subject longer than 60 characters: its first 60 and "...". Characters are
// code points: a pair of surrogates is one and stays whole.
QString CutSubjectForName(const QString &subject);
// Recipient longer than 20 characters: its first 20 and "...", as above.
QString CutRecipientForName(const QString &to);
// Every ":" to "^", then every "/" to "#".
QString EscapeDateForName(const QString &date);
// Quotes, "?" and "*" removed; "<", ">", "/", ":" and "\" to blanks.
QString CleanNameText(const QString &text);

// The four fields in their order for the kind of message, cut and escaped,
// not yet cleaned.
QStringList SavedMessageNameFields(const SavedMessage &m);

// The file name: the fields cleaned and joined, blanks trimmed, ".htm"
// appended. Control characters also become blanks, a leading "." becomes
// "_" (it would hide the file), and the name is kept within 255 bytes by
// cutting its longest field. counter > 1 adds "&&" and the counter before
// ".htm", behind the four fields.
QString SavedMessageFileName(const SavedMessage &m, int counter = 1);

// ---- file content ----

// "<" to "&lt;", then ">" to "&gt;".
QString EscapeAngles(const QString &text);
// Text shown as text: "&", "<" and ">" as "&amp;", "&lt;" and "&gt;".
QString EscapeHtmlText(const QString &text);

// The page: html and body tags, the seven header divs, the body div. The
// addresses and the subject of a sent copy are posted text and are written
// with EscapeHtmlText; a received message's addresses get EscapeAngles and
// its subject stays as it is. CR LF
// line ends, the code page; a character it lacks is written as a numeric
// character reference, so the preview still shows it.
QByteArray SavedMessageContent(const SavedMessage &m);

// Text in the code page, characters it lacks as "&#N;".
QByteArray toAnsiHtml(QStringView text);

// ---- writing ----

// Writes m into folderDir (which must exist). A name taken by a file with
// other content gets a counter; the same message saved again replaces its
// own file. Written completely or not at all. The path written, or nullopt.
std::optional<QString> WriteSavedMessage(const QString &folderDir, const SavedMessage &m);

// ---- store and folders ----

// main_dir + "savedmgs/".
QString StoreDir(const QString &mainDir);
// The folder's path without a closing "/", resolved ignoring letter case.
QString FolderPath(const QString &mainDir, const QString &folder);
// The folder whose lower-cased name is "sent".
bool IsSentFolder(const QString &folder);
// Names of the subfolders of the store, by name.
QStringList ListFolderNames(const QString &mainDir);

// A typed name for a new folder: one plain name (no separator, not "." or
// "..", not only blanks, no control character) that no folder has yet,
// ignoring letter case.
bool IsAcceptableNewFolderName(const QString &typed, const QStringList &existing);

// ---- listing ----

struct SavedMessageEntry
{
    QString from;     // column 1
    QString subject;  // column 2
    QString to;       // column 3
    QString date;     // column 4, the date shown
    QString fileName; // column 5
    QString sortKey;  // column 6
};

// Restores the colon of reply prefixes ("Re " to "Re: ") at the start of the
// subject; a run of prefixes is restored as a whole.
QString RestoreReplyPrefixes(const QString &subject);

// The date field as shown: "^" to ":", "#" to "/", and the time dropped.
QString DateShownFromField(const QString &field);

// Days from 1 January 1950.
qint64 DayNumber(const QDate &date);

// Reads a date as the platform's date forms allow: "9 Dec 2002",
// "Dec 9 2002", "December 9, 2002", "12/14/2002", "12/14/02", "2002-12-14",
// "14-Dec-2002". Month names in English.
std::optional<QDate> ReadDateText(const QString &text);

// The key for the date shown: the text after its first ",", as a day number
// when it reads as a date, else that text.
QString DateSortKey(const QString &dateShown);

// One list entry from a file name; nullopt when the name has fewer than four
// "&&" fields (after dropping its last four characters).
std::optional<SavedMessageEntry> ParseSavedMessageName(const QString &fileName);

// The platform's general date form: short date, then the time
// ("12/14/2002 1:23:45 PM"); midnight shows the date alone. Sent copies are
// dated with it.
QString GeneralDateText(const QDateTime &when);

} // namespace qm

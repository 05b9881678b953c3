#pragma once

#include <QString>
#include <QStringList>

// Rules of ticking rows in a service's message list: which form elements are
// message checkboxes, which rows are unread, the spam tests and the run of a
// group. The walks themselves (mainwindow/mainform_listtick.cpp) read the
// page and tick; these functions decide.
namespace qm {

// The keywords of the spam test: the pieces of the text cut at every ",",
// without the last piece (the empty one after a closing ","). Pieces keep
// their blanks and line breaks.
[[nodiscard]] QStringList SpamKeywordPieces(const QString &keys);

// True when the lower-cased row text contains one of the pieces exactly as
// written; a piece that is empty once its leading blanks are removed is
// passed over.
[[nodiscard]] bool MatchesSpamKeyword(const QString &rowText, const QStringList &pieces);

// The characters whose Windows-1252 code is above 127; characters the code
// page lacks do not count.
[[nodiscard]] int NonEnglishCount(const QString &text);

// More than 4 such characters.
[[nodiscard]] bool LooksNonEnglish(const QString &text);

// Unread rows: Yahoo! Mail by the row's class ("new" anywhere in it,
// case-sensitive) or a "<B>" in its upper-cased HTML; Hotmail by "newmail"
// in its lower-cased inner HTML.
[[nodiscard]] bool IsUnreadYahooRow(const QString &className, const QString &outerHTML);
[[nodiscard]] bool IsUnreadHotmailRow(const QString &innerHTML);

// Message checkboxes by the element's name and type. Yahoo! Mail: named
// "Mid". Hotmail: every element not named "allbox"; with requireCheckbox
// (Check Group, Uncheck All) also of type "checkbox".
[[nodiscard]] bool IsYahooMessageBox(const QString &name);
[[nodiscard]] bool IsHotmailMessageBox(const QString &name, const QString &type, bool requireCheckbox);

// What Check Spam does with one row: tick it or not. rowText is the row's
// text as read (lower-cased here); unread is asked only when the keyword
// test matched and only unread rows may be ticked by keyword.
struct SpamOptions
{
    QStringList pieces;
    bool unreadOnly = false;   // keyword matches tick unread rows only
    bool nonEnglish = false;   // rows with many non-English characters are ticked too
};
template <typename Unread>
bool SpamTick(const QString &rowText, const SpamOptions &o, Unread &&unread)
{
    const QString text = rowText.toLower();
    if (MatchesSpamKeyword(text, o.pieces) && (!o.unreadOnly || unread()))
        return true;
    return o.nonEnglish && LooksNonEnglish(text);
}

// The limit of Check Unread from the combo box's entry: 0 (none) for
// "All Unread Messages" or no entry, else 5 per entry.
[[nodiscard]] int UnreadLimit(int listIndex);

// Check Group's walk over the message checkboxes in list order: visit()
// takes a box's state and says whether to tick it.
class GroupRun
{
public:
    bool visit(bool checked);

private:
    bool m_runOpen = false;
    bool m_boxTicked = false;   // never reset: after the first tick a ticked box ends any run
};

} // namespace qm

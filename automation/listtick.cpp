/*
 * Decides, one row or checkbox at a time, which message-list rows get ticked: the spam keyword and
 * character tests, unread markers, which elements are message boxes, and Check Group's runs.
 */
#include "automation/listtick.h"

#include "platform/codepage.h"

namespace qm {

QStringList SpamKeywordPieces(const QString &keys)
{
    QStringList pieces = keys.split(QLatin1Char(','));
    // split yields at least one piece, so removeLast never meets an empty list; empty keys give no
    // pieces.
    pieces.removeLast();
    return pieces;
}

bool MatchesSpamKeyword(const QString &rowText, const QStringList &pieces)
{
    for (const QString &piece : pieces) {
        qsizetype i = 0;
        while (i < piece.size() && piece.at(i) == u' ')
            ++i;
        if (i == piece.size())
            continue;
        // The piece is searched with its leading blanks still in it.
        if (rowText.contains(piece))
            return true;
    }
    return false;
}

int NonEnglishCount(const QString &text)
{
    int n = 0;
    for (const QChar c : text) {
        if (ansiCode(c) > 127)
            ++n;
    }
    return n;
}

bool LooksNonEnglish(const QString &text)
{
    return NonEnglishCount(text) > 4;
}

bool IsUnreadYahooRow(const QString &className, const QString &outerHTML)
{
    return className.contains(QLatin1String("new")) || outerHTML.toUpper().contains(QLatin1String("<B>"));
}

bool IsUnreadHotmailRow(const QString &innerHTML)
{
    return innerHTML.toLower().contains(QLatin1String("newmail"));
}

bool IsYahooMessageBox(const QString &name)
{
    return name == u"Mid";
}

bool IsHotmailMessageBox(const QString &name, const QString &type, bool requireCheckbox)
{
    return name != u"allbox" && (!requireCheckbox || type == u"checkbox");
}

int UnreadLimit(int listIndex)
{
    return listIndex > 0 ? listIndex * 5 : 0;
}

bool GroupRun::visit(bool checked)
{
    if (checked) {
        // For checked, unchecked, unchecked, checked, checked, unchecked: the first box opens the
        // run, the next two are ticked, the fourth closes it, the fifth opens a new run and the
        // sixth is ticked.
        if (!m_runOpen)
            m_runOpen = true;
        else if (m_boxTicked)
            m_runOpen = false;
        return false;
    }
    if (!m_runOpen)
        return false;
    m_boxTicked = true;
    return true;
}

} // namespace qm

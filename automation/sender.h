#pragma once

#include "automation/headerlabels.h"

#include <QString>

#include <optional>

namespace qm {

// The sender of a displayed message as an address-book entry.
struct SenderEntry
{
    QString first;
    QString last;
    QString address;
    QString name; // the whole name the first and last name come from
};

// The text after the From label up to the end of the sender line: "|" on a
// Yahoo! Mail page, the To label on a Hotmail page (where the "Reply-" of a
// following "Reply-To :" is dropped). nullopt when the label or the end is
// missing. Positions and labels are those of language lang.
[[nodiscard]] std::optional<QString> SenderLine(const QString &service, const QString &pageText,
                                                const HeaderLabelTables &t, int lang);

// The address between "<" and ">" (or the whole line without brackets) and
// the name before it split into a first and a last name; a middle word is
// dropped (the whole name is kept too). nullopt when the line holds neither a name nor an address. TAB,
// CR and LF never reach a cell: the name and a bare address lose them, an
// address in brackets has them as blanks.
[[nodiscard]] std::optional<SenderEntry> SplitSenderLine(const QString &line);

// Both, after the language detection on the page's Subject labels (which
// updates *lang).
[[nodiscard]] std::optional<SenderEntry> FindMessageSender(const QString &service, const QString &pageText,
                                                           const HeaderLabelTables &t, int *lang, int numLang);

} // namespace qm

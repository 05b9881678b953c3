#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// The printed header labels of a displayed message, one per language, in
// the plain form ("Subject:", Yahoo! Mail pages) and the spaced form
// ("Subject :", Hotmail pages). The index is the language.
enum HeaderLanguage {
    LangEnglish = 0,
    LangGerman,
    LangFrench,
    LangItalian,
    LangSpanish,
    LangPortuguese,
    LangDutch,
    LangSwedish,
};

inline constexpr int kNumLang = 8;

struct HeaderLabelTables
{
    QStringList label_from, label_to, label_reply, label_subject, label_date;
    QStringList label_from_spaced, label_to_spaced, label_reply_spaced, label_subject_spaced,
        label_date_spaced;
};

// The eighty labels, exactly as the pages print them.
HeaderLabelTables FillHeaderLabels();

// The language whose Subject label the page text holds: the current one when
// it matches, else the first of 0..numLang-1 that does, else the current one.
int DetectLanguage(const QString &pageText, const QStringList &subjectLabels, int lang, int numLang);

} // namespace qm

/*
 * Holds the printed header labels of eight page languages and picks the language a page is shown
 * in. FillHeaderLabels builds every list in HeaderLanguage order, so one index reads the same
 * language from each list, and DetectLanguage matches a list of Subject labels against page text
 * to choose that index.
 */
#include "automation/headerlabels.h"

#include <algorithm>

namespace qm {

HeaderLabelTables FillHeaderLabels()
{
    HeaderLabelTables t;
    // English, German, French, Italian, Spanish, Portuguese, Dutch, Swedish.
    t.label_from = {u"From:"_qs, u"Von:"_qs, u"De:"_qs, u"Da:"_qs,
                    u"De:"_qs, u"De:"_qs, u"Van:"_qs, u"Fr\u00E5n:"_qs};
    // The Dutch spaced labels equal the plain ones, with no blank before the colon.
    t.label_from_spaced = {u"From :"_qs, u"Von :"_qs, u"De :"_qs, u"Da :"_qs,
                           u"De :"_qs, u"De :"_qs, u"Van:"_qs, u"Fr\u00E5n :"_qs};
    t.label_to = {u"To:"_qs, u"An:"_qs, u"\u00C0:"_qs, u"A:"_qs,
                  u"Para:"_qs, u"Para:"_qs, u"Aan:"_qs, u"Till:"_qs};
    // The French spaced label has no accent.
    t.label_to_spaced = {u"To :"_qs, u"An :"_qs, u"A :"_qs, u"A :"_qs,
                         u"Para :"_qs, u"Para :"_qs, u"Aan:"_qs, u"Till :"_qs};
    t.label_reply = {u"Return-Path:"_qs, u"Antwort an:"_qs, u"R\u00E9pondre \u00E0:"_qs, u"Rispondi:"_qs,
                     u"Responder a:"_qs, u"Responder:"_qs, u"Beantwoorden:"_qs, u"Svara till:"_qs};
    // The Swedish spaced labels of Reply-To and Subject carry a no-break space.
    t.label_reply_spaced = {u"Reply-To :"_qs, u"Antwort an :"_qs, u"R\u00E9pondre \u00E0 :"_qs,
                            u"Rispondi :"_qs, u"Responder a :"_qs, u"Responder :"_qs,
                            u"Beantwoorden:"_qs, u"Svara till\u00A0:"_qs};
    t.label_subject = {u"Subject:"_qs, u"Betreff:"_qs, u"Objet:"_qs, u"Oggetto:"_qs,
                       u"Asunto:"_qs, u"Assunto:"_qs, u"Onderwerp:"_qs, u"\u00C4mne:"_qs};
    t.label_subject_spaced = {u"Subject :"_qs, u"Betreff :"_qs, u"Objet :"_qs, u"Oggetto :"_qs,
                              u"Asunto :"_qs, u"Assunto :"_qs, u"Onderwerp:"_qs, u"\u00C4mne\u00A0:"_qs};
    t.label_date = {u"Date:"_qs, u"Datum:"_qs, u"Date:"_qs, u"Data:"_qs,
                    u"Fecha:"_qs, u"Data:"_qs, u"Datum:"_qs, u"Datum:"_qs};
    t.label_date_spaced = {u"Date :"_qs, u"Datum :"_qs, u"Date :"_qs, u"Data :"_qs,
                           u"Fecha :"_qs, u"Data :"_qs, u"Datum:"_qs, u"Datum :"_qs};
    return t;
}

int DetectLanguage(const QString &pageText, const QStringList &subjectLabels, int lang, int numLang)
{
    // n keeps the scan inside the list when numLang exceeds its size. The current language is
    // tried first so it stays chosen whenever its label matches, even if an earlier language would
    // match too; with no match the current value, possibly out of range, comes back unchanged.
    const int n = std::min(numLang, int(subjectLabels.size()));
    if (lang >= 0 && lang < subjectLabels.size() && pageText.contains(subjectLabels.at(lang)))
        return lang;
    for (int i = 0; i < n; ++i) {
        if (pageText.contains(subjectLabels.at(i)))
            return i;
    }
    return lang;
}

} // namespace qm

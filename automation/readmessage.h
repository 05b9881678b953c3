#pragma once

#include "automation/headerlabels.h"

#include <QString>

#include <functional>
#include <optional>

namespace qm {

class HtmlDocument;

// Reading the message shown on a service's page: header lines cut out of the
// page text by their printed labels, the body taken from the page's message
// element and tidied. Positions are 1-based, 0 meaning not found.

struct DisplayedMessage
{
    QString from;
    QString to;
    QString subject;
    QString date;
    QString body;
};

// Tabs, CR and LF removed everywhere, then blanks trimmed at both ends.
QString CleanHeaderValue(const QString &raw);

struct YahooHeaders
{
    QString from, to, subject, date;
    int fallback = 0; // end of the last From/To/Reply-To/Subject line cut
};

// Each line searched from the start with the plain label, ending at "|"
// (From) or CR; " via..." cut off the recipient.
YahooHeaders CutYahooHeaders(const QString &pageText, const HeaderLabelTables &t, int lang);

// "<p>" and the page text from the fallback position on.
QString YahooFallbackBody(const QString &pageText, int fallback);

// The lines cut one after the other with the spaced labels, each ending at
// the next line's label. nullopt when a line's end directly follows its
// label (no character between them).
struct HotmailHeaders
{
    QString from, to, subject, date;
};
std::optional<HotmailHeaders> CutHotmailHeaders(const QString &pageText, const HeaderLabelTables &t, int lang);

// A header remnant at the start of the body dropped; a plain-text body's
// line ends turned into "<br>" (runs of blank lines shortened first).
QString TidyMessageBody(const QString &body, const QString &toLabel);

// The whole reading, given the page text and the service ("yahoo" or
// "hotmail"). messageHtml reads the body element: for Yahoo! Mail the
// element "message" (nullopt when missing or ambiguous), for Hotmail the last
// element of class "rmsg" (nullopt when none). It is asked only once the
// headers were found. *lang is updated by the language detection, also when
// the reading fails. nullopt: no message could be read.
std::optional<DisplayedMessage> ReadDisplayedMessage(const QString &service, const QString &pageText,
                                                     const std::function<std::optional<QString>()> &messageHtml,
                                                     const HeaderLabelTables &t, int *lang, int numLang);

// The body element's HTML from the page: Yahoo! Mail's element "message"
// (nullopt when missing or ambiguous), or the last element of class "rmsg"
// on Hotmail pages (nullopt when none); the classes of the whole page are
// read in one call. Other document failures throw DomError.
std::optional<QString> ReadMessageHtml(const HtmlDocument &doc, bool yahoo);

} // namespace qm

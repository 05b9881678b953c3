#pragma once

#include <QString>

namespace qm {

// The two built-in keyword lists, used when the keyword file gives too little.
QString spamKeywordsListA();
QString spamKeywordsListB();

// Reads the keyword file: every line followed by CR LF; the built-in lists
// (B then A) when that gives fewer than 3 characters.
QString readSpamKeywords(const QString &path);

// The editor text as the file's one line: a CR LF at its end is dropped, every
// other CR LF becomes ",".
QString spamKeywordsLine(const QString &editorText);
bool writeSpamKeywords(const QString &path, const QString &editorText);

} // namespace qm

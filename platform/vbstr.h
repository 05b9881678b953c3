#pragma once

#include <QString>

// 1-based string helpers with the classic semantics: positions start at 1,
// a search that finds nothing gives 0, out-of-range arguments give "" or 0
// instead of failing. Comparisons are case-sensitive.
namespace qm::vb {

// Position of find in s, searching from position start; 0 when not found.
// An empty s gives 0; an empty find gives start (when start <= length of s).
[[nodiscard]] int InStr(int start, const QString &s, const QString &find);
[[nodiscard]] inline int InStr(const QString &s, const QString &find) { return InStr(1, s, find); }

// Up to len characters of s from position start (len < 0: the rest).
[[nodiscard]] QString Mid(const QString &s, int start, int len = -1);
[[nodiscard]] QString Left(const QString &s, int n);
[[nodiscard]] QString Right(const QString &s, int n);

// Every occurrence of find replaced by with; an empty find changes nothing.
[[nodiscard]] QString Replace(const QString &s, const QString &find, const QString &with);

// Blanks (U+0020) only; tabs, line ends and no-break spaces stay.
[[nodiscard]] QString LTrim(const QString &s);
[[nodiscard]] QString RTrim(const QString &s);
[[nodiscard]] QString Trim(const QString &s);

} // namespace qm::vb

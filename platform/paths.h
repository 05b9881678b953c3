#pragma once

#include <QString>

namespace qm {

// dir followed by exactly one "/" ("" stays "").
QString withTrailingSlash(const QString &dir);

// The path of the entry of dir whose name equals name ignoring letter case
// (an exact match wins), else dir + name unchanged. name is one entry, not a
// path; dir may or may not end with "/".
QString resolveCaseInsensitive(const QString &dir, const QString &name);

// True for a name that can only mean one entry inside a folder: not empty or
// blank, no "/" or "\", not "." or "..", no control character.
bool isPlainName(const QString &name);

// The folder of the running program's executable, ending with "/": the
// program folder when the settings name none.
QString programFolder();

// For tests: programFolder() gives this folder instead ("" ends it).
namespace paths_seam {
void setProgramFolder(const QString &folder);
} // namespace paths_seam

} // namespace qm

#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// Profile (INI) files read and written line by line, the way the old system
// profile functions do it: names matched ignoring case, unrelated lines kept
// as they are, text in the program's code page. Deliberately not QSettings.

// A bare file name lives in $XDG_CONFIG_HOME (default ~/.config); a name
// holding "/" is used as it is.
QString profileFilePath(const QString &fileName);

// The value of key in section sec of fileName: blanks around it removed, one
// pair of enclosing quotes (" or ') stripped, cut at a NUL and to size - 1
// characters. A missing file, section or key gives def, cut the same way.
QString GetPrivateProfileString(const QString &sec, const QString &key, const QString &def,
                                const QString &fileName, int size = 299);

// Stores value under key in section sec: the first existing key line is
// rewritten in place, a new key goes after the last line of its section, a new
// section at the end of the file; the file and its folder are created when
// missing. A value is cut at its first CR, LF or NUL. Lines are written with
// CR LF through a temporary file. False when nothing could be written (the
// file stays as it was) or when a name is unusable.
bool WritePrivateProfileString(const QString &sec, const QString &key, const QString &value,
                               const QString &fileName);

// The same rules on the lines of a file held in memory.
QString profileLookup(const QStringList &lines, const QString &sec, const QString &key,
                      const QString &def, int size = 299);
bool profileUpdate(QStringList *lines, const QString &sec, const QString &key, const QString &value);

} // namespace qm

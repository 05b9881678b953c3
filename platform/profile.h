#pragma once

#include "platform/inifile/inifile.h"

#include <QString>

namespace qm {

// Profile (INI) files read and written the way the old system profile
// functions do it: names matched ignoring case, unrelated lines kept as they
// are, text in the program's code page. A value the code page cannot hold (or
// whose code page bytes would read back as UTF-8) is stored in UTF-8, and
// each well-formed UTF-8 sequence of a stored value reads as UTF-8, so every
// value reads back as it was written. Deliberately not QSettings. The rules
// and the lock are those of platform/inifile, which the launcher shares.

// A bare file name lives in $XDG_CONFIG_HOME (default ~/.config); a name
// holding "/" is used as it is.
QString profileFilePath(const QString &fileName);

// The value of key in section sec of fileName: blanks around it removed, one
// pair of enclosing quotes (" or ') stripped, cut at a NUL and to size - 1
// characters (a negative size: never cut). A missing file, section or key
// gives def, cut the same way.
QString GetPrivateProfileString(const QString &sec, const QString &key, const QString &def,
                                const QString &fileName, int size = 299);
inline constexpr int kWholeProfileValue = -1;

// Stores value under key in section sec, under the settings lock: the first
// existing key line is rewritten in place, a new key goes after the last line
// of its section, a new section at the end of the file; the file and its
// folder are created when missing; a value equal to the stored one leaves the
// file untouched. A value is cut at its first CR, LF or NUL. The file is
// replaced through a temporary file. False when nothing could be written (the
// file stays as it was) or when a name is unusable.
bool WritePrivateProfileString(const QString &sec, const QString &key, const QString &value,
                               const QString &fileName);

// Holds the settings file's lock across a read-change-write made of several
// calls (the calls inside take it again at once).
class ProfileLock
{
public:
    explicit ProfileLock(const QString &fileName);
    bool locked() const { return m_lock.locked(); }

private:
    inifile::SettingsLock m_lock;
};

} // namespace qm

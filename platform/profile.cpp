#include "platform/profile.h"

#include "platform/codepage.h"

#include <QFile>

#include <string>

namespace qm {

namespace {

std::string ansi(const QString &s)
{
    return toAnsi(s).toStdString();
}

// A value as stored: in the code page when it holds the value and the bytes
// read back as it (no stretch of them reads as UTF-8), otherwise in UTF-8.
std::string valueBytes(const QString &s)
{
    if (fitsAnsi(s)) {
        const QByteArray ansiBytes = toAnsi(s);
        if (isAscii(ansiBytes) || fromUtf8OrAnsi(ansiBytes) == s)
            return ansiBytes.toStdString();
    }
    return s.toUtf8().toStdString();
}

std::string filePath(const QString &fileName)
{
    return QFile::encodeName(profileFilePath(fileName)).toStdString();
}

} // namespace

QString profileFilePath(const QString &fileName)
{
    return QFile::decodeName(QByteArray::fromStdString(inifile::ConfigFilePath(QFile::encodeName(fileName).toStdString())));
}

QString GetPrivateProfileString(const QString &sec, const QString &key, const QString &def,
                                const QString &fileName, int size)
{
    const std::string value = inifile::GetPrivateProfileString(ansi(sec), ansi(key), valueBytes(def),
                                                               size < 0 ? inifile::kWholeValue : std::size_t(size), filePath(fileName));
    return fromUtf8OrAnsi(QByteArrayView(value.data(), qsizetype(value.size())));
}

bool WritePrivateProfileString(const QString &sec, const QString &key, const QString &value,
                               const QString &fileName)
{
    return inifile::WritePrivateProfileString(ansi(sec), ansi(key), valueBytes(value), filePath(fileName));
}

ProfileLock::ProfileLock(const QString &fileName) : m_lock(filePath(fileName))
{
}

} // namespace qm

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
    const std::string value = inifile::GetPrivateProfileString(ansi(sec), ansi(key), ansi(def),
                                                               size < 0 ? inifile::kWholeValue : std::size_t(size), filePath(fileName));
    return fromAnsi(QByteArrayView(value.data(), qsizetype(value.size())));
}

bool WritePrivateProfileString(const QString &sec, const QString &key, const QString &value,
                               const QString &fileName)
{
    return inifile::WritePrivateProfileString(ansi(sec), ansi(key), ansi(value), filePath(fileName));
}

ProfileLock::ProfileLock(const QString &fileName) : m_lock(filePath(fileName))
{
}

} // namespace qm

#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>

namespace qm {

namespace {

QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString programFolder()
{
    if (!programFolderOverride().isEmpty())
        return withTrailingSlash(programFolderOverride());
    return withTrailingSlash(QCoreApplication::applicationDirPath());
}

void paths_seam::setProgramFolder(const QString &folder)
{
    programFolderOverride() = folder;
}

QString withTrailingSlash(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(u'/'))
        return dir;
    return dir + u'/';
}

QString resolveCaseInsensitive(const QString &dir, const QString &name)
{
    const QString prefix = withTrailingSlash(dir);
    if (!isPlainName(name))
        return prefix + name;
    const QDir d(dir.isEmpty() ? QStringLiteral(".") : dir);
    if (d.exists(name))
        return prefix + name;
    const QStringList entries =
        d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return prefix + e;
    }
    return prefix + name;
}

bool isPlainName(const QString &name)
{
    if (name.trimmed().isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace qm

#include "stores/templatefile.h"

#include "platform/codepage.h"
#include "platform/textfile.h"
#include "platform/vbstr.h"

#include <QStringList>

namespace qm {

QString TemplatesDir(const QString &mainDir)
{
    return mainDir + QLatin1String(kTemplatesFolder) + QLatin1Char('/');
}

QString TemplateFileName(const QString &typed)
{
    if (typed.toLower().contains(QLatin1String(".txt")))
        return typed;
    return typed + QStringLiteral(".txt");
}

bool IsAcceptableTemplateName(const QString &typed)
{
    if (vb::LTrim(typed).isEmpty())
        return false;
    if (typed.contains(u'/') || typed.contains(u'\\') || typed.contains(QLatin1String("..")))
        return false;
    for (QChar c : typed) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QByteArray TemplateFileContent(const QString &subject, const QString &body)
{
    if (fitsAnsi(subject) && fitsAnsi(body))
        return toAnsi(subject) + "\r\n" + toAnsi(body);
    return kUtf8Bom.toByteArray() + subject.toUtf8() + "\r\n" + body.toUtf8();
}

QString TemplateFileText(const QByteArray &bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(kUtf8Bom.size()));
    return fromAnsi(bytes);
}

TemplateText ParseTemplateText(const QString &text)
{
    const QStringList lines = splitTextLines(text);
    TemplateText t;
    if (lines.isEmpty())
        return t;
    t.subject = lines.first();
    for (qsizetype i = 1; i < lines.size(); ++i)
        t.body += lines.at(i) + QStringLiteral("\r\n");
    return t;
}

bool ReadTemplateFile(const QString &path, TemplateText *out)
{
    QByteArray bytes;
    if (!readFileBytes(path, &bytes))
        return false;
    *out = ParseTemplateText(TemplateFileText(bytes));
    return true;
}

bool WriteTemplateFile(const QString &path, const QString &subject, const QString &body)
{
    return writeFileAtomic(path, TemplateFileContent(subject, body));
}

} // namespace qm

#include "platform/profile.h"

#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace qm {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView trimmed(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line.
std::optional<QStringView> sectionName(QStringView line)
{
    const QStringView t = trimmed(line);
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.lastIndexOf(u']');
    if (close < 1)
        return std::nullopt;
    return trimmed(t.sliced(1, close - 1));
}

struct KeyLine {
    QStringView name;
    QStringView value;
};

// A "name=value" line; comments and lines without "=" are none.
std::optional<KeyLine> keyLine(QStringView line)
{
    const QStringView t = trimmed(line);
    if (t.isEmpty() || t.startsWith(u';'))
        return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return KeyLine{trimmed(t.first(eq)), trimmed(t.sliced(eq + 1))};
}

// [first, end) of the first section named sec, first being its header line.
struct SectionRange {
    qsizetype first = -1;
    qsizetype end = -1;
};

SectionRange findSection(const QStringList &lines, QStringView sec)
{
    SectionRange r;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (!name)
            continue;
        if (r.first >= 0) {
            r.end = i;
            return r;
        }
        if (sameName(*name, sec))
            r.first = i;
    }
    if (r.first >= 0)
        r.end = lines.size();
    return r;
}

qsizetype findKey(const QStringList &lines, const SectionRange &r, QStringView key)
{
    for (qsizetype i = r.first + 1; i < r.end; ++i) {
        const auto kl = keyLine(lines[i]);
        if (kl && sameName(kl->name, key))
            return i;
    }
    return -1;
}

QString cutValue(QStringView v, int size)
{
    const qsizetype nul = v.indexOf(QChar(u'\0'));
    if (nul >= 0)
        v = v.first(nul);
    const qsizetype room = qMax(0, size - 1);
    if (v.size() > room)
        v = v.first(room);
    return v.toString();
}

QStringView stripQuotes(QStringView v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.sliced(1, v.size() - 2);
    return v;
}

bool hasLineBreak(QStringView s)
{
    return s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(u'\0'));
}

} // namespace

QString profileFilePath(const QString &fileName)
{
    if (fileName.contains(u'/'))
        return fileName;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + fileName;
}

QString profileLookup(const QStringList &lines, const QString &sec, const QString &key,
                      const QString &def, int size)
{
    const SectionRange r = findSection(lines, trimmed(sec));
    if (r.first < 0)
        return cutValue(def, size);
    const qsizetype i = findKey(lines, r, trimmed(key));
    if (i < 0)
        return cutValue(def, size);
    return cutValue(stripQuotes(keyLine(lines[i])->value), size);
}

bool profileUpdate(QStringList *lines, const QString &sec, const QString &key, const QString &value)
{
    const QStringView s = trimmed(sec);
    const QStringView k = trimmed(key);
    // Names that would not read back as the same section and key.
    if (hasLineBreak(s) || s.contains(u']') || k.isEmpty() || hasLineBreak(k)
        || k.contains(u'=') || k.startsWith(u';') || k.startsWith(u'['))
        return false;

    QStringView v = value;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u'\r' || v[i] == u'\n' || v[i] == QChar(u'\0')) {
            v = v.first(i);
            break;
        }
    }

    const SectionRange r = findSection(*lines, s);
    if (r.first < 0) {
        if (!lines->isEmpty() && !trimmed(lines->last()).isEmpty())
            lines->append(QString());
        lines->append(u'[' + s.toString() + u']');
        lines->append(k.toString() + u'=' + v.toString());
        return true;
    }
    const qsizetype i = findKey(*lines, r, k);
    if (i >= 0) {
        (*lines)[i] = keyLine((*lines)[i])->name.toString() + u'=' + v.toString();
        return true;
    }
    // After the section's last non-blank line, so a blank separator stays.
    qsizetype at = r.end;
    while (at - 1 > r.first && trimmed((*lines)[at - 1]).isEmpty())
        --at;
    lines->insert(at, k.toString() + u'=' + v.toString());
    return true;
}

QString GetPrivateProfileString(const QString &sec, const QString &key, const QString &def,
                                const QString &fileName, int size)
{
    QStringList lines;
    if (!readTextLines(profileFilePath(fileName), &lines))
        lines.clear();
    return profileLookup(lines, sec, key, def, size);
}

bool WritePrivateProfileString(const QString &sec, const QString &key, const QString &value,
                               const QString &fileName)
{
    const QString path = profileFilePath(fileName);
    QStringList lines;
    if (QFileInfo::exists(path) && !readTextLines(path, &lines))
        return false;
    if (!profileUpdate(&lines, sec, key, value))
        return false;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return false;
    return writeTextLines(path, lines);
}

} // namespace qm

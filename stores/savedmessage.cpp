#include "stores/savedmessage.h"

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "platform/vbstr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <array>

namespace qm {

namespace {

constexpr int kSubjectMax = 60;
constexpr int kRecipientMax = 20;
constexpr int kMaxCounter = 10000;
const QString kExt = QStringLiteral(".htm");
const QString kJoin = QStringLiteral("&&");

// More than max characters: the first max and "...". A character outside the
// basic plane counts as one and is never split.
QString cutWithDots(const QString &s, int max)
{
    qsizetype i = 0;
    for (int chars = 0; i < s.size(); ++chars) {
        if (chars == max)
            return s.left(i) + QStringLiteral("...");
        i += s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate() ? 2 : 1;
    }
    return s;
}

int utf8Size(QStringView s)
{
    int n = 0;
    for (char32_t u : s.toUcs4())
        n += u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
    return n;
}

// The longest prefix of s, whole code points, within maxBytes of UTF-8.
QString cutToBytes(const QString &s, int maxBytes)
{
    int n = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const bool pair = s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate();
        const char32_t u = pair ? QChar::surrogateToUcs4(s.at(i), s.at(i + 1)) : s.at(i).unicode();
        const int w = u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
        if (n + w > maxBytes)
            break;
        n += w;
        i += pair ? 2 : 1;
    }
    return s.left(i);
}

QString cleanField(const QString &field)
{
    QString s = CleanNameText(field);
    for (QChar &c : s) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return s;
}

// Shortens the longest field until the fields fit the byte budget.
void fitFields(QStringList &fields, int budget)
{
    for (;;) {
        std::array<int, 4> sizes{};
        int total = 0;
        for (int i = 0; i < 4; ++i) {
            sizes[i] = utf8Size(fields[i]);
            total += sizes[i];
        }
        if (total <= budget)
            return;
        const int longest = int(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
        int second = 0;
        for (int i = 0; i < 4; ++i) {
            if (i != longest)
                second = std::max(second, sizes[i]);
        }
        const int excess = total - budget;
        int target = std::max(sizes[longest] - excess, second);
        if (target >= sizes[longest])
            target = sizes[longest] - 1;
        fields[longest] = cutToBytes(fields[longest], std::max(target, 0));
    }
}

} // namespace

// ---- file name ----

QString CutSubjectForName(const QString &subject)
{
    return cutWithDots(subject, kSubjectMax);
}

QString CutRecipientForName(const QString &to)
{
    return cutWithDots(to, kRecipientMax);
}

QString EscapeDateForName(const QString &date)
{
    QString s = date;
    s.replace(u':', u'^');
    s.replace(u'/', u'#');
    return s;
}

QString CleanNameText(const QString &text)
{
    QString s = text;
    s.remove(u'"');
    s.replace(u'<', u' ');
    s.replace(u'>', u' ');
    s.replace(u'/', u' ');
    s.remove(u'?');
    s.replace(u':', u' ');
    s.remove(u'*');
    s.replace(u'\\', u' ');
    return s;
}

QStringList SavedMessageNameFields(const SavedMessage &m)
{
    const QString subject = CutSubjectForName(m.subject);
    const QString date = EscapeDateForName(m.date);
    const QString to = CutRecipientForName(m.to);
    if (m.is_sent)
        return {to, subject, date, QString::fromLatin1(kSentMessageMark)};
    return {m.from, subject, date, to};
}

QString SavedMessageFileName(const SavedMessage &m, int counter)
{
    QStringList fields = SavedMessageNameFields(m);
    for (QString &f : fields)
        f = cleanField(f);
    const QString suffix = counter > 1 ? kJoin + QString::number(counter) : QString();
    const int budget = kMaxFileNameBytes - utf8Size(kExt) - utf8Size(suffix) - 3 * utf8Size(kJoin);
    fitFields(fields, budget);
    QString name = vb::Trim(fields.join(kJoin) + suffix);
    if (name.startsWith(u'.'))
        name[0] = u'_';
    return name + kExt;
}

// ---- file content ----

QString EscapeAngles(const QString &text)
{
    QString s = text;
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'>', QStringLiteral("&gt;"));
    return s;
}

QString EscapeHtmlText(const QString &text)
{
    QString s = text;
    s.replace(u'&', QStringLiteral("&amp;"));
    return EscapeAngles(s);
}

QByteArray toAnsiHtml(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    const auto reference = [&out](char32_t u) { out += "&#" + QByteArray::number(uint(u)) + ';'; };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            reference(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
            continue;
        }
        const int code = ansiCode(c);
        if (code == '?' && c != u'?' && !c.isSurrogate())
            reference(c.unicode());
        else
            out += char(code);
    }
    return out;
}

QByteArray SavedMessageContent(const SavedMessage &m)
{
    const QString from = EscapeAngles(m.from);
    const QString replyto = EscapeAngles(m.replyto.isEmpty() ? m.from : m.replyto);
    const auto header = [](const char *id, const char *label, const QString &value) {
        return QStringLiteral("<div id=%1><font face=arial size=2><b>%2:&nbsp;</b>")
                   .arg(QLatin1String(id), QLatin1String(label))
            + value + QStringLiteral("</font></div>\r\n");
    };
    QString page;
    page += QStringLiteral("<html>\r\n<body>\r\n");
    page += header("from", "From", from);
    page += header("replyto", "Reply-to", replyto);
    const auto address = m.is_sent ? EscapeHtmlText : EscapeAngles;
    page += header("to", "To", address(m.to));
    page += header("cc", "Cc", address(m.cc));
    page += header("bcc", "Bcc", address(m.bcc));
    page += header("subject", "Subject", m.is_sent ? EscapeHtmlText(m.subject) : m.subject);
    page += header("date", "Date", m.date);
    page += QStringLiteral("<div id=body><font face=arial>\r\n");
    page += m.body;
    page += QStringLiteral("</font></div>\r\n");
    return toAnsiHtml(page);
}

// ---- writing ----

std::optional<QString> WriteSavedMessage(const QString &folderDir, const SavedMessage &m)
{
    if (!QFileInfo(folderDir).isDir())
        return std::nullopt;
    const QByteArray content = SavedMessageContent(m);
    const QString dir = withTrailingSlash(folderDir);
    for (int counter = 1; counter <= kMaxCounter; ++counter) {
        const QString path = dir + SavedMessageFileName(m, counter);
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink()) {
            if (!info.isFile())
                continue;
            QFile existing(path);
            if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != content)
                continue;
        }
        if (!writeFileAtomic(path, content))
            return std::nullopt;
        return path;
    }
    return std::nullopt;
}

// ---- store and folders ----

QString StoreDir(const QString &mainDir)
{
    return withTrailingSlash(mainDir) + QLatin1String(kStoreFolder) + u'/';
}

QString FolderPath(const QString &mainDir, const QString &folder)
{
    return resolveCaseInsensitive(StoreDir(mainDir), folder);
}

bool IsSentFolder(const QString &folder)
{
    return folder.toLower() == QLatin1String(kSentFolder);
}

QStringList ListFolderNames(const QString &mainDir)
{
    return QDir(StoreDir(mainDir)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

bool IsAcceptableNewFolderName(const QString &typed, const QStringList &existing)
{
    if (!isPlainName(typed))
        return false;
    return std::none_of(existing.begin(), existing.end(), [&](const QString &e) {
        return e.compare(typed, Qt::CaseInsensitive) == 0;
    });
}

// ---- listing ----

QString RestoreReplyPrefixes(const QString &subject)
{
    QString s = subject;
    qsizetype p = 0;
    while (p < s.size()) {
        const QStringView head = QStringView(s).mid(p, 3);
        if (head != u"re " && head != u"Re " && head != u"RE ")
            break;
        s.insert(p + 2, u':');
        p += 4;
        while (p < s.size() && s.at(p) == u' ')
            ++p;
    }
    return s;
}

QString DateShownFromField(const QString &field)
{
    QString s = vb::LTrim(field);
    s.replace(u'^', u':');
    s.replace(u'#', u'/');
    const qsizetype colon = s.indexOf(u':');
    if (colon >= 0) {
        s.truncate(colon + 1);
        const qsizetype blank = s.lastIndexOf(u' ');
        if (blank >= 0)
            s = vb::RTrim(s.left(blank + 1));
    }
    return s;
}

qint64 DayNumber(const QDate &date)
{
    return QDate(1950, 1, 1).daysTo(date);
}

namespace {

int monthFromName(const QString &word)
{
    static const std::array<const char *, 12> names = {"january", "february", "march",     "april",
                                                      "may",     "june",     "july",      "august",
                                                      "september", "october", "november", "december"};
    const QString w = word.toLower();
    if (w.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        const QLatin1String full(names[i]);
        if (w == full || (w.size() <= full.size() && full.startsWith(w) && (w.size() == 3 || w == u"sept")))
            return i + 1;
    }
    return 0;
}

// Two-digit years fall in 1930..2029.
int fullYear(const QString &digits, int value)
{
    if (digits.size() <= 2)
        return value < 30 ? 2000 + value : 1900 + value;
    return value;
}

} // namespace

std::optional<QDate> ReadDateText(const QString &text)
{
    struct Token
    {
        QString text;
        bool number = false;
        int value = 0;
    };
    QList<Token> tokens;
    bool numericSeparator = false;
    QString cur;
    const auto flush = [&] {
        if (cur.isEmpty())
            return;
        Token t{cur};
        bool ok = false;
        t.value = cur.toInt(&ok);
        t.number = ok && cur.size() <= 4 && std::all_of(cur.begin(), cur.end(), [](QChar c) { return c.isDigit(); });
        if (!t.number && !std::all_of(cur.begin(), cur.end(), [](QChar c) { return c.isLetter(); }))
            t.text.clear();
        tokens.append(t);
        cur.clear();
    };
    for (QChar c : text) {
        if (c == u' ' || c == u',' || c == u'/' || c == u'-' || c == u'.') {
            if (c == u'/' || c == u'-' || c == u'.')
                numericSeparator = true;
            flush();
        } else {
            cur += c;
        }
    }
    flush();
    if (tokens.size() != 3)
        return std::nullopt;
    for (const Token &t : tokens) {
        if (t.text.isEmpty())
            return std::nullopt;
    }

    int y = 0, m = 0, d = 0;
    const int numbers = int(std::count_if(tokens.begin(), tokens.end(), [](const Token &t) { return t.number; }));
    if (numbers == 3) {
        if (!numericSeparator)
            return std::nullopt;
        if (tokens[0].text.size() == 4) {
            y = tokens[0].value;
            m = tokens[1].value;
            d = tokens[2].value;
        } else {
            m = tokens[0].value;
            d = tokens[1].value;
            y = fullYear(tokens[2].text, tokens[2].value);
            if (m > 12 && d <= 12)
                std::swap(m, d);
        }
    } else if (numbers == 2) {
        if (!tokens[0].number) { // Dec 9 2002
            m = monthFromName(tokens[0].text);
            d = tokens[1].value;
            y = fullYear(tokens[2].text, tokens[2].value);
        } else if (!tokens[1].number) { // 9 Dec 2002, 2002 Dec 9
            m = monthFromName(tokens[1].text);
            if (tokens[0].text.size() == 4) {
                y = tokens[0].value;
                d = tokens[2].value;
            } else {
                d = tokens[0].value;
                y = fullYear(tokens[2].text, tokens[2].value);
            }
        } else {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    if (y < 100 || y > 9999)
        return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString DateSortKey(const QString &dateShown)
{
    QString s = dateShown;
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0)
        s = vb::LTrim(s.mid(comma + 1));
    if (const auto date = ReadDateText(s))
        return QString::number(DayNumber(*date));
    return s;
}

std::optional<SavedMessageEntry> ParseSavedMessageName(const QString &fileName)
{
    if (fileName.size() < 4)
        return std::nullopt;
    const QStringList parts = fileName.left(fileName.size() - 4).split(kJoin);
    if (parts.size() < 4)
        return std::nullopt;
    SavedMessageEntry e;
    e.from = parts[0];
    e.subject = RestoreReplyPrefixes(vb::LTrim(parts[1]));
    e.to = vb::LTrim(parts[3]);
    e.date = DateShownFromField(parts[2]);
    e.fileName = fileName;
    e.sortKey = DateSortKey(e.date);
    return e;
}

QString GeneralDateText(const QDateTime &when)
{
    const QLocale c = QLocale::c();
    if (when.time() == QTime(0, 0))
        return c.toString(when.date(), QStringLiteral("M/d/yyyy"));
    return c.toString(when, QStringLiteral("M/d/yyyy h:mm:ss AP"));
}

} // namespace qm

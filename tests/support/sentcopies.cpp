#include "support/sentcopies.h"

#include "stores/savedmessage.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QtTest>

namespace qm::test {

namespace {

QString between(const QString &text, const QString &before, const QString &after)
{
    const qsizetype a = text.indexOf(before);
    if (a < 0)
        return {};
    const qsizetype start = a + before.size();
    const qsizetype b = text.indexOf(after, start);
    return b < 0 ? QString() : text.mid(start, b - start);
}

} // namespace

QStringList sentCopyFiles(const QString &sentDir)
{
    return QDir(sentDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void verifySentCopy(const QString &sentDir, const QString &file, const QStringList &fields, const QString &body,
                    const QDateTime &from, const QDateTime &to)
{
    QFile f(sentDir + u'/' + file);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
    const QByteArray bytes = f.readAll();
    const QString date = between(QString::fromLatin1(bytes), QStringLiteral("<div id=date><font face=arial size=2><b>Date:&nbsp;</b>"),
                                 QStringLiteral("</font></div>"));
    const QDateTime when = QLocale::c().toDateTime(date, QStringLiteral("M/d/yyyy h:mm:ss AP"));
    QVERIFY2(when.isValid(), qPrintable(date));
    QVERIFY2(when >= from.addMSecs(-from.time().msec()) && when <= to, qPrintable(date));

    SavedMessage expected;
    expected.from = QStringLiteral("Sent Message");
    expected.to = fields.value(0);
    expected.cc = fields.value(1);
    expected.bcc = fields.value(2);
    expected.subject = fields.value(3);
    expected.date = date;
    expected.body = body;
    expected.is_sent = true;
    QCOMPARE(file, SavedMessageFileName(expected));
    QCOMPARE(bytes, SavedMessageContent(expected));
}

} // namespace qm::test

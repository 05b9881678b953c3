// Shared test helpers.
#include "support/testsupport.h"
#include "support/waitbounds.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace qm::test {

QByteArray readFile(const QString &path, const QByteArray &ifUnreadable)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : ifUnreadable;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void writeFileOrFail(const QString &path, const QByteArray &bytes)
{
    QVERIFY2(writeFile(path, bytes), qPrintable(path));
}

bool makeUnwritable(const QString &path)
{
    return QFile::remove(path) && QDir().mkpath(path) && writeFile(path + QStringLiteral("/keep"), "x");
}

QString lf(QString s)
{
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

qint64 generousBound(int timeoutMs)
{
    static const double scale = [] {
        bool ok = false;
        const double s = qEnvironmentVariable("QM_TEST_TIMEOUT_SCALE").toDouble(&ok);
        return ok && s > 0 ? s : 3.0;
    }();
    return qint64(timeoutMs * scale);
}

} // namespace qm::test

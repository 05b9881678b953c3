// The install for the current user, run as a user would (scripts/install.sh)
// from this build into a temporary home: the files it puts down, the desktop
// entries, the mailto registration, the installed launcher starting the
// installed main program, and the uninstall that keeps the user's files.

#include "support/mainprogram.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using qm::test::FixtureResponse;
using qm::test::FixtureServer;
using qm::test::addMainProgramEnvironment;
using qm::test::argumentsOf;
using qm::test::kReportingCompose;
using qm::test::lastReportIs;
using qm::test::mainProgramsIn;
using qm::test::stopMainPrograms;
using qm::test::readFile;
using qm::test::writeFile;

namespace {

const int kIconSizes[] = {16, 32, 48, 64, 128, 256};

QString buildDir()
{
    return QFileInfo(QStringLiteral(QM_PROGDIR_BUILD)).absolutePath();
}

// One key of a desktop entry's main group.
QString entryValue(const QString &file, const QString &key)
{
    const QStringList lines = QString::fromUtf8(readFile(file)).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QString();
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void installsForTheUser();
    void desktopEntriesValid_data();
    void desktopEntriesValid();
    void mailtoHandlerRegistered();
    void installedLauncherStartsInstalledMainProgram();
    void reinstallKeepsTheUsersFiles();
    void uninstallKeepsTheUsersFiles();

private:
    int run(const QString &program, const QStringList &args, QString *output = nullptr);
    int installScript(const QStringList &args, QString *output = nullptr)
    {
        return run(QStringLiteral("bash"),
                   QStringList{QStringLiteral(QM_SOURCE_DIR) + QStringLiteral("/scripts/install.sh")} + args, output);
    }
    QString prefix() const { return m_home + QStringLiteral("/.local"); }
    QString progDir() const { return prefix() + QStringLiteral("/share/quillmate/"); }
    QString apps() const { return prefix() + QStringLiteral("/share/applications/"); }
    QString iniPath() const { return m_home + QStringLiteral("/.config/quillcfg.ini"); }
    // The user's own files, put into the program folder after the install.
    QStringList usersFiles() const
    {
        return {progDir() + QStringLiteral("addrbooks/friends.csv"),
                progDir() + QStringLiteral("savedmgs/Saved/Lunch.htm"),
                progDir() + QStringLiteral("templates/weekly.txt")};
    }

    QTemporaryDir m_dir;
    QString m_home;
    QProcessEnvironment m_env;
    QString m_installOutput;
};

void TestInstall::initTestCase()
{
    for (const char *tool : {"cmake", "xdg-mime", "desktop-file-validate"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    }
    QVERIFY(m_dir.isValid());
    m_home = m_dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(m_home));
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("HOME"), m_home);
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
    m_env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
    m_env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir.filePath(QStringLiteral("etc-xdg")));
    // No desktop session: xdg-mime keeps to the files of the XDG folders.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                             "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BUILD_DIR"})
        m_env.remove(QString::fromLatin1(name));

    QCOMPARE(installScript({QStringLiteral("--build-dir"), buildDir()}, &m_installOutput), 0);
}

void TestInstall::cleanupTestCase()
{
    if (!m_home.isEmpty())
        stopMainPrograms(progDir());
}

int TestInstall::run(const QString &program, const QStringList &args, QString *output)
{
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        qWarning() << program << args << "did not finish";
        return -1;
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    if (p.exitCode() != 0)
        qWarning().noquote() << program << args.join(u' ') << "ended with" << p.exitCode() << "\n" << out;
    return p.exitCode();
}

void TestInstall::installsForTheUser()
{
    for (const char *file : {"quillmain", "quillstart", "welcome.htm", "blankmsg.htm", "blank.dat", "quillweb.hlp",
                             "addrbooks/myaddrbk.csv", "templates/example.txt"})
        QVERIFY2(QFileInfo::exists(progDir() + QLatin1String(file)), file);
    for (const char *program : {"quillmain", "quillstart"})
        QVERIFY2(QFileInfo(progDir() + QLatin1String(program)).isExecutable(), program);
    // The books, messages and templates are written into the program folder.
    QVERIFY(QFileInfo(progDir()).isWritable());
    QVERIFY(QFileInfo(progDir() + QStringLiteral("addrbooks")).isWritable());

    const QFileInfo link(prefix() + QStringLiteral("/bin/quillmate"));
    QVERIFY(link.isSymLink());
    QCOMPARE(link.canonicalFilePath(), QFileInfo(progDir() + QStringLiteral("quillmain")).canonicalFilePath());
    // A relative link: the prefix can move.
    char target[4096] = {};
    QVERIFY(::readlink(QFile::encodeName(link.filePath()).constData(), target, sizeof target - 1) > 0);
    QVERIFY2(target[0] != '/', target);

    for (int size : kIconSizes) {
        const QString png = prefix() + QStringLiteral("/share/icons/hicolor/%1x%1/apps/quillmate.png").arg(size);
        const QImage image(png);
        QVERIFY2(!image.isNull(), qPrintable(png));
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
        // The picture fills its square, corners aside.
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
        QVERIFY(qAlpha(image.pixel(0, 0)) < 64);
    }
    QVERIFY(QFileInfo::exists(prefix() + QStringLiteral("/share/icons/hicolor/scalable/apps/quillmate.svg")));

    // main dir was missing: it now names the installed program folder.
    QCOMPARE(QString::fromLocal8Bit(readFile(iniPath())),
             QStringLiteral("[Locations]\r\nmain dir=%1\r\n").arg(progDir()));
}

void TestInstall::desktopEntriesValid_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("shown");
    QTest::newRow("main program") << "quillmate.desktop" << "quillmain" << "";
    QTest::newRow("mailto handler") << "quillstart.desktop" << "quillstart" << "true";
}

void TestInstall::desktopEntriesValid()
{
    QFETCH(QString, file);
    QFETCH(QString, program);
    QFETCH(QString, shown);
    const QString path = apps() + file;
    QString out;
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {path}, &out), 0);
    QVERIFY2(out.trimmed().isEmpty(), qPrintable(out));
    QCOMPARE(entryValue(path, QStringLiteral("Icon")), QStringLiteral("quillmate"));
    QCOMPARE(entryValue(path, QStringLiteral("Categories")), QStringLiteral("Network;Email;"));
    QCOMPARE(entryValue(path, QStringLiteral("NoDisplay")), shown);
    const QString exec = entryValue(path, QStringLiteral("Exec"));
    QVERIFY2(exec.startsWith(QLatin1Char('"') + progDir() + program + QLatin1Char('"')), qPrintable(exec));
    if (program == u"quillstart") {
        QCOMPARE(exec.section(QLatin1Char(' '), -1), QStringLiteral("%u"));
        QCOMPARE(entryValue(path, QStringLiteral("MimeType")), QStringLiteral("x-scheme-handler/mailto;"));
    }
}

void TestInstall::mailtoHandlerRegistered()
{
    QString out;
    QCOMPARE(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/mailto")},
                 &out),
             0);
    QCOMPARE(out.trimmed(), QStringLiteral("quillstart.desktop"));
}

// The link handler of the desktop entry hands a link to a main program it
// starts from the folder that main dir names.
void TestInstall::installedLauncherStartsInstalledMainProgram()
{
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose"),
                                    FixtureResponse::html(kReportingCompose));
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/report"), FixtureResponse::html("ok"));
    QVERIFY(mainProgramsIn(progDir()).isEmpty());
    QFile ini(iniPath());
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("[Settings]\r\nwelcome=1\r\nsetmax=0\r\nystart=http://mail.yahoo.test/ym/login\r\n");
    ini.close();

    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    addMainProgramEnvironment(env);
    QProcess launcher;
    launcher.setProcessEnvironment(env);
    launcher.start(progDir() + QStringLiteral("quillstart"), {QStringLiteral("mailto:eve@example.test?subject=Hello")});
    QVERIFY(launcher.waitForFinished(10000));
    QCOMPARE(launcher.exitCode(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(mainProgramsIn(progDir()).size(), 1, 5000);
    QCOMPARE(argumentsOf(mainProgramsIn(progDir()).first()).mid(1), QStringList{QStringLiteral("mailto")});
    QTRY_VERIFY_WITH_TIMEOUT(lastReportIs(QStringLiteral("eve@example.test"), QStringLiteral("Hello")), 30000);
    stopMainPrograms(progDir());
    QVERIFY(mainProgramsIn(progDir()).isEmpty());
}

// The shipped address book and template are the user's once installed: an
// install over an earlier one leaves them, and the user's other files, alone.
void TestInstall::reinstallKeepsTheUsersFiles()
{
    const QString book = progDir() + QStringLiteral("addrbooks/myaddrbk.csv");
    const QString templ = progDir() + QStringLiteral("templates/example.txt");
    QVERIFY(writeFile(book, "\"First Name\",\"Last Name\",\"Email\",\"\"\r\n\"Ann\",\"Lee\",\"ann@example.test\",\"\"\r\n"));
    QVERIFY(writeFile(templ, "My own words\r\n"));
    for (const QString &f : usersFiles()) {
        QVERIFY(QDir().mkpath(QFileInfo(f).absolutePath()));
        QVERIFY(writeFile(f, "mine\r\n"));
    }
    QCOMPARE(installScript({QStringLiteral("--build-dir"), buildDir(), QStringLiteral("--prefix"), prefix()}), 0);
    QCOMPARE(readFile(book), QByteArray("\"First Name\",\"Last Name\",\"Email\",\"\"\r\n\"Ann\",\"Lee\",\"ann@example.test\",\"\"\r\n"));
    QCOMPARE(readFile(templ), QByteArray("My own words\r\n"));
    for (const QString &f : usersFiles())
        QCOMPARE(readFile(f), QByteArray("mine\r\n"));
    // main dir is there now: left as it stands, with the rest of the file.
    QVERIFY(QString::fromLocal8Bit(readFile(iniPath())).startsWith(QStringLiteral("[Locations]\r\nmain dir=%1\r\n[Settings]\r\n").arg(progDir())));
}

void TestInstall::uninstallKeepsTheUsersFiles()
{
    const QByteArray iniBefore = readFile(iniPath());
    QCOMPARE(installScript({QStringLiteral("--uninstall"), QStringLiteral("--prefix"), prefix()}), 0);

    for (const char *file : {"quillmain", "quillstart", "welcome.htm", "blankmsg.htm", "blank.dat", "quillweb.hlp"})
        QVERIFY2(!QFileInfo::exists(progDir() + QLatin1String(file)), file);
    QVERIFY(!QFileInfo(prefix() + QStringLiteral("/bin/quillmate")).isSymLink());
    QVERIFY(!QFileInfo::exists(apps() + QStringLiteral("quillmate.desktop")));
    QVERIFY(!QFileInfo::exists(apps() + QStringLiteral("quillstart.desktop")));
    for (int size : kIconSizes)
        QVERIFY(!QFileInfo::exists(prefix() + QStringLiteral("/share/icons/hicolor/%1x%1/apps/quillmate.png").arg(size)));
    QVERIFY(!QFileInfo::exists(prefix() + QStringLiteral("/share/icons/hicolor/scalable/apps/quillmate.svg")));

    // The user's books, messages and templates stay, the edited shipped ones too.
    for (const QString &f : usersFiles())
        QCOMPARE(readFile(f), QByteArray("mine\r\n"));
    QCOMPARE(readFile(progDir() + QStringLiteral("templates/example.txt")), QByteArray("My own words\r\n"));
    QVERIFY(readFile(progDir() + QStringLiteral("addrbooks/myaddrbk.csv")).contains("ann@example.test"));
    // The settings stay as they are.
    QCOMPARE(readFile(iniPath()), iniBefore);

    // mailto links are no longer sent to the removed handler.
    QString out;
    run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                    QStringLiteral("x-scheme-handler/mailto")},
        &out);
    QVERIFY2(!out.contains(QLatin1String("quillstart")), qPrintable(out));
}

QM_WEB_TEST_MAIN(TestInstall)
#include "tst_install.moc"

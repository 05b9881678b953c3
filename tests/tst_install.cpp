// The install for the current user, run as a user would (scripts/install.sh)
// from this build into a temporary home without a desktop session: the files
// it puts down, the desktop entries and the openers that use them, the mailto
// registration, the installed launcher starting the installed main program,
// the browser data's folder, installs into other prefixes (outside the
// desktop's folders, from a read-only build, stopping halfway) and the
// uninstall that keeps the user's files and folders.

#include "support/mainprogram.h"
#include "support/testsupport.h"
#include "support/webtestmain.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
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

const QString kLink = QStringLiteral("mailto:bob@example.test?subject=Hi");

// Every file and folder below dir, as paths relative to it.
QStringList treeOf(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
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
    void execLineQuoting_data();
    void execLineQuoting();
    void mailtoHandlerRegistered();
    void desktopOpenersStartTheHandler_data();
    void desktopOpenersStartTheHandler();
    void installedLauncherStartsInstalledMainProgram();
    void browserDataUnderOneFolder();
    void reinstallKeepsTheUsersFiles();
    void prefixOutsideTheDataFoldersRegistersNothing();
    void entryFoundElsewhereFirstRegistersNothing();
    void readOnlyBuildInstallsAndUninstallsClean();
    void stoppedInstallIsRecordedForUninstall();
    void killedInstallIsRemovedByUninstall_data();
    void killedInstallIsRemovedByUninstall();
    void mailtoDefaultGivenBack_data();
    void mailtoDefaultGivenBack();
    void homeThatNeedsQuotesIsSaid();
    void uninstallKeepsTheUsersFiles();
    void movedPrefixLinkReachesTheNewProgram();

private:
    int run(const QString &program, const QStringList &args, QString *output = nullptr)
    {
        return run(m_env, program, args, output);
    }
    int run(const QProcessEnvironment &env, const QString &program, const QStringList &args, QString *output = nullptr);
    int installScript(const QStringList &args, QString *output = nullptr)
    {
        return run(QStringLiteral("bash"),
                   QStringList{QStringLiteral(QM_SOURCE_DIR) + QStringLiteral("/scripts/install.sh")} + args, output);
    }
    QString prefix() const { return m_home + QStringLiteral("/.local"); }
    QString progDir() const { return prefix() + QStringLiteral("/share/quillmate/"); }
    QString apps() const { return prefix() + QStringLiteral("/share/applications/"); }
    QString iniPath() const { return m_home + QStringLiteral("/.config/quillcfg.ini"); }
    QString mimeapps() const { return m_home + QStringLiteral("/.config/mimeapps.list"); }
    QString dataHome() const { return m_home + QStringLiteral("/.local/share"); }
    QString cacheHome() const { return m_home + QStringLiteral("/.cache"); }
    // Empty folders the user had before the install.
    QStringList usersFolders() const
    {
        return {prefix() + QStringLiteral("/bin"), dataHome() + QStringLiteral("/icons/hicolor/48x48")};
    }
    QString mailtoDefault();
    // The environment of a home of its own below the test's folder.
    QProcessEnvironment homeEnvironment(const QString &home) const;
    int installScript(const QProcessEnvironment &env, const QStringList &args, QString *output = nullptr)
    {
        return run(env, QStringLiteral("bash"),
                   QStringList{QStringLiteral(QM_SOURCE_DIR) + QStringLiteral("/scripts/install.sh")} + args, output);
    }
    // The installed launcher hands a link to the main program it starts from
    // the folder that main dir names.
    void launcherStartsInstalledMainProgram(const QString &address, const QString &subject);
    // The process the lock file beside the settings file names, 0 when none.
    qint64 lockHolder() const
    {
        return QString::fromLatin1(readFile(m_home + QStringLiteral("/.config/quillmain.lock")))
            .section(u' ', 0, 0)
            .toLongLong();
    }
    // For a failed check: the lock file and the processes of this home.
    QString processesReport() const;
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
                             "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "DBUS_SESSION_BUS_ADDRESS", "BUILD_DIR"})
        m_env.remove(QString::fromLatin1(name));
    // An opener that misses the handler falls back to a web browser: none here.
    m_env.insert(QStringLiteral("BROWSER"), QStringLiteral("false"));

    for (const QString &d : usersFolders())
        QVERIFY(QDir().mkpath(d));
    QCOMPARE(installScript({QStringLiteral("--build-dir"), buildDir()}, &m_installOutput), 0);
    QVERIFY2(m_installOutput.contains(QLatin1String("start it from the desktop's menu")), qPrintable(m_installOutput));
    QVERIFY2(!m_installOutput.contains(QLatin1String("warning")), qPrintable(m_installOutput));
}

void TestInstall::cleanupTestCase()
{
    if (!m_home.isEmpty())
        stopMainPrograms(progDir());
}

int TestInstall::run(const QProcessEnvironment &env, const QString &program, const QStringList &args, QString *output)
{
    QProcess p;
    p.setProcessEnvironment(env);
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

QString TestInstall::processesReport() const
{
    QString out = QStringLiteral("lock file: ") + QString::fromLatin1(readFile(m_home + QStringLiteral("/.config/quillmain.lock")));
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : procs) {
        bool ok = false;
        const qint64 n = pid.toLongLong(&ok);
        const QStringList args = ok ? argumentsOf(n) : QStringList();
        if (!args.isEmpty() && args.join(u' ').contains(m_home))
            out += QStringLiteral("\n%1: %2").arg(pid, args.join(u' '));
    }
    return out;
}

QString TestInstall::mailtoDefault()
{
    QString out;
    run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                    QStringLiteral("x-scheme-handler/mailto")},
        &out);
    return out.trimmed();
}

QProcessEnvironment TestInstall::homeEnvironment(const QString &home) const
{
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    return env;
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
    // The path holds no reserved character: it stands without quotes.
    const QString exec = entryValue(path, QStringLiteral("Exec"));
    QCOMPARE(exec, progDir() + program + (program == u"quillstart" ? QStringLiteral(" %u") : QString()));
    if (program == u"quillstart")
        QCOMPARE(entryValue(path, QStringLiteral("MimeType")), QStringLiteral("x-scheme-handler/mailto;"));
}

// The Exec line the install writes for a program path: quoted only when the
// path holds a character that desktop entries reserve, escaped inside the
// quotes as the entry rules ask, and valid either way.
void TestInstall::execLineQuoting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/qm-1.0/share/quillmate/quillstart" << "/opt/qm-1.0/share/quillmate/quillstart %u";
    QTest::newRow("percent") << "/opt/100%/quillstart" << "/opt/100%%/quillstart %u";
    QTest::newRow("space") << "/home/ann/my apps/quillstart" << "\"/home/ann/my apps/quillstart\" %u";
    QTest::newRow("tilde, hash, parentheses")
        << "/srv/~ann/#1 (new)/quillstart" << "\"/srv/~ann/#1 (new)/quillstart\" %u";
    QTest::newRow("single quote and ampersand") << "/opt/ann's & bob/quillstart" << "\"/opt/ann's & bob/quillstart\" %u";
    QTest::newRow("double quote") << "/opt/a\"b/quillstart" << "\"/opt/a\\\\\"b/quillstart\" %u";
    QTest::newRow("dollar and backtick") << "/opt/$x`y/quillstart" << "\"/opt/\\\\$x\\\\`y/quillstart\" %u";
    QTest::newRow("backslash") << "/opt/a\\b/quillstart" << "\"/opt/a\\\\\\\\b/quillstart\" %u";
    QTest::newRow("percent in quotes") << "/opt/50% off/quillstart" << "\"/opt/50%% off/quillstart\" %u";
}

void TestInstall::execLineQuoting()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    const QString script = m_dir.filePath(QStringLiteral("writeentry.cmake"));
    QVERIFY(writeFile(script, "include(\"" QM_SOURCE_DIR "/data/desktopentry.cmake\")\n"
                              "qm_write_desktop_entry(\"${TEMPLATE}\" \"${OUT}\" QUILLSTART_EXEC \"${PROGRAM}\")\n"));
    const QString out = m_dir.filePath(QStringLiteral("exec/quillstart.desktop"));
    QFile::remove(out);
    QCOMPARE(run(QStringLiteral("cmake"),
                 {QStringLiteral("-DTEMPLATE=" QM_SOURCE_DIR "/launcher/quillstart.desktop.in"),
                  QStringLiteral("-DOUT=") + out, QStringLiteral("-DPROGRAM=") + program, QStringLiteral("-P"), script}),
             0);
    QCOMPARE(entryValue(out, QStringLiteral("Exec")), exec);
    QString report;
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {out}, &report), 0);
    QVERIFY2(report.trimmed().isEmpty(), qPrintable(report));
}

void TestInstall::mailtoHandlerRegistered()
{
    QCOMPARE(mailtoDefault(), QStringLiteral("quillstart.desktop"));
}

// The desktop's own openers in a session of a plain window manager (a
// display, no desktop environment: xdg-utils' generic mode) start the
// installed launcher with the link: here a stand-in in its place that records
// its arguments.
void TestInstall::desktopOpenersStartTheHandler_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("gio open") << QStringList{QStringLiteral("gio"), QStringLiteral("open"), kLink};
    QTest::newRow("xdg-open") << QStringList{QStringLiteral("xdg-open"), kLink};
    QTest::newRow("xdg-email") << QStringList{QStringLiteral("xdg-email"), kLink};
}

void TestInstall::desktopOpenersStartTheHandler()
{
    QFETCH(QStringList, command);
    if (QStandardPaths::findExecutable(command.first()).isEmpty())
        QSKIP(qPrintable(command.first() + QStringLiteral(" is not installed")));
    const QString launcher = progDir() + QStringLiteral("quillstart");
    const QString real = launcher + QStringLiteral(".real");
    QVERIFY(QFile::rename(launcher, real));
    const auto restore = qScopeGuard([&] {
        QFile::remove(launcher);
        QFile::rename(real, launcher);
    });
    const QString record = m_dir.filePath(QStringLiteral("handed.txt"));
    QFile::remove(record);
    QVERIFY(writeFile(launcher, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                                    .arg(record)
                                    .toLocal8Bit()));
    QVERIFY(QFile::setPermissions(launcher, QFile::permissions(real)));

    // A display no program here draws on, and no session bus to ask.
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":987"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
    QString out;
    QCOMPARE(run(env, command.first(), command.mid(1), &out), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(record), qPrintable(out), 10000);
    QCOMPARE(QString::fromLocal8Bit(readFile(record)), kLink + QLatin1Char('\n'));
}

// The link handler of the desktop entry hands a link to a main program it
// starts from the folder that main dir names.
void TestInstall::installedLauncherStartsInstalledMainProgram()
{
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/compose"),
                                    FixtureResponse::html(kReportingCompose));
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/report"), FixtureResponse::html("ok"));
    QFile ini(iniPath());
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("[Settings]\r\nwelcome=1\r\nsetmax=0\r\nystart=http://mail.yahoo.test/ym/login\r\n");
    ini.close();
    launcherStartsInstalledMainProgram(QStringLiteral("eve@example.test"), QStringLiteral("Hello"));
}

void TestInstall::launcherStartsInstalledMainProgram(const QString &address, const QString &subject)
{
    QVERIFY(mainProgramsIn(progDir()).isEmpty());
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    addMainProgramEnvironment(env);
    QProcess launcher;
    launcher.setProcessEnvironment(env);
    launcher.start(progDir() + QStringLiteral("quillstart"), {QStringLiteral("mailto:%1?subject=%2").arg(address, subject)});
    // A program left by a failed check would hold the lock for the next cases.
    const auto stop = qScopeGuard([this] { stopMainPrograms(progDir()); });
    QVERIFY(launcher.waitForFinished(10000));
    QCOMPARE(launcher.exitCode(), 0);

    // The launcher has started the program and named it in the lock file
    // before it ended; once the link has reached the compose page, that very
    // process is the one main program that runs (looked at only then: on a
    // busy machine the start may take a while, and its command line reads
    // empty for a moment while quillmain replaces itself by the window program).
    const qint64 started = lockHolder();
    QVERIFY2(started > 0, qPrintable(processesReport()));
    QTRY_VERIFY2_WITH_TIMEOUT(lastReportIs(address, subject),
                              qPrintable(processesReport()), 30000);
    QCOMPARE(mainProgramsIn(progDir()), QList<qint64>{started});
    QCOMPARE(argumentsOf(started).mid(1), QStringList{QStringLiteral("mailto")});
    stopMainPrograms(progDir());
    QVERIFY(mainProgramsIn(progDir()).isEmpty());
}

// The main program keeping its browser data: all of it goes to the one
// folder named quillmate, none to a folder named after the program's file.
void TestInstall::browserDataUnderOneFolder()
{
    FixtureResponse start = FixtureResponse::html("<html><body>Sign in</body></html>");
    start.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=kept; Max-Age=86400; Path=/")));
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/login"), start);
    const QStringList dataBefore = entriesOf(dataHome());
    const QStringList cacheBefore = entriesOf(cacheHome());

    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    addMainProgramEnvironment(env);
    env.remove(QStringLiteral("QM_WEB_OFF_THE_RECORD"));
    // Another main program would take this start over and keep its data off the record.
    QVERIFY2(mainProgramsIn(progDir()).isEmpty(), qPrintable(processesReport()));
    const auto stop = qScopeGuard([this] { stopMainPrograms(progDir()); });
    QProcess main;
    main.setProcessEnvironment(env);
    main.setProcessChannelMode(QProcess::ForwardedChannels);
    const int before = FixtureServer::instance().requests("GET", QStringLiteral("/ym/login")).size();
    main.start(progDir() + QStringLiteral("quillmain"), {});
    QVERIFY(main.waitForStarted(10000));
    QTRY_VERIFY2_WITH_TIMEOUT(FixtureServer::instance().requests("GET", QStringLiteral("/ym/login")).size() > before,
                              qPrintable(processesReport()), 30000);
    // The page came from this program, which holds the lock.
    QCOMPARE(main.state(), QProcess::Running);
    QCOMPARE(lockHolder(), main.processId());
    // A window closed as at a logout: the browser writes its data and ends.
    main.terminate();
    QTRY_COMPARE_WITH_TIMEOUT(main.state(), QProcess::NotRunning, 20000);
    QCOMPARE(main.exitStatus(), QProcess::NormalExit);

    // Nothing new beside the quillmate folders, which hold the cookies and the
    // browser's settings.
    QStringList dataNew = entriesOf(dataHome());
    for (const QString &e : dataBefore)
        dataNew.removeAll(e);
    QVERIFY2(dataNew.isEmpty(), qPrintable(dataNew.join(u' ')));
    QStringList cacheNew = entriesOf(cacheHome());
    for (const QString &e : cacheBefore)
        cacheNew.removeAll(e);
    QVERIFY2(cacheNew.isEmpty() || cacheNew == QStringList{QStringLiteral("quillmate")}, qPrintable(cacheNew.join(u' ')));
    const QString data = dataHome() + QStringLiteral("/quillmate/");
    QVERIFY(QFileInfo::exists(data + QStringLiteral("Cookies")));
    QVERIFY(QFileInfo::exists(data + QStringLiteral("user_prefs.json")));
    for (const QString &f : treeOf(dataHome())) {
        if (f.endsWith(QLatin1String("/user_prefs.json")) || f.endsWith(QLatin1String("/Cookies")))
            QVERIFY2(f.startsWith(QLatin1String("quillmate/")), qPrintable(f));
    }
}

// The shipped address book and template are the user's once installed: an
// install over an earlier one leaves the edited book, does not bring back the
// deleted template, and leaves the user's other files alone.
void TestInstall::reinstallKeepsTheUsersFiles()
{
    const QString book = progDir() + QStringLiteral("addrbooks/myaddrbk.csv");
    const QString templ = progDir() + QStringLiteral("templates/example.txt");
    QVERIFY(writeFile(book, "\"First Name\",\"Last Name\",\"Email\",\"\"\r\n\"Ann\",\"Lee\",\"ann@example.test\",\"\"\r\n"));
    QVERIFY(QFile::remove(templ));
    for (const QString &f : usersFiles()) {
        QVERIFY(QDir().mkpath(QFileInfo(f).absolutePath()));
        QVERIFY(writeFile(f, "mine\r\n"));
    }
    QCOMPARE(installScript({QStringLiteral("--build-dir"), buildDir(), QStringLiteral("--prefix"), prefix()}), 0);
    QCOMPARE(readFile(book), QByteArray("\"First Name\",\"Last Name\",\"Email\",\"\"\r\n\"Ann\",\"Lee\",\"ann@example.test\",\"\"\r\n"));
    QVERIFY(!QFileInfo::exists(templ));
    for (const QString &f : usersFiles())
        QCOMPARE(readFile(f), QByteArray("mine\r\n"));
    // main dir is there now: left as it stands, with the rest of the file.
    QVERIFY(QString::fromLocal8Bit(readFile(iniPath())).startsWith(QStringLiteral("[Locations]\r\nmain dir=%1\r\n[Settings]\r\n").arg(progDir())));
}

// Desktops look for entries in the applications folders of XDG_DATA_HOME and
// XDG_DATA_DIRS only: an install elsewhere says so and registers no handler,
// and its uninstall leaves the registration of the install they find.
void TestInstall::prefixOutsideTheDataFoldersRegistersNothing()
{
    const QString elsewhere = m_dir.filePath(QStringLiteral("opt/quillmate"));
    const QByteArray mimeBefore = readFile(mimeapps());
    QVERIFY(!mimeBefore.isEmpty());
    QString out;
    QCOMPARE(installScript({QStringLiteral("--build-dir"), buildDir(), QStringLiteral("--prefix"), elsewhere}, &out), 0);
    QVERIFY(QFileInfo::exists(elsewhere + QStringLiteral("/share/applications/quillstart.desktop")));
    for (const QString &named : {QStringLiteral("where no desktop looks"), elsewhere + QStringLiteral("/share/applications"),
                                 QStringLiteral("XDG_DATA_HOME (%1)").arg(dataHome()),
                                 QStringLiteral("XDG_DATA_DIRS (/usr/share)"), QStringLiteral("no handler registered"),
                                 QStringLiteral("start it with %1/bin/quillmate").arg(elsewhere)})
        QVERIFY2(out.contains(named), qPrintable(named + QStringLiteral("\n") + out));
    QVERIFY2(!out.contains(QLatin1String("desktop's menu or")), qPrintable(out));
    QCOMPARE(readFile(mimeapps()), mimeBefore);
    QCOMPARE(mailtoDefault(), QStringLiteral("quillstart.desktop"));

    QCOMPARE(installScript({QStringLiteral("--uninstall"), QStringLiteral("--prefix"), elsewhere}), 0);
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("opt"))));
    QCOMPARE(readFile(mimeapps()), mimeBefore);
}

// A prefix in XDG_DATA_DIRS whose entries the user's own install hides (the
// XDG_DATA_HOME one is found first): said, and no handler registered.
void TestInstall::entryFoundElsewhereFirstRegistersNothing()
{
    const QString shared = m_dir.filePath(QStringLiteral("usr-local"));
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("XDG_DATA_DIRS"), shared + QStringLiteral("/share:/usr/share"));
    // Another program is the handler for the moment.
    const QString otherEntry = apps() + QStringLiteral("other.desktop");
    QVERIFY(writeFile(otherEntry, "[Desktop Entry]\nType=Application\nName=Other\nExec=true %u\n"
                                  "MimeType=x-scheme-handler/mailto;\n"));
    const auto restore = qScopeGuard([&] {
        QFile::remove(otherEntry);
        writeFile(mimeapps(), "[Default Applications]\nx-scheme-handler/mailto=quillstart.desktop\n");
    });
    QVERIFY(writeFile(mimeapps(), "[Default Applications]\nx-scheme-handler/mailto=other.desktop\n"));
    QCOMPARE(mailtoDefault(), QStringLiteral("other.desktop"));
    const QString script = QStringLiteral(QM_SOURCE_DIR "/scripts/install.sh");
    QString out;
    QCOMPARE(run(env, QStringLiteral("bash"), {script, QStringLiteral("--build-dir"), buildDir(), QStringLiteral("--prefix"), shared}, &out),
             0);
    for (const QString &e : {QStringLiteral("quillmate.desktop"), QStringLiteral("quillstart.desktop")}) {
        const QString named = QStringLiteral("desktops find %1 before %2/share/applications/%3").arg(apps() + e, shared, e);
        QVERIFY2(out.contains(named), qPrintable(named + QStringLiteral("\n") + out));
    }
    QVERIFY2(out.contains(QLatin1String("no mailto handler was registered")), qPrintable(out));
    QCOMPARE(mailtoDefault(), QStringLiteral("other.desktop"));
    QCOMPARE(run(env, QStringLiteral("bash"), {script, QStringLiteral("--uninstall"), QStringLiteral("--prefix"), shared}), 0);
    QVERIFY(!QFileInfo::exists(shared));
    QCOMPARE(mailtoDefault(), QStringLiteral("other.desktop"));
}

// An install from a build folder that cannot be written (read-only for root
// too, in a mount namespace of its own) writes nothing there, works, and its
// uninstall leaves nothing behind but the folder the prefix was made in.
void TestInstall::readOnlyBuildInstallsAndUninstallsClean()
{
    const QString probe = m_dir.filePath(QStringLiteral("ro-probe"));
    QVERIFY(QDir().mkpath(probe));
    const QString readOnly = QStringLiteral("mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" \"$0\" && ");
    QStringList unshare;
    for (const QStringList &how : {QStringList{QStringLiteral("-m")}, QStringList{QStringLiteral("-r"), QStringLiteral("-m")}}) {
        if (run(QStringLiteral("unshare"),
                how + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                  readOnly + QStringLiteral("! touch \"$0/x\" 2>/dev/null"), probe}) == 0) {
            unshare = how;
            break;
        }
    }
    if (unshare.isEmpty())
        QSKIP("no mount namespace here to make the build folder read-only");

    const QString parent = m_dir.filePath(QStringLiteral("ro"));
    const QString other = parent + QStringLiteral("/prefix");
    QVERIFY(QDir().mkpath(parent));
    QString out;
    QCOMPARE(run(QStringLiteral("unshare"),
                 unshare + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                       readOnly + QStringLiteral("exec bash \"$1\" --build-dir \"$0\" --prefix \"$2\""),
                                       buildDir(), QStringLiteral(QM_SOURCE_DIR "/scripts/install.sh"), other},
                 &out),
             0);
    QVERIFY2(!out.contains(QLatin1String("Read-only")), qPrintable(out));
    QVERIFY(!QFileInfo::exists(buildDir() + QStringLiteral("/install_manifest.txt")));
    const QString otherProg = other + QStringLiteral("/share/quillmate/");
    for (const char *file : {"quillmain", "quillstart", "welcome.htm", "addrbooks/myaddrbk.csv", "templates/example.txt"})
        QVERIFY2(QFileInfo::exists(otherProg + QLatin1String(file)), file);
    QCOMPARE(entryValue(other + QStringLiteral("/share/applications/quillstart.desktop"), QStringLiteral("Exec")),
             otherProg + QStringLiteral("quillstart %u"));

    QCOMPARE(installScript({QStringLiteral("--uninstall"), QStringLiteral("--prefix"), other}), 0);
    QCOMPARE(treeOf(parent), QStringList());
}

// An install that stops halfway (here a file stands where a folder goes)
// records what it put down, and --uninstall removes that and only that.
void TestInstall::stoppedInstallIsRecordedForUninstall()
{
    const QString other = m_dir.filePath(QStringLiteral("stopped"));
    QVERIFY(QDir().mkpath(other + QStringLiteral("/share")));
    QVERIFY(writeFile(other + QStringLiteral("/share/icons"), "in the way\n"));
    QString out;
    QVERIFY(installScript({QStringLiteral("--build-dir"), buildDir(), QStringLiteral("--prefix"), other}, &out) != 0);
    QVERIFY2(out.contains(QLatin1String("--uninstall --prefix ") + other), qPrintable(out));
    // Put down before the stop: the link in bin and the desktop entries.
    const QString record = other + QStringLiteral("/share/quillmate/installed-files.txt");
    const QStringList recorded = QString::fromLocal8Bit(readFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &f : {other + QStringLiteral("/bin/quillmate"), other + QStringLiteral("/share/applications/quillstart.desktop"),
                             other + QStringLiteral("/bin/"), other + QStringLiteral("/share/quillmate/")}) {
        QVERIFY2(recorded.contains(f), qPrintable(f));
        QVERIFY2(QFileInfo::exists(f) || QFileInfo(f).isSymLink(), qPrintable(f));
    }
    QVERIFY(!QFileInfo::exists(other + QStringLiteral("/share/quillmate/quillmain")));

    QCOMPARE(installScript({QStringLiteral("--uninstall"), QStringLiteral("--prefix"), other}), 0);
    QCOMPARE(treeOf(other), (QStringList{QStringLiteral("share"), QStringLiteral("share/icons")}));
    QCOMPARE(readFile(other + QStringLiteral("/share/icons")), QByteArray("in the way\n"));
}

namespace {

// The state letter of a process ('T' when stopped), 0 when it is gone.
char processState(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(") ");
    return close < 0 || close + 2 >= stat.size() ? 0 : stat.at(close + 2);
}

// The user's files of a home: settings the install writes (and keeps) aside.
QStringList usersTreeOf(const QString &home)
{
    QStringList tree = treeOf(home);
    tree.removeAll(QStringLiteral(".config/quillcfg.ini"));
    tree.removeAll(QStringLiteral(".config/quillcfg.ini.lock"));
    return tree;
}

const QByteArray kOtherMailto = "[Default Applications]\ntext/html=browser.desktop\n"
                                "x-scheme-handler/mailto=other.desktop;\n\n"
                                "[Added Associations]\nx-scheme-handler/mailto=other.desktop;\n";

} // namespace

// An install killed (SIGKILL) at a moment it stops at for the test: what it
// has put down is in the record at that moment, and the uninstall, or the
// next install and its uninstall, leave the user's home as it was.
void TestInstall::killedInstallIsRemovedByUninstall_data()
{
    QTest::addColumn<QString>("moment"); // %1: the home's prefix
    QTest::addColumn<bool>("installAgain");
    QTest::newRow("staging folder made") << "stage" << false;
    // The next install removes the staging folder, now outside the program folder.
    QTest::newRow("first folder (the program folder), then an install") << "made %1/share/quillmate/" << true;
    QTest::newRow("after the desktop entries") << "made %1/share/applications/quillstart.desktop" << false;
    QTest::newRow("during the copy") << "made %1/share/icons/hicolor/48x48/apps/quillmate.png" << false;
    QTest::newRow("after the mailto registration") << "registered" << false;
}

void TestInstall::killedInstallIsRemovedByUninstall()
{
    QFETCH(QString, moment);
    QFETCH(bool, installAgain);
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("killed-XXXXXX")));
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString prefix = home + QStringLiteral("/.local");
    const QString record = prefix + QStringLiteral("/share/quillmate/installed-files.txt");
    // The user's own: a folder of programs, another mailto handler.
    QVERIFY(QDir().mkpath(prefix + QStringLiteral("/bin")));
    QVERIFY(writeFile(prefix + QStringLiteral("/bin/tool"), "#!/bin/sh\n"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
    QVERIFY(writeFile(home + QStringLiteral("/.config/mimeapps.list"), kOtherMailto));
    const QStringList before = usersTreeOf(home);

    const QProcessEnvironment env = homeEnvironment(home);
    QProcessEnvironment stopping = env;
    stopping.insert(QStringLiteral("QM_INSTALL_STOP_AT"), QString(moment).replace(QLatin1String("%1"), prefix));
    QProcess install;
    install.setProcessEnvironment(stopping);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("bash"), {QStringLiteral(QM_SOURCE_DIR "/scripts/install.sh"),
                                           QStringLiteral("--build-dir"), buildDir()});
    QVERIFY(install.waitForStarted(10000));
    const qint64 pid = install.processId();
    QTRY_VERIFY_WITH_TIMEOUT(processState(pid) == 'T' || install.state() == QProcess::NotRunning, 60000);
    QVERIFY2(install.state() == QProcess::Running, install.readAll().constData());

    // Everything new in the home is in the record, but for the staging folder.
    QSet<QString> recorded;
    for (const QString &line : QString::fromLocal8Bit(readFile(record)).split(u'\n', Qt::SkipEmptyParts))
        recorded.insert(line.section(u'\t', 0, 0));
    bool staged = false;
    for (const QString &f : usersTreeOf(home)) {
        if (before.contains(f) || f == QDir(home).relativeFilePath(record))
            continue;
        if (f.contains(QLatin1String(".quillmate-install."))) {
            staged = true;
            continue;
        }
        const QString path = home + u'/' + f;
        const QString entry = QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? path + u'/' : path;
        QVERIFY2(recorded.contains(entry), qPrintable(entry));
    }
    QVERIFY(staged);

    QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
    QVERIFY(install.waitForFinished(10000));
    QCOMPARE(install.exitStatus(), QProcess::CrashExit);

    QString out;
    if (installAgain) {
        QCOMPARE(installScript(env, {QStringLiteral("--build-dir"), buildDir()}, &out), 0);
        QVERIFY2(!usersTreeOf(home).join(u' ').contains(QLatin1String(".quillmate-install.")), qPrintable(out));
        QVERIFY(QFileInfo(prefix + QStringLiteral("/share/quillmate/quillmain")).isExecutable());
    }
    QCOMPARE(installScript(env, {QStringLiteral("--uninstall")}, &out), 0);
    QCOMPARE(usersTreeOf(home), before);
    QCOMPARE(readFile(prefix + QStringLiteral("/bin/tool")), QByteArray("#!/bin/sh\n"));
    QCOMPARE(readFile(home + QStringLiteral("/.config/mimeapps.list")), kOtherMailto);
}

// The mailto default the user had before the install is theirs again after
// the uninstall, or none when there was none; the other lines stay as they are.
void TestInstall::mailtoDefaultGivenBack_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("installs");
    QTest::addColumn<QByteArray>("chosenSince"); // the user's default after the install
    QTest::addColumn<QByteArray>("after");
    const QByteArray none = "[Default Applications]\ntext/html=browser.desktop\n\n"
                            "[Added Associations]\nx-scheme-handler/mailto=other.desktop;\n";
    QTest::newRow("another handler") << kOtherMailto << 1 << QByteArray() << kOtherMailto;
    QTest::newRow("another handler, installed twice") << kOtherMailto << 2 << QByteArray() << kOtherMailto;
    QTest::newRow("none") << none << 1 << QByteArray() << none;
    QTest::newRow("one chosen since the install stays")
        << kOtherMailto << 1 << QByteArray("mail.desktop")
        << QByteArray(kOtherMailto).replace("mailto=other.desktop;\n\n", "mailto=mail.desktop\n\n");
}

void TestInstall::mailtoDefaultGivenBack()
{
    QFETCH(QByteArray, before);
    QFETCH(int, installs);
    QFETCH(QByteArray, chosenSince);
    QFETCH(QByteArray, after);
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("mailto-XXXXXX")));
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString mimeapps = home + QStringLiteral("/.config/mimeapps.list");
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
    QVERIFY(writeFile(mimeapps, before));
    const QProcessEnvironment env = homeEnvironment(home);
    for (int i = 0; i < installs; ++i)
        QCOMPARE(installScript(env, {QStringLiteral("--build-dir"), buildDir()}), 0);
    QVERIFY2(readFile(mimeapps).contains("\nx-scheme-handler/mailto=quillstart.desktop\n"), readFile(mimeapps).constData());
    if (!chosenSince.isEmpty()) {
        QString out;
        QCOMPARE(run(env, QStringLiteral("xdg-mime"), {QStringLiteral("default"), QString::fromLatin1(chosenSince),
                                                        QStringLiteral("x-scheme-handler/mailto")}, &out), 0);
    }
    QCOMPARE(installScript(env, {QStringLiteral("--uninstall")}), 0);
    QCOMPARE(readFile(mimeapps), after);
}

// A home whose path needs quotes in the entries' Exec lines: the install
// says which openers cannot start the handler and which can.
void TestInstall::homeThatNeedsQuotesIsSaid()
{
    const QString note = QStringLiteral("xdg-open and xdg-email cannot start it");
    QVERIFY2(!m_installOutput.contains(note), qPrintable(m_installOutput));
    QTemporaryDir dir(m_dir.filePath(QStringLiteral("quoted-XXXXXX")));
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("ann lee"));
    QVERIFY(QDir().mkpath(home));
    const QProcessEnvironment env = homeEnvironment(home);
    QString out;
    QCOMPARE(installScript(env, {QStringLiteral("--build-dir"), buildDir()}, &out), 0);
    const QString progdir = home + QStringLiteral("/.local/share/quillmate/");
    QCOMPARE(entryValue(home + QStringLiteral("/.local/share/applications/quillstart.desktop"), QStringLiteral("Exec")),
             QStringLiteral("\"%1quillstart\" %u").arg(progdir));
    for (const QString &named : {QStringLiteral("the path %1 needs quotes").arg(progdir), note,
                                 QStringLiteral("gio open and the desktop's menu can")})
        QVERIFY2(out.contains(named), qPrintable(named + QStringLiteral("\n") + out));
    QCOMPARE(installScript(env, {QStringLiteral("--uninstall")}), 0);
}

void TestInstall::uninstallKeepsTheUsersFiles()
{
    const QByteArray iniBefore = readFile(iniPath());
    QString message;
    QCOMPARE(installScript({QStringLiteral("--uninstall"), QStringLiteral("--prefix"), prefix()}, &message), 0);

    for (const char *file : {"quillmain", "quillstart", "welcome.htm", "blankmsg.htm", "blank.dat", "quillweb.hlp",
                             "installed-files.txt"})
        QVERIFY2(!QFileInfo::exists(progDir() + QLatin1String(file)), file);
    QVERIFY(!QFileInfo(prefix() + QStringLiteral("/bin/quillmate")).isSymLink());
    // The folders the install made go; the ones the user had stay, empty.
    QVERIFY(!QFileInfo::exists(apps()));
    for (int size : kIconSizes) {
        if (size != 48)
            QVERIFY(!QFileInfo::exists(dataHome() + QStringLiteral("/icons/hicolor/%1x%1").arg(size)));
    }
    QVERIFY(!QFileInfo::exists(dataHome() + QStringLiteral("/icons/hicolor/scalable")));
    for (const QString &d : usersFolders()) {
        QVERIFY2(QFileInfo(d).isDir(), qPrintable(d));
        QVERIFY2(entriesOf(d).isEmpty(), qPrintable(d));
    }

    // The user's books, messages and templates stay, the edited book too, and
    // the deleted template stays deleted.
    for (const QString &f : usersFiles())
        QCOMPARE(readFile(f), QByteArray("mine\r\n"));
    QVERIFY(!QFileInfo::exists(progDir() + QStringLiteral("templates/example.txt")));
    QVERIFY(readFile(progDir() + QStringLiteral("addrbooks/myaddrbk.csv")).contains("ann@example.test"));
    // The settings and the browser data stay as they are, and the message says where.
    QCOMPARE(readFile(iniPath()), iniBefore);
    QVERIFY(QFileInfo::exists(dataHome() + QStringLiteral("/quillmate/Cookies")));
    for (const QString &named : {QStringLiteral("books, saved messages and templates in ") + progDir(),
                                 QStringLiteral("cookies"), dataHome() + QStringLiteral("/quillmate/"),
                                 cacheHome() + QStringLiteral("/quillmate/"), iniPath()})
        QVERIFY2(message.contains(named), qPrintable(named + QStringLiteral("\n") + message));

    // mailto links are no longer sent to the removed handler.
    QVERIFY2(!mailtoDefault().contains(QLatin1String("quillstart")), qPrintable(mailtoDefault()));
}

// Moved to another prefix and back: each install finds main dir naming the
// folder the uninstall left without its program and names its own instead,
// so the link from the new install reaches the new program; a main dir whose
// folder holds a program stays.
void TestInstall::movedPrefixLinkReachesTheNewProgram()
{
    const QString moved = m_dir.filePath(QStringLiteral("moved"));
    const QString movedProg = moved + QStringLiteral("/share/quillmate/");
    QVERIFY(!QFileInfo::exists(progDir() + QStringLiteral("quillmain")));
    QString out;
    QCOMPARE(installScript({QStringLiteral("--build-dir"), buildDir(), QStringLiteral("--prefix"), moved}, &out), 0);
    const QString renamed = QStringLiteral("main dir in %1 named %2, which holds no quillmain; it now names %3");
    QVERIFY2(out.contains(renamed.arg(iniPath(), progDir(), movedProg)), qPrintable(out));
    QVERIFY(readFile(iniPath()).contains("\r\nmain dir=" + QFile::encodeName(movedProg) + "\r\n"));
    // The program kept messages there.
    QVERIFY(QDir().mkpath(movedProg + QStringLiteral("savedmgs/Sent")));
    QCOMPARE(installScript({QStringLiteral("--uninstall"), QStringLiteral("--prefix"), moved}), 0);
    QVERIFY(QFileInfo(movedProg + QStringLiteral("savedmgs/Sent")).isDir());

    QCOMPARE(installScript({QStringLiteral("--build-dir"), buildDir()}, &out), 0);
    QVERIFY2(out.contains(renamed.arg(iniPath(), movedProg, progDir())), qPrintable(out));
    QVERIFY(readFile(iniPath()).startsWith("[Locations]\r\nmain dir=" + QFile::encodeName(progDir()) + "\r\n[Settings]\r\n"));
    launcherStartsInstalledMainProgram(QStringLiteral("max@example.test"), QStringLiteral("Moved"));
    if (QTest::currentTestFailed())
        return;

    // A main dir whose folder holds a quillmain stays, and the install says so.
    QCOMPARE(installScript({QStringLiteral("--build-dir"), buildDir(), QStringLiteral("--prefix"), moved}, &out), 0);
    QVERIFY2(out.contains(QStringLiteral("main dir in %1 stays %2").arg(iniPath(), progDir())), qPrintable(out));
    QCOMPARE(installScript({QStringLiteral("--uninstall"), QStringLiteral("--prefix"), moved}), 0);
    QCOMPARE(installScript({QStringLiteral("--uninstall")}), 0);
}

QM_WEB_TEST_MAIN(TestInstall)
#include "tst_install.moc"

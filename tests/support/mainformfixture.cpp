/*
 * Runs a real main window against temporary folders. The constructor points XDG_CONFIG_HOME at a
 * temporary settings folder, copies the shipped files into a temporary program folder and sets the
 * seams the window reads. start writes the settings file, then constructs the window and runs
 * Form_Load. startAgain keeps the file as the last run left it, and startWithoutIni removes it.
 * close and the destructor shut the window down, and the destructor also restores the
 * program-folder seam, the welcome seam and the environment.
 */
#include "support/mainformfixture.h"
#include "support/mainprogram.h"

#include "support/fixtureserver.h"

#include "mainwindow/splash.h"
#include "mainwindow/welcome.h"
#include "platform/helpviewer.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace qm::test {

namespace {

QString shippedProgDir()
{
    // QM_PROGDIR, when set, overrides the build-tree folder fixed at compile time.
    const QByteArray env = qgetenv("QM_PROGDIR");
    return env.isEmpty() ? QStringLiteral(QM_PROGDIR_BUILD) : QString::fromLocal8Bit(env);
}

void copyShippedFiles(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        // Compared as a relative path, so only top-level files with these names are left out.
        if (rel == u"quillmain" || rel == u"quillstart")
            continue;
        const QString dst = to + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(dst).path());
        QFile::copy(src, dst);
        // Copies keep the source permissions; adding owner write lets the program and the tests
        // overwrite them.
        QFile::setPermissions(dst, QFile::permissions(dst) | QFile::WriteOwner);
    }
}

} // namespace

MainFormFixture::MainFormFixture()
{
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    copyShippedFiles(shippedProgDir(), m_prog.path());
    // A settings file without main dir names the fixture's program folder.
    paths_seam::setProgramFolder(progDir());
    splash_seam::setDisabled(true);
    welcome_seam::setAnswer(welcome_seam::Answer::OkYahoo);
    help_seam::record(true);
    help_seam::clear();
}

MainFormFixture::~MainFormFixture()
{
    // Closed first, so the window's shut-down still sees the fixture's folders and seams.
    close();
    paths_seam::setProgramFolder(QString());
    welcome_seam::clear();
    // A variable that was unset before is unset again rather than left set to an empty value.
    if (m_oldConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
}

void MainFormFixture::setSetting(const QString &key, const QString &value)
{
    m_settings.append({key, value});
}

void MainFormFixture::writeIni(const QString &text)
{
    m_raw = true;
    m_rawIni = text;
}

bool MainFormFixture::hasIni() const
{
    return QFile::exists(iniPath());
}

void MainFormFixture::writeDefaultIni()
{
    QString text;
    if (m_raw) {
        // The program folder is substituted only when the text contains "%1".
        text = m_rawIni.contains(QStringLiteral("%1")) ? m_rawIni.arg(progDir()) : m_rawIni;
    } else {
        text = QStringLiteral("[Locations]\r\nmain dir=%1\r\n[Settings]\r\n").arg(progDir());
        // The default start pages are added only when setSetting did not give them; a key set
        // twice is written twice.
        bool ystart = false, hstart = false;
        for (const auto &kv : m_settings) {
            ystart |= kv.first == u"ystart";
            hstart |= kv.first == u"hstart";
            text += kv.first + QLatin1Char('=') + kv.second + QStringLiteral("\r\n");
        }
        if (!ystart)
            text += QStringLiteral("ystart=http://mail.yahoo.test/ym/login\r\n");
        if (!hstart)
            text += QStringLiteral("hstart=http://www.hotmail.test/cgi-bin/hmhome\r\n");
    }
    QFile f(iniPath());
    // Written as Latin-1 with CR-LF lines; a file that cannot be opened is silently left
    // unwritten.
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toLatin1());
}

MainForm *MainFormFixture::start(const QStringList &commandLine)
{
    writeDefaultIni();
    m_form = std::make_unique<MainForm>(commandLine);
    m_form->Form_Load();
    return m_form.get();
}

MainForm *MainFormFixture::startAgain(const QStringList &commandLine)
{
    // The settings file is not rewritten, so this run reads what the previous shut-down saved.
    close();
    m_form = std::make_unique<MainForm>(commandLine);
    m_form->Form_Load();
    return m_form.get();
}

MainForm *MainFormFixture::startWithoutIni(const QStringList &commandLine)
{
    // With the file gone, the window starts as on a first run.
    QFile::remove(iniPath());
    m_form = std::make_unique<MainForm>(commandLine);
    m_form->Form_Load();
    return m_form.get();
}

void MainFormFixture::close()
{
    if (!m_form)
        return;
    m_form->close();
    // Lets events posted during the close run before the window is deleted.
    QCoreApplication::processEvents();
    m_form.reset();
}

QString MainFormFixture::readIni() const
{
    QFile f(iniPath());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll());
}

QString MainFormFixture::iniValue(const QString &section, const QString &key) const
{
    // A sentinel default separates an absent key, which is returned as a null string, from a
    // stored empty value.
    const QString missing = QStringLiteral("\x01missing");
    const QString v = GetPrivateProfileString(section, key, missing, iniPath(), kWholeProfileValue);
    return v == missing ? QString() : v;
}

QProcessEnvironment mainProgramEnvironment(const MainFormFixture &files, const QString &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), files.configDir());
    env.insert(QStringLiteral("XDG_DATA_HOME"), files.configDir() + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    addMainProgramEnvironment(env);
    return env;
}

void openAddressBook(MainForm *m, const QString &path)
{
    // Set only for the Open_CSV call and cleared afterwards.
    m->open_book = path;
    m->Open_CSV();
    m->open_book.clear();
}

} // namespace qm::test

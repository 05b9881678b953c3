/*
 * Helpers for tests that run quillmain as its own process. They provide a compose page that
 * reports its fields to the fixture server and a check of its latest report. They also find main
 * programs by scanning /proc command lines, stop them, and build the environment a main program
 * needs. stopMainPrograms polls mainProgramsIn; addMainProgramEnvironment starts the fixture
 * server if it is not already running, to learn its port.
 */
#include "support/mainprogram.h"

#include "support/fixtureserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <csignal>

namespace qm::test {

// Every 100 ms the script loads an image from /report with the current To, Subj and focused field
// name; focus is empty while the document lacks focus.
const QByteArray kReportingCompose = R"(<!DOCTYPE html>
<html><head><title>Compose</title></head><body>
<form name="compose" method="post" action="/ym/Send">
 <input name="To"> <input name="Cc"> <input name="Bcc"> <input name="Subj">
 <textarea name="Body"></textarea>
 <div id="plainmsg"></div>
</form>
<script>
setInterval(function () {
  var f = document.forms.compose;
  var at = document.hasFocus() && document.activeElement ? document.activeElement.name || '' : '';
  var q = new URLSearchParams({to: f.To.value, subj: f.Subj.value, focus: at});
  new Image().src = '/report?' + q.toString();
}, 100);
</script>
</body></html>)";

bool lastReportIs(const QString &to, const QString &subj)
{
    // Only the latest report is compared, so a test must wait until a report matching the current
    // form arrives.
    const QList<FixtureRequest> reports = FixtureServer::instance().requests("GET", QStringLiteral("/report"));
    return !reports.isEmpty() && reports.last().queryItem(QStringLiteral("to")) == to &&
           reports.last().queryItem(QStringLiteral("subj")) == subj;
}

namespace {

// A child the program forks shows the program's command line until it runs
// its own program (the browser engine's helpers, a started companion).
bool betweenForkAndExec(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // After the name in parentheses: state, ppid, pgrp, session, tty, tpgid, flags.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    constexpr unsigned kForkNoExec = 0x40; // PF_FORKNOEXEC
    return fields.size() > 6 && (fields[6].toUInt() & kForkNoExec) != 0;
}

} // namespace

QList<qint64> mainProgramsIn(const QString &progDir)
{
    QList<qint64> pids;
    // argv[0] must equal this full path exactly, so a program started by a relative path is not
    // found.
    const QString wanted = progDir + QStringLiteral("quillmain");
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : procs) {
        bool ok = false;
        const qint64 n = pid.toLongLong(&ok);
        // Only the numeric entries of /proc are processes.
        if (!ok)
            continue;
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmd.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> argv = cmd.readAll().split('\0');
        // Forked children keep argv[0] until they exec, so they are excluded from the count and
        // from the signals.
        if (!argv.isEmpty() && QString::fromLocal8Bit(argv.first()) == wanted && !betweenForkAndExec(n))
            pids << n;
    }
    return pids;
}

QStringList argumentsOf(qint64 pid)
{
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QStringList out;
    if (!cmd.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &a : cmd.readAll().split('\0'))
        out << QString::fromLocal8Bit(a);
    // cmdline ends with a NUL, which leaves an empty last entry; trailing empty arguments are
    // dropped along with it.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

void stopMainPrograms(const QString &progDir)
{
    // SIGTERM first lets the programs shut down; qWait keeps events flowing while polling every
    // 100 ms for up to 5 s, and anything still running then gets SIGKILL without a further wait.
    for (qint64 pid : mainProgramsIn(progDir))
        ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer t;
    t.start();
    while (!mainProgramsIn(progDir).isEmpty() && t.elapsed() < 5000)
        QTest::qWait(100);
    for (qint64 pid : mainProgramsIn(progDir))
        ::kill(pid_t(pid), SIGKILL);
}

void addMainProgramEnvironment(QProcessEnvironment &env)
{
    env.insert(QStringLiteral("QM_NO_SPLASH"), QStringLiteral("1"));
    env.insert(QStringLiteral("QM_WEB_OFF_THE_RECORD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    // The browser reaches only the fixture server.
    const QString proxy = QStringLiteral("http://127.0.0.1:%1").arg(FixtureServer::instance().port());
    env.insert(QStringLiteral("http_proxy"), proxy);
    env.insert(QStringLiteral("https_proxy"), proxy);
    env.remove(QStringLiteral("no_proxy"));
}

} // namespace qm::test

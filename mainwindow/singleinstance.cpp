#include "mainwindow/singleinstance.h"

#include "launcher/handover.h"
#include "launcher/x11window.h"
#include "platform/msgbox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace qm {

const char kSandboxRefusalText[] =
    "Quillmate cannot run as the root user. Its web browser keeps the mail pages in a "
    "security sandbox, which does not start for root, and Quillmate does not run "
    "without it.\n\n"
    "Start Quillmate as your own user, not with sudo or su.";

bool EngineRefusesSandbox(bool root, bool disableSandboxSet, const QString &chromiumFlags,
                          const QStringList &arguments)
{
    const QString noSandbox = QStringLiteral("--no-sandbox");
    return root && !disableSandboxSet
           && !chromiumFlags.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).contains(noSandbox)
           && !arguments.contains(noSandbox);
}

bool EngineRefusesSandbox(const QStringList &arguments)
{
    return EngineRefusesSandbox(geteuid() == 0, qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                                qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"), arguments);
}

void ShowSandboxRefusal()
{
    std::fprintf(stderr, "%s\n", kSandboxRefusalText);
    MsgBox(nullptr, QString::fromUtf8(kSandboxRefusalText), MsgButtons::OK, MsgIcon::Critical,
           QStringLiteral("Quillmate"));
}

InstanceStart TakeInstanceOrHandOver(const QStringList &arguments, const std::string &settingsPath)
{
    InstanceStart start;
    start.lock = inifile::InstanceLock::takeForMainProgram(settingsPath);
    if (!start.lock.heldElsewhere())
        return start;
    start.runHere = false;

    const QString commandLine = arguments.join(u' ');
    const bool forMailto = commandLine.contains(QStringLiteral("mailto"));
    if (forMailto && commandLine.contains(u':')
        && !launcher::WriteHandover(launcher::MailtoBufferText(QFile::encodeName(commandLine).toStdString()),
                                    settingsPath)) {
        start.exitCode = 1;
        return start;
    }

    const launcher::RaiseHow how = forMailto ? launcher::RaiseHow::Maximized : launcher::RaiseHow::Restored;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        inifile::InstanceHolder holder = start.lock.holder();
        if (holder.closing) {
            // Its settings are being written: run once it has ended.
            start.lock = inifile::InstanceLock::takeAfterClosing(settingsPath);
            if (!start.lock.heldElsewhere()) {
                start.runHere = true;
                return start;
            }
            holder = start.lock.holder();
            if (holder.closing) {
                std::fprintf(stderr, "Quillmate is still closing; start it again once it has ended.\n");
                return start;
            }
        }
        // A program still starting shows its window soon.
        if (launcher::RaiseMainWindow(holder.pid, how) != launcher::RaiseResult::NotFound
            || clock.elapsed() >= inifile::kClosingWaitMs)
            return start;
        QThread::msleep(100);
        start.lock = inifile::InstanceLock::tryTake(settingsPath);
        if (!start.lock.heldElsewhere()) {
            start.runHere = true;
            return start;
        }
    }
}

} // namespace qm

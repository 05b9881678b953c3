#pragma once

// What main() decides before the window is made: whether the browser engine
// can run at all, and whether another main program already works on the same
// settings file.

#include "platform/inifile/instancelock.h"

#include <QString>
#include <QStringList>

#include <string>

namespace qm {

// The browser engine refuses to start sandboxed for the root user; it runs
// only when its sandbox was turned off on purpose (QTWEBENGINE_DISABLE_SANDBOX
// set, or --no-sandbox among its switches or the program's arguments).
bool EngineRefusesSandbox(bool root, bool disableSandboxSet, const QString &chromiumFlags,
                          const QStringList &arguments);
// The same for this process and its environment.
bool EngineRefusesSandbox(const QStringList &arguments);
// Says why the program cannot run and what to do, in a box and on standard error.
void ShowSandboxRefusal();
extern const char kSandboxRefusalText[];

// The outcome of looking for another main program on the settings file.
struct InstanceStart
{
    bool runHere = true;   // false: end with exitCode
    int exitCode = 0;
    inifile::InstanceLock lock;
};

// Takes the main program's lock. When another program holds it: hands a link
// on the command line over as the launcher does, brings that program's window
// forward (maximised for a mailto start, else as it was, restored when
// minimised) and ends with 0; a program that is closing is waited for, and
// then this one runs as at a cold start.
InstanceStart TakeInstanceOrHandOver(const QStringList &arguments, const std::string &settingsPath);

} // namespace qm

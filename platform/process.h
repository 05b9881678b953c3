#pragma once

#include <QString>
#include <QStringList>

namespace qm {

// Starts program (a path; no PATH search, no shell) with exactly args as its
// arguments, in a session of its own, stdin, stdout and stderr on /dev/null,
// signal dispositions reset. The child is reaped by a waiting thread, so no
// zombie stays behind. False when it could not be started (missing file, not
// executable).
bool startDetached(const QString &program, const QStringList &args);

} // namespace qm

#pragma once

// A quillmain run as a process of its own (started by the launcher, say):
// finding, inspecting and stopping it, and reading its compose page.

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qm::test {

// A compose page that reports its To and Subj fields and the name of the
// field that has the keyboard focus to the fixture server
// (GET /report?to=..&subj=..&focus=..) while it is shown, so a test can read
// a form that lives in another process.
extern const QByteArray kReportingCompose;
// The last report names these.
bool lastReportIs(const QString &to, const QString &subj);

// The processes whose command line names progDir's quillmain (not counting
// their own forked children).
QList<qint64> mainProgramsIn(const QString &progDir);
// A process's command line, program first.
QStringList argumentsOf(qint64 pid);
// Ends the main programs of progDir: SIGTERM, then SIGKILL after 5 s.
void stopMainPrograms(const QString &progDir);

// What the main program needs to run in a test: no splash, browser data off
// the record, the engine's sandbox and GPU off, the fixture server its proxy.
void addMainProgramEnvironment(QProcessEnvironment &env);

} // namespace qm::test

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace qm {

enum class MsgButtons { OK, YesNo, YesNoCancel, OKCancel };
enum class MsgIcon { None, Info, Question, Warning, Critical };
enum class MsgAnswer { OK, Yes, No, Cancel };

// Modal message box; the first button is the default. The title defaults to
// the application's display name. The text is shown as plain text.
MsgAnswer MsgBox(QWidget *parent, const QString &text, MsgButtons b = MsgButtons::OK,
                 MsgIcon icon = MsgIcon::None, const QString &title = QString());

// For tests: while answers are queued, or after setAutoAnswer(), MsgBox()
// shows nothing and returns the next queued answer (else the automatic one).
// The texts of the boxes answered so are recorded.
namespace msgbox_seam {
void setNextAnswers(QList<MsgAnswer> answers);
void setAutoAnswer(MsgAnswer answer);
QStringList shownTexts();
void clear(); // no answers, no automatic answer, no recorded texts
bool active();
} // namespace msgbox_seam

} // namespace qm

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace qm {

enum class MsgButtons { OK, YesNo, YesNoCancel, OKCancel };
enum class MsgIcon { None, Info, Question, Warning, Critical };
enum class MsgAnswer { OK, Yes, No, Cancel };

// Modal message box. The default button (the one Enter presses) is the one of
// defaultAnswer when the box has it, else the first button. The title defaults
// to the application's display name. The text is shown as plain text.
MsgAnswer MsgBox(QWidget *parent, const QString &text, MsgButtons b = MsgButtons::OK,
                 MsgIcon icon = MsgIcon::None, const QString &title = QString(),
                 std::optional<MsgAnswer> defaultAnswer = std::nullopt);

// While the program ends without a user (a logout signal, the display gone),
// MsgBox shows nothing: it writes the title and text to standard error and
// returns what Escape would give (OK, No, Cancel).
void SetMessagesToStandardError(bool on);
bool MessagesToStandardError();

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

#include "platform/msgbox.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <optional>

namespace qm {

namespace {

struct Seam {
    QList<MsgAnswer> answers;
    std::optional<MsgAnswer> autoAnswer;
    QStringList texts;
};

bool g_toStandardError = false;

Seam &seam()
{
    static Seam s;
    return s;
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Info: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QList<QMessageBox::StandardButton> qtButtons(MsgButtons b)
{
    switch (b) {
    case MsgButtons::YesNo: return {QMessageBox::Yes, QMessageBox::No};
    case MsgButtons::YesNoCancel: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MsgButtons::OKCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
    case MsgButtons::OK: break;
    }
    return {QMessageBox::Ok};
}

MsgAnswer answerOf(int button, MsgButtons b)
{
    switch (button) {
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Ok: return MsgAnswer::OK;
    default: break;
    }
    // Closed without a button: what Escape would have given.
    switch (b) {
    case MsgButtons::OK: return MsgAnswer::OK;
    case MsgButtons::YesNo: return MsgAnswer::No;
    case MsgButtons::YesNoCancel:
    case MsgButtons::OKCancel: break;
    }
    return MsgAnswer::Cancel;
}

QMessageBox::StandardButton qtButton(MsgAnswer a)
{
    switch (a) {
    case MsgAnswer::Yes: return QMessageBox::Yes;
    case MsgAnswer::No: return QMessageBox::No;
    case MsgAnswer::Cancel: return QMessageBox::Cancel;
    case MsgAnswer::OK: break;
    }
    return QMessageBox::Ok;
}

} // namespace

MsgAnswer MsgBox(QWidget *parent, const QString &text, MsgButtons b, MsgIcon icon, const QString &title,
                 std::optional<MsgAnswer> defaultAnswer)
{
    if (g_toStandardError) {
        const QByteArray line = (title.isEmpty() ? QApplication::applicationDisplayName() : title).toLocal8Bit()
                                + ": " + text.toLocal8Bit() + '\n';
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
        return answerOf(-1, b);
    }
    Seam &s = seam();
    if (msgbox_seam::active()) {
        s.texts.append(text);
        return s.answers.isEmpty() ? *s.autoAnswer : s.answers.takeFirst();
    }

    QMessageBox box(parent);
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(qtIcon(icon));
    const QList<QMessageBox::StandardButton> buttons = qtButtons(b);
    for (QMessageBox::StandardButton sb : buttons)
        box.addButton(sb);
    QMessageBox::StandardButton byDefault = buttons.first();
    if (defaultAnswer && buttons.contains(qtButton(*defaultAnswer)))
        byDefault = qtButton(*defaultAnswer);
    box.setDefaultButton(byDefault);
    if (b == MsgButtons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    return answerOf(box.exec(), b);
}

void SetMessagesToStandardError(bool on)
{
    g_toStandardError = on;
}

bool MessagesToStandardError()
{
    return g_toStandardError;
}

namespace msgbox_seam {

void setNextAnswers(QList<MsgAnswer> answers) { seam().answers = std::move(answers); }
void setAutoAnswer(MsgAnswer answer) { seam().autoAnswer = answer; }
QStringList shownTexts() { return seam().texts; }

void clear()
{
    seam() = Seam();
}

bool active()
{
    const Seam &s = seam();
    return !s.answers.isEmpty() || s.autoAnswer.has_value();
}

} // namespace msgbox_seam

} // namespace qm

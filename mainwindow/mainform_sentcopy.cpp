// Copies of sent messages, read out of the data the compose form posts.
#include "mainwindow/mainform.h"

#include "automation/sentcopy.h"
#include "platform/controls.h"
#include "stores/savedmessage.h"

#include <QDateTime>

namespace qm {

// Runs inside the browser's before-navigate event: the copy is on disk before
// the navigation goes on, and the navigation is never held back or cancelled.
void MainForm::WebBrowser3_BeforeNavigate2(const QString &, const QByteArray &postData)
{
    if (doing_merge)
        return;
    try {
        if (CheckSaveSent->Value() != 1)
            return;
        const std::optional<SentCopy> copy = ReadSentCopy(postData);
        if (!copy)
            return;
        const QString date = GeneralDateText(QDateTime::currentDateTime());
        SaveMessageHtm(QString::fromLatin1(kSentMessageFrom), copy->subject, date, copy->to, copy->cc, copy->bcc,
                       copy->body, 1);
    } catch (...) {
        // A failed capture leaves no copy and never stops the message.
    }
}

} // namespace qm

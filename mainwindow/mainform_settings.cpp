#include "mainwindow/mainform.h"

#include "mainwindow/spamkeys.h"
#include "platform/controls.h"
#include "platform/profile.h"

namespace qm {

QString MainForm::GetIni(const QString &sec, const QString &Item, const QString &def)
{
    // The whole value; it ends at its first NUL.
    QString value = GetPrivateProfileString(sec, Item, def, ini_file, kWholeProfileValue);
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    return value;
}

void MainForm::SetIni(const QString &sec, const QString &Item, const QString &newval)
{
    WritePrivateProfileString(sec, Item, newval, ini_file);
}

void MainForm::ReadSpamKeywords()
{
    spam_keys = readSpamKeywords(main_dir + QStringLiteral("spamkeys.txt"));
    TextSpam->setText(spam_keys);
}

void MainForm::WriteSpamKeywords()
{
    writeSpamKeywords(main_dir + QStringLiteral("spamkeys.txt"), TextSpam->Text());
}

} // namespace qm

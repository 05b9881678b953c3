#include "mainwindow/mainform.h"

#include "mainwindow/dialogfind.h"
#include "mainwindow/dialogtemplate.h"
#include "mainwindow/dialogmerge.h"
#include "platform/controls.h"
#include "platform/doevents.h"
#include "platform/helpviewer.h"
#include "platform/process.h"
#include "platform/timer.h"
#include "platform/twips.h"

#include <QFileInfo>
#include <QPushButton>

namespace qm {

namespace {

QString flag(int value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

void MainForm::Form_Unload()
{
    MarkInstanceClosing();
    Timer2->setEnabled(false);
    // The merge window goes first: a pass that waits ends without sending more.
    DialogMerge::unload();

    user_clicked_cancel = true;                                                    // 1
    DoEvents();
    SaveBook();                                                                    // 2, 3
    user_clicked_cancel = true;                                                    // 4
    DoEvents();
    SaveSettings();                                                                // 5 to 16

    const QString companion = main_dir + QStringLiteral("qlhp2");                  // 17
    if (QFileInfo(companion).isFile())
        startDetached(companion, {});

    UnloadAddressPalette();                                                        // 18
    DialogFind::unload();
    // Nothing of the program outlives the main window.
    CloseHelpWindows();
}

void MainForm::SaveBook()
{
    if (m_loadStage < LoadStage::SettingsRead)
        return;
    SaveAddressList();                                                             // 2
    SetIni(QStringLiteral("Settings"), QStringLiteral("lastaddressbk"), open_address_book); // 3
}

void MainForm::SaveSettings()
{
    // Keys the start-up has not come to yet keep their stored values.
    if (m_loadStage < LoadStage::SettingsRead)
        return;
    const QString S = QStringLiteral("Settings");
    SetIni(S, QStringLiteral("hideaddr"), CommandHide->isHidden() ? QStringLiteral("1") : QStringLiteral("0")); // 5
    WriteSpamKeywords();                                                           // 6
    SetIni(S, QStringLiteral("welcome"), QStringLiteral("1"));                     // 7
    SetIni(S, QStringLiteral("gotoinbox"), flag(CheckGotoInbox->Value()));         // 8
    SetIni(S, QStringLiteral("unreadnum"), QString::number(ComboUnread->ListIndex())); // 9
    SetIni(S, QStringLiteral("spamunread"), flag(CheckSpamUnread->Value()));       // 10
    SetIni(S, QStringLiteral("spamnoneng"), flag(CheckNonEnglish->Value()));
    SetIni(S, QStringLiteral("savesent"), flag(CheckSaveSent->Value()));
    if (m_loadStage >= LoadStage::ListsFilled) {
        SetIni(S, QStringLiteral("deffolder"),                                     // 11
               ComboFolders3->ListIndex() >= 0 ? ComboFolders3->List(ComboFolders3->ListIndex()) : QString());
        SetIni(S, QStringLiteral("deftemplate"),                                   // 12
               ComboTemplate2->ListIndex() >= 0 ? ComboTemplate2->List(ComboTemplate2->ListIndex()) : QString());
    }
    SetIni(S, QStringLiteral("showemail"), flag(CheckEmail->Value()));             // 13
    SetIni(S, QStringLiteral("smail"), OptionY->Value() ? QStringLiteral("0") : QStringLiteral("1")); // 14
    SetIni(S, QStringLiteral("ystart"), TextYahoo->Text());                        // 15
    SetIni(S, QStringLiteral("hstart"), TextHotmail->Text());

    if (m_loadStage < LoadStage::Shown)
        return;
    if (!isMaximized() && !isMinimized() && !isFullScreen()) {                     // 16
        const QRect outer = frameGeometry();
        SetIni(S, QStringLiteral("setmax"), QStringLiteral("0"));
        SetIni(S, QStringLiteral("left"), QString::number(pxToTwips(outer.x())));
        SetIni(S, QStringLiteral("top"), QString::number(pxToTwips(outer.y())));
        SetIni(S, QStringLiteral("width"), QString::number(pxToTwips(outer.width())));
        SetIni(S, QStringLiteral("height"), QString::number(pxToTwips(outer.height())));
    } else {
        SetIni(S, QStringLiteral("setmax"), QStringLiteral("1"));
    }
}

void MainForm::SaveSession()
{
    DialogTemplate::SaveTypedText();
    SaveBook();
    SaveSettings();
}

void MainForm::EndForSignal()
{
    // A shut-down under way (a box of it was up) goes on by itself.
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (m_loadStage < LoadStage::SettingsRead)
        return;
    DialogTemplate::SaveTypedText();
    DialogTemplate::unload();
    Form_Unload();
    hide();
}

} // namespace qm

#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

namespace qm {

// System information tools tried by the about box, in this order.
QStringList SysInfoCandidates();
// The full path of the first candidate found as an executable in one of the
// folders of searchPath (a PATH-style list joined by ":"); empty when none is.
QString FindSysInfoTool(const QStringList &candidates, const QString &searchPath);

// The about box, opened from the Help menu.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);

    QLabel *Image2 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;

    void cmdOK_Click();
    void cmdSysInfo_Click();
    // Starts the first system information tool found on PATH, or says that
    // none is available.
    void StartSysInfo();

private:
    void Form_Load();
};

// Shows the about box modally, owned by owner.
void ShowAboutModal(QWidget *owner);

} // namespace qm

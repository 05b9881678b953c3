#pragma once

#include <QDialog>
#include <QPixmap>

class QFrame;
class QLabel;
class QTimer;

namespace qm {

// The product's logo with the program's name, 330 x 90 pixels.
QPixmap LogoPicture();

// The splash screen shown while the main window starts. It closes itself on
// its 1500 ms timer, on any key, or on a click on its frame (not on the
// picture or the labels).
class frmSplash : public QDialog
{
    Q_OBJECT

public:
    explicit frmSplash(QWidget *parent = nullptr);

    QTimer *Timer1 = nullptr;
    QFrame *Frame1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;

    void Timer1_Timer();
    void Frame1_Click();

    // As QDialog::exec(), but also returns when the splash closes while it is
    // being shown: Qt runs the pending events inside show() for a splash
    // window before the application's loop runs, and a close there (its
    // timer, a quit request) would leave QDialog::exec() waiting for ever.
    int exec() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Form_Load();
};

// Shows the splash screen modally and returns once it has closed. Returns at
// once while disabled by splash_seam::setDisabled(true) or by the environment
// variable QM_NO_SPLASH=1.
void ShowSplashModal(QWidget *parent = nullptr);

namespace splash_seam {
void setDisabled(bool disabled);
bool disabled();
} // namespace splash_seam

} // namespace qm

#pragma once

#include <QPointer>
#include <QWidget>

namespace qm {

class ComboBox;
class MainForm;

// The address palette: a small always-on-top window listing the open book's
// e-mail addresses; picking one puts it into the compose page's To field.
// There is at most one; while it is closed nothing of it exists, and asking
// about it never opens it.
class FormEmail : public QWidget
{
    Q_OBJECT

public:
    static bool isOpen();
    static FormEmail *instance(); // nullptr while closed
    // Opens and builds the palette for form, unless it is open already.
    static void showPalette(MainForm *form);
    static void unload();
    static void setLeftIfOpen(int twipsLeft);
    // The entry picked in the list; "" while closed or before a pick.
    static QString pickedAddress();

    ComboBox *Combo1 = nullptr;

    void Form_Load();
    void Combo1_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit FormEmail(MainForm *form);

    static QPointer<FormEmail> s_open;
    MainForm *form_;
    bool loading_ = false;
};

} // namespace qm

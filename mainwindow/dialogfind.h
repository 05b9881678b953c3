#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace qm {

class ComboBox;
class MainForm;
class TextBox;

// The find window: searches one column of the address grid while the user
// types. At most one is open; it is not owned by the main window but closes
// with it.
class DialogFind : public QWidget
{
    Q_OBJECT

public:
    static bool isOpen();
    static DialogFind *instance(); // nullptr while closed
    // Opens the window for form, unless it is open already, and gives it the keys.
    static void showFor(MainForm *form);
    static void unload();

    QLabel *Label1 = nullptr;
    TextBox *Text1 = nullptr;
    QLabel *Label2 = nullptr;
    ComboBox *Combo1 = nullptr;

    void Form_Load();
    void Combo1_Click();
    void Text1_Change();
    void Form_Unload();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit DialogFind(MainForm *form);

    static QPointer<DialogFind> s_open;
    QPointer<MainForm> form_;
    bool loading_ = false;
};

} // namespace qm

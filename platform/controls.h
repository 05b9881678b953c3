#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QWidget>

namespace qm {

// Widgets that behave like the program's old controls: selecting an entry
// from code runs the click handler (even when it is already selected), setting
// a text from code runs the change handler, and adding entries selects nothing.
// Use these members rather than the Qt base ones, which stay silent.

// Drop-down list, or an editable combo after setEditable(true) (typed text
// is never added to the list).
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr, bool sorted = false);

    bool Sorted() const { return sorted_; }

    int ListIndex() const;
    // Selects i and emits Click(), also when i is selected already; -1 clears
    // the selection (and emits Click()); an i beyond the list does nothing.
    void setListIndex(int i);

    // Sorted lists insert ignoring letter case; adding never selects.
    void AddItem(const QString &s);
    void RemoveItem(int i);
    void Clear();
    int ListCount() const;
    QString List(int i) const;
    QString Text() const;
    void setText(const QString &s); // editable combos only

signals:
    void Click();

private:
    bool sorted_;
};

class ListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr, bool sorted = false);

    bool Sorted() const { return sorted_; }
    int ListIndex() const;
    void setListIndex(int i);
    void AddItem(const QString &s);
    void RemoveItem(int i);
    void Clear();
    int ListCount() const;
    QString List(int i) const;
    QString Text() const;

signals:
    void Click(); // a selection by the user, or setListIndex()

private:
    bool sorted_;
    bool fromCode_ = false;
};

class TextBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent = nullptr);

    QString Text() const { return text(); }
    void setText(const QString &s); // emits Change() once, even when unchanged

signals:
    void Change(); // every change of the text, by the user or from code

private:
    bool fromCode_ = false;
};

// Multi-line text box; its text uses CR LF line ends.
class TextArea : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TextArea(QWidget *parent = nullptr);

    QString Text() const;
    void setText(const QString &s); // CR LF, LF or CR; emits Change() once

signals:
    void Change();

private:
    bool fromCode_ = false;
};

// Tab strip: a row of tabs over a framed client area that the pages cover.
// The row keeps its own height whatever the strip's size; tabs that do not
// fit are narrowed, then scrolled.
class TabStrip : public QWidget
{
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);

    int SelectedIndex() const { return bar_->currentIndex() + 1; } // 1-based, 0 none
    // Selects tab index1 (1-based) and emits Click() before returning, also
    // when it is the current tab; an index outside the tabs does nothing.
    void selectTab(int index1);

    int addTab(const QString &caption);
    int count() const { return bar_->count(); }
    // The row of tabs; tab rectangles and clicks are its own.
    QTabBar *bar() const { return bar_; }

signals:
    void Click(); // once per user change of tab, and for selectTab()

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    class Bar;
    Bar *row() const;
    QTabBar *bar_;
};

class CheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit CheckBox(QWidget *parent = nullptr) : QCheckBox(parent) {}
    explicit CheckBox(const QString &text, QWidget *parent = nullptr) : QCheckBox(text, parent) {}

    int Value() const { return isChecked() ? 1 : 0; }
    void setValue(int v) { setChecked(v != 0); }
};

class OptionButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit OptionButton(QWidget *parent = nullptr) : QRadioButton(parent) {}
    explicit OptionButton(const QString &text, QWidget *parent = nullptr) : QRadioButton(text, parent) {}

    bool Value() const { return isChecked(); }
    void setValue(bool v); // false clears it even inside an exclusive group
};

// For a box that shows an address: a text set from code, and one left after
// typing once the focus goes, is shown from its start, not its end. The box
// of an editable combo box is followed through the combo.
void ShowTextStart(QLineEdit *edit);

// Index at which s goes into a list kept in order ignoring letter case, after
// the entries equal to it.
int sortedInsertPos(const QStringList &items, const QString &s);

} // namespace qm

#include "platform/controls.h"

#include <QButtonGroup>
#include <QSignalBlocker>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

#include <algorithm>

namespace qm {

int sortedInsertPos(const QStringList &items, const QString &s)
{
    const auto it = std::upper_bound(items.begin(), items.end(), s, [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return int(it - items.begin());
}

// ComboBox

ComboBox::ComboBox(QWidget *parent, bool sorted) : QComboBox(parent), sorted_(sorted)
{
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, &ComboBox::Click);
}

int ComboBox::ListIndex() const { return currentIndex(); }

void ComboBox::setListIndex(int i)
{
    if (i < -1 || i >= count())
        return;
    setCurrentIndex(i);
    emit Click();
}

void ComboBox::AddItem(const QString &s)
{
    int pos = count();
    if (sorted_) {
        QStringList items;
        for (int i = 0; i < count(); ++i)
            items.append(itemText(i));
        pos = sortedInsertPos(items, s);
    }
    const bool none = currentIndex() < 0;
    const QString typed = currentText();
    const QSignalBlocker quiet(this);
    insertItem(pos, s);
    // QComboBox selects the first entry added to an empty list.
    if (none && currentIndex() >= 0) {
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(typed);
    }
}

void ComboBox::RemoveItem(int i)
{
    if (i < 0 || i >= count())
        return;
    const bool wasCurrent = i == currentIndex();
    removeItem(i);
    if (wasCurrent)
        setCurrentIndex(-1);
}

void ComboBox::Clear()
{
    clear();
}

int ComboBox::ListCount() const { return count(); }

QString ComboBox::List(int i) const { return (i >= 0 && i < count()) ? itemText(i) : QString(); }

QString ComboBox::Text() const { return currentText(); }

void ComboBox::setText(const QString &s)
{
    if (isEditable())
        setEditText(s);
}

// ListBox

ListBox::ListBox(QWidget *parent, bool sorted) : QListWidget(parent), sorted_(sorted)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!fromCode_)
            emit Click();
    });
}

int ListBox::ListIndex() const
{
    const QModelIndexList sel = selectionModel()->selectedIndexes();
    return sel.isEmpty() ? -1 : sel.first().row();
}

void ListBox::setListIndex(int i)
{
    if (i < -1 || i >= count())
        return;
    fromCode_ = true;
    if (i < 0) {
        clearSelection();
        setCurrentRow(-1);
    } else {
        setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
        scrollToItem(item(i));
    }
    fromCode_ = false;
    emit Click();
}

void ListBox::AddItem(const QString &s)
{
    int pos = count();
    if (sorted_) {
        QStringList items;
        for (int i = 0; i < count(); ++i)
            items.append(item(i)->text());
        pos = sortedInsertPos(items, s);
    }
    fromCode_ = true;
    insertItem(pos, s);
    fromCode_ = false;
}

void ListBox::RemoveItem(int i)
{
    if (i < 0 || i >= count())
        return;
    const bool wasSelected = i == ListIndex();
    fromCode_ = true;
    delete takeItem(i);
    // Qt would move the selection to the next entry.
    if (wasSelected) {
        clearSelection();
        setCurrentRow(-1);
    }
    fromCode_ = false;
}

void ListBox::Clear()
{
    fromCode_ = true;
    clear();
    fromCode_ = false;
}

int ListBox::ListCount() const { return count(); }

QString ListBox::List(int i) const { return (i >= 0 && i < count()) ? item(i)->text() : QString(); }

QString ListBox::Text() const
{
    const int i = ListIndex();
    return i < 0 ? QString() : item(i)->text();
}

// TextBox

TextBox::TextBox(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!fromCode_)
            emit Change();
    });
}

void TextBox::setText(const QString &s)
{
    fromCode_ = true;
    QLineEdit::setText(s);
    fromCode_ = false;
    emit Change();
}

// TextArea

TextArea::TextArea(QWidget *parent) : QPlainTextEdit(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!fromCode_)
            emit Change();
    });
}

QString TextArea::Text() const
{
    // toPlainText() would also turn no-break spaces into blanks.
    QString raw = document()->toRawText();
    QString out;
    out.reserve(raw.size() + raw.size() / 16);
    for (QChar c : raw) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case u'\n':
            out += QStringLiteral("\r\n");
            break;
        case 0xfdd0: // frame markers of the document
        case 0xfdd1:
            break;
        default:
            out += c;
        }
    }
    return out;
}

void TextArea::setText(const QString &s)
{
    QString t = s;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    fromCode_ = true;
    setPlainText(t);
    fromCode_ = false;
    emit Change();
}

// TabStrip

// The row of tabs; it tells the user's changes of tab from those made by code.
class TabStrip::Bar : public QTabBar
{
public:
    using QTabBar::QTabBar;
    bool byUser = false;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        byUser = true;
        QTabBar::mousePressEvent(e);
        byUser = false;
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        byUser = true;
        QTabBar::keyPressEvent(e);
        byUser = false;
    }
    void wheelEvent(QWheelEvent *e) override
    {
        byUser = true;
        QTabBar::wheelEvent(e);
        byUser = false;
    }
};

TabStrip::TabStrip(QWidget *parent) : QWidget(parent), bar_(new Bar(this))
{
    bar_->setObjectName(QStringLiteral("tabs"));
    bar_->setExpanding(false);
    bar_->setDrawBase(false);
    bar_->setElideMode(Qt::ElideRight);
    bar_->setUsesScrollButtons(true);
    setFocusProxy(bar_);
    connect(bar_, &QTabBar::currentChanged, this, [this] {
        if (row()->byUser)
            emit Click();
    });
}

TabStrip::Bar *TabStrip::row() const
{
    return static_cast<Bar *>(bar_);
}

void TabStrip::selectTab(int index1)
{
    if (index1 < 1 || index1 > count())
        return;
    const bool was = row()->byUser;
    row()->byUser = false;
    bar_->setCurrentIndex(index1 - 1);
    row()->byUser = was;
    emit Click();
}

int TabStrip::addTab(const QString &caption)
{
    const int i = bar_->addTab(caption);
    resizeEvent(nullptr);
    return i;
}

void TabStrip::resizeEvent(QResizeEvent *)
{
    bar_->setGeometry(0, 0, width(), qMin(height(), bar_->sizeHint().height()));
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionTabWidgetFrame opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    opt.tabBarSize = bar_->size();
    const int top = bar_->height() - style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    opt.rect = QRect(0, qMax(0, top), width(), height() - qMax(0, top));
    p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
}

// OptionButton

void OptionButton::setValue(bool v)
{
    if (v || !isChecked()) {
        setChecked(v);
        return;
    }
    // An exclusive group refuses to uncheck its checked button.
    QButtonGroup *g = group();
    const bool groupExclusive = g && g->exclusive();
    const bool autoExcl = autoExclusive();
    if (groupExclusive)
        g->setExclusive(false);
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(autoExcl);
    if (groupExclusive)
        g->setExclusive(true);
}

} // namespace qm

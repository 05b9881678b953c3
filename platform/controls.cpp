#include "platform/controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTimer>

#include <algorithm>

namespace qm {

int sortedInsertPos(const QStringList &items, const QString &s)
{
    const auto it = std::upper_bound(items.begin(), items.end(), s, [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return int(it - items.begin());
}

// Boxes that show the start of their text

namespace {

class StartInView : public QObject
{
public:
    static constexpr const char *kName = "qm_startInView";

    StartInView(QLineEdit *edit, QWidget *holder) : QObject(edit), edit_(edit), holder_(holder)
    {
        setObjectName(QLatin1String(kName));
        holder->installEventFilter(this);
        // A typed change is announced as edited first, then as changed.
        connect(edit, &QLineEdit::textEdited, this, [this] { typed_ = true; });
        // The box puts the caret at the end once the text is in: the start is
        // brought back after that.
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!typed_)
                QTimer::singleShot(0, this, [this] { edit_->setCursorPosition(0); });
            typed_ = false;
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == holder_ && event->type() == QEvent::FocusOut) {
            // Not while a list or another window has the focus for a moment.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                QTimer::singleShot(0, this, &StartInView::showStart);
        }
        return false;
    }

private:
    void showStart()
    {
        if (!edit_->hasFocus())
            edit_->setCursorPosition(0);
    }

    QLineEdit *edit_;
    QWidget *holder_;
    bool typed_ = false;
};

// A text set from code puts the caret at the end also when it is the text the
// box holds already, which changes nothing to announce.
void showStartAfterSet(QLineEdit *edit)
{
    if (edit && edit->findChild<QObject *>(QLatin1String(StartInView::kName), Qt::FindDirectChildrenOnly))
        edit->setCursorPosition(0);
}

} // namespace

void ShowTextStart(QLineEdit *edit)
{
    QWidget *holder = edit;
    if (auto *combo = qobject_cast<QComboBox *>(edit->parentWidget()); combo && combo->lineEdit() == edit)
        holder = combo;
    new StartInView(edit, holder);
    edit->setCursorPosition(0);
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
    if (isEditable()) {
        setEditText(s);
        showStartAfterSet(lineEdit());
    }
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
    showStartAfterSet(this);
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

namespace {

// The style of a tab row: the application's, with less room beside each
// caption, so that a strip's captions fit it whole where the application's
// style would cut them.
class TabRowStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? std::min(value, 12) : value;
    }
};

QStyle *tabRowStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        // A style of its own, of the kind the application uses.
        style = new TabRowStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}

} // namespace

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
    bar_->setStyle(tabRowStyle());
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

#pragma once

// Small factories for the forms' fixed layouts in twips.

#include "platform/twips.h"

#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace qm::formbuild {

// Places w at left, top, width, height (twips) and returns it.
template <typename W>
W *place(W *w, double left, double top, double width, double height)
{
    setTwGeometry(w, left, top, width, height);
    return w;
}

template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

template <typename W>
W *named(W *w, const char *name, Qt::FocusPolicy focus)
{
    named(w, name)->setFocusPolicy(focus);
    return w;
}

inline QPushButton *button(QWidget *parent, const QString &caption, const char *name)
{
    return named(new QPushButton(caption, parent), name);
}

inline QPushButton *button(QWidget *parent, const QString &caption, const char *name, Qt::FocusPolicy focus)
{
    return named(new QPushButton(caption, parent), name, focus);
}

inline QLabel *label(QWidget *parent, const QString &text, const char *name)
{
    return named(new QLabel(text, parent), name);
}

// A label whose text wraps and starts at the top.
inline QLabel *wrappedLabel(QWidget *parent, const QString &text, Qt::Alignment horizontal = Qt::AlignLeft)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setAlignment(horizontal | Qt::AlignTop);
    return l;
}

inline QGroupBox *frame(QWidget *parent, const QString &title, const char *name)
{
    return named(new QGroupBox(title, parent), name);
}

// The forms' layouts are in fixed twips, made for a small dialog font.
inline QFont smallFont(QFont base)
{
    base.setPixelSize(11);
    return base;
}

// An empty (transparent) window icon; an empty QIcon falls back to the program's.
inline QIcon blankIcon()
{
    QPixmap none(16, 16);
    none.fill(Qt::transparent);
    return QIcon(none);
}

} // namespace qm::formbuild

#pragma once

// Answers the next real message box with a key press, as a user would: the
// key goes to the widget that has the box's focus (its default button), or,
// under the X harness, through the X server to the box once it is active.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "support/xsession.h"

namespace qm::test {

struct MessageBoxSeen
{
    bool shown = false;
    QString text;
    QString defaultButton; // the text of the button Enter would press
};

// Watches for the next modal QMessageBox (for up to timeoutMs) and sends key
// to it once it is shown. Call before the code that opens the box.
inline void pressOnNextMessageBox(Qt::Key key, MessageBoxSeen *seen, int timeoutMs = 10000)
{
    auto *timer = new QTimer(qApp);
    auto *waited = new QElapsedTimer;
    waited->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, key, seen, timeoutMs] {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (waited->elapsed() > timeoutMs) {
                timer->deleteLater();
                delete waited;
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        delete waited;
        seen->shown = true;
        seen->text = box->text();
        if (QPushButton *b = box->defaultButton())
            seen->defaultButton = b->text().remove(u'&');
        QWidget *target = box->focusWidget() ? box->focusWidget() : box.data();
        QTest::keyClick(target, key);
    });
    timer->start();
}

// Under the X harness: presses key through the X server on the next message
// box once that box has the X focus; *seen gets its text. The box may open
// inside the caller's own key press or click, so the answer comes from the
// event loop the box runs. A caller that expects no box deletes the returned
// watcher once it has checked, so that it cannot answer a later box.
inline QPointer<QTimer> xPressOnNextMessageBox(int key, MessageBoxSeen *seen)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, key, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isActiveWindow())
            return;
        timer->stop();
        timer->deleteLater();
        seen->shown = true;
        seen->text = box->text();
        if (QPushButton *b = box->defaultButton())
            seen->defaultButton = b->text().remove(u'&');
        xKey(key);
    });
    timer->start();
    return timer;
}

} // namespace qm::test

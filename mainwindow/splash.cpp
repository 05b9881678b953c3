#include "mainwindow/splash.h"

#include "mainwindow/formbuild.h"
#include "platform/screenfit.h"
#include "platform/twips.h"

#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <qdrawutil.h>

#include <functional>

namespace qm {

using namespace formbuild;

QPixmap LogoPicture()
{
    QPixmap pm(330, 90);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 330, 90);
    sky.setColorAt(0, QColor(22, 60, 115));
    sky.setColorAt(1, QColor(72, 132, 192));
    p.fillRect(pm.rect(), sky);

    QPainterPath feather;
    feather.moveTo(18, 82);
    feather.cubicTo(26, 46, 48, 18, 80, 8);
    feather.cubicTo(74, 38, 52, 64, 18, 82);
    p.fillPath(feather, QColor(248, 248, 250));
    p.setPen(QPen(QColor(22, 60, 115), 1.5));
    p.drawLine(QPointF(20, 80), QPointF(72, 16));

    QFont name(QStringLiteral("Sans Serif"));
    name.setPixelSize(40);
    name.setBold(true);
    p.setFont(name);
    p.setPen(Qt::white);
    p.drawText(QRect(96, 6, 230, 52), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillmate"));

    QFont line(QStringLiteral("Sans Serif"));
    line.setPixelSize(13);
    p.setFont(line);
    p.drawText(QRect(98, 56, 230, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("desktop companion for web mail"));
    return pm;
}

namespace {

bool g_disabled = false;

// A frame that reports a click (press and release inside it).
class ClickFrame : public QFrame
{
public:
    using QFrame::QFrame;
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_pressed = true;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        m_pressed = false;
        e->accept();
        if (click && onClick)
            onClick();
    }

private:
    bool m_pressed = false;
};

// A picture that keeps its clicks: a plain QLabel would pass them on to the frame.
class Picture : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
};

// The splash's client area, in a raised panel.
class SplashSurface : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        qDrawWinPanel(&p, rect(), palette(), false);
    }
};

QLabel *centredLabel(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

frmSplash::frmSplash(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setModal(true);
    setFont(smallFont(font()));
    QWidget *client = SetScrolledClient(this, QSize(twipsToPx(5250), twipsToPx(2745)), new SplashSurface);

    auto *frame = new ClickFrame(client);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->onClick = [this] { Frame1_Click(); };
    Frame1 = frame;
    setTwGeometry(Frame1, 60, 60, 5160, 1650);

    Image2 = new Picture(Frame1);
    Image2->setPixmap(LogoPicture());
    setTwGeometry(Image2, 60, 180, 4950, 1350);
    Image2->hide();

    Label1 = centredLabel(client, QStringLiteral("Version 1.1"));
    setTwGeometry(Label1, 1125, 1920, 3015, 195);
    Label2 = centredLabel(client, QStringLiteral("Copyright (C) The Quillmate authors"));
    setTwGeometry(Label2, 1125, 2160, 3015, 195);
    Label3 = centredLabel(client, QStringLiteral("Provided as is, without any warranty"));
    setTwGeometry(Label3, 1125, 2400, 3015, 195);

    Timer1 = new QTimer(this);
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(1500);
    connect(Timer1, &QTimer::timeout, this, &frmSplash::Timer1_Timer);
    Timer1->start();

    Form_Load();

    // Centred on the screen, whatever the owner.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void frmSplash::Form_Load()
{
    // Centre the picture in the frame.
    const int left = (twWidth(Frame1) - twWidth(Image2)) / 2 + twLeft(Frame1) - 60;
    const int top = (twHeight(Frame1) - twHeight(Image2)) / 2 + twTop(Frame1);
    setTwLeft(Image2, left);
    setTwTop(Image2, top);
    Image2->show();
}

void frmSplash::Timer1_Timer()
{
    Timer1->stop();
    accept();
}

void frmSplash::Frame1_Click()
{
    accept();
}

int frmSplash::exec()
{
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    setResult(0);
    show();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    return result();
}

void frmSplash::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        event->ignore();
        return;
    default:
        event->accept();
        accept();
    }
}

void ShowSplashModal(QWidget *parent)
{
    if (splash_seam::disabled())
        return;
    frmSplash splash(parent);
    splash.exec();
}

namespace splash_seam {

void setDisabled(bool disabled)
{
    g_disabled = disabled;
}

bool disabled()
{
    return g_disabled || qEnvironmentVariable("QM_NO_SPLASH") == QLatin1String("1");
}

} // namespace splash_seam

} // namespace qm

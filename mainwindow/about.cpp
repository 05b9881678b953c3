/*
 * Builds and runs the about box, and finds and starts a system information tool for its button.
 * The dialog places its labels and buttons in twips on a custom-painted surface, and keeps the
 * logo hidden until it has been centred. The button looks for the first candidate tool in the
 * absolute folders of PATH, starts it detached, and shows a message box when no tool is found or
 * it fails to start.
 */
#include "mainwindow/about.h"

#include "mainwindow/formbuild.h"
#include "mainwindow/splash.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/screenfit.h"
#include "platform/twips.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>

namespace qm {

using namespace formbuild;

QStringList SysInfoCandidates()
{
    return {QStringLiteral("kinfocenter"), QStringLiteral("hardinfo2"), QStringLiteral("hardinfo")};
}

QString FindSysInfoTool(const QStringList &candidates, const QString &searchPath)
{
    QStringList dirs;
    // Empty and relative entries are dropped: "/usr/bin::./tools:/opt/bin" gives "/usr/bin" and
    // "/opt/bin".
    for (const QString &d : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(d))
            dirs.append(d);
    }
    // Returning here matters because QStandardPaths::findExecutable searches the system paths when
    // given an empty list.
    if (dirs.isEmpty())
        return QString();
    // Candidate order comes before folder order: kinfocenter in the last folder wins over
    // hardinfo2 in the first.
    for (const QString &name : candidates) {
        const QString found = QStandardPaths::findExecutable(name, dirs);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

namespace {

// The about box's client area, with an etched separator above the buttons and
// a grey line along the top.
class AboutSurface : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int y = twipsToPx(2460);
        // A 2-pixel white line one pixel below a 1-pixel grey line gives the etched look.
        p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 2));
        p.drawLine(twipsToPx(60), y + 1, twipsToPx(5609), y + 1);
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
        // The negative start lies left of the widget and is clipped, so the grey line runs from
        // the left edge.
        p.drawLine(twipsToPx(-240), y, twipsToPx(5324), y);
        p.drawLine(0, 0, twipsToPx(5564), 0);
    }
};

} // namespace

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Quillmate"));
    setWindowIcon(QIcon());
    setFont(smallFont(font()));
    // Every child below is parented to the returned client, whose surface paints the separator
    // lines.
    QWidget *client = SetScrolledClient(this, QSize(twipsToPx(5370), twipsToPx(4815)), new AboutSurface);

    Image2 = new QLabel(client);
    Image2->setPixmap(LogoPicture());
    setTwGeometry(Image2, 150, 240, 4950, 1350);
    // Stays hidden until Form_Load has centred it, which needs the width just set.
    Image2->hide();

    Label6 = wrappedLabel(client, QStringLiteral("Version 1.1"), Qt::AlignHCenter);
    setTwGeometry(Label6, 1178, 1680, 3015, 195);

    Label1 = wrappedLabel(client, QStringLiteral("Copyright (C) The Quillmate authors"), Qt::AlignHCenter);
    setTwGeometry(Label1, 240, 1950, 4890, 195);
    Label2 = wrappedLabel(client, QStringLiteral("Yahoo! Mail and Hotmail are trademarks of their owners."),
                          Qt::AlignHCenter);
    setTwGeometry(Label2, 240, 2190, 4890, 195);
    Label3 = wrappedLabel(client, QStringLiteral("This program is provided as is, without warranty of any kind."),
                          Qt::AlignLeft);
    setTwGeometry(Label3, 240, 2580, 3700, 420);
    Label4 = wrappedLabel(client, QStringLiteral("It is not made or endorsed by the operators of these mail services."),
                          Qt::AlignLeft);
    setTwGeometry(Label4, 240, 3060, 3700, 420);
    Label5 = wrappedLabel(client, QStringLiteral("For news and updates, visit the Quillmate home page."), Qt::AlignLeft);
    setTwGeometry(Label5, 240, 3540, 3700, 420);

    cmdOK = new QPushButton(QStringLiteral("OK"), client);
    setTwGeometry(cmdOK, 4065, 3945, 1260, 345);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), client);
    setTwGeometry(cmdSysInfo, 4080, 4395, 1245, 345);
    // Without this, the button would become the default when it has focus, and Enter would no
    // longer go to OK.
    cmdSysInfo->setAutoDefault(false);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);

    Form_Load();
}

void frmAbout::Form_Load()
{
    // Centres horizontally in the client and keeps the twips-set vertical position.
    Image2->move((Image2->parentWidget()->width() - Image2->width()) / 2, Image2->y());
    Image2->show();
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void frmAbout::StartSysInfo()
{
    const QString tool = FindSysInfoTool(SysInfoCandidates(), qEnvironmentVariable("PATH"));
    // The short-circuit means startDetached is never called with an empty path.
    if (tool.isEmpty() || !startDetached(tool, {}))
        MsgBox(this, QStringLiteral("System Information Is Unavailable At This Time"), MsgButtons::OK, MsgIcon::None,
               QStringLiteral("Quillmate"));
}

void ShowAboutModal(QWidget *owner)
{
    // The dialog lives on the stack; exec blocks until it closes, and the dialog is destroyed on
    // return.
    frmAbout about(owner);
    about.exec();
}

} // namespace qm

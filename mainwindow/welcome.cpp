#include "mainwindow/welcome.h"

#include "mainwindow/formbuild.h"
#include "platform/screenfit.h"
#include "platform/twips.h"
#include "platform/windowframe.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace qm {

using namespace formbuild;

namespace {

std::optional<welcome_seam::Answer> g_answer;
int g_shown = 0;

} // namespace

DialogWelcome::DialogWelcome(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Welcome!"));
    setWindowIcon(QIcon());
    setFont(smallFont(font()));
    QWidget *client = SetScrolledClient(this, QSize(twipsToPx(6030), twipsToPx(3735)));

    OKButton = new QPushButton(QStringLiteral("OK"), client);
    setTwGeometry(OKButton, 4680, 240, 1215, 375);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &DialogWelcome::OKButton_Click);

    Frame1 = new QGroupBox(QStringLiteral("Select your Start Page"), client);
    setTwGeometry(Frame1, 240, 120, 4215, 3255);

    Label1 = wrappedLabel(Frame1, QStringLiteral("Welcome to Quillmate!"));
    setTwGeometry(Label1, 240, 360, 3735, 375);
    Label2 = wrappedLabel(Frame1, QStringLiteral("Please indicate whether you would prefer to begin at Yahoo! "
                                                 "Mail or Hotmail when you first start Quillmate. "));
    setTwGeometry(Label2, 240, 720, 3855, 735);
    Label3 = wrappedLabel(Frame1, QStringLiteral("Just choose the mail provider you use most often. You can "
                                                 "still easily access either Yahoo or Hotmail from the toolbar "
                                                 "or change the default in the settings tab. "));
    setTwGeometry(Label3, 240, 1440, 3735, 855);

    Option1 = new QRadioButton(QStringLiteral("&Yahoo Mail "), Frame1);
    setTwGeometry(Option1, 960, 2400, 2535, 255);
    Option1->setChecked(true);
    Option2 = new QRadioButton(QStringLiteral("&MSN Hotmail "), Frame1);
    setTwGeometry(Option2, 960, 2760, 1815, 375);

    if (!parent)
        centreOnScreen();
}

void DialogWelcome::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred again once the window manager's frame is known.
    if (!parentWidget())
        WhenOnScreen(this, [this] { centreOnScreen(); });
}

void DialogWelcome::centreOnScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize outer = frameGeometry().size();
        move(screen->availableGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
}

void DialogWelcome::OKButton_Click()
{
    m_choice = Option1->isChecked() ? WelcomeChoice::Yahoo : WelcomeChoice::Hotmail;
    accept();
}

WelcomeChoice ShowWelcomeModal(QWidget *parent, bool yahooSelected)
{
    const WelcomeChoice unchanged = yahooSelected ? WelcomeChoice::Yahoo : WelcomeChoice::Hotmail;
    if (g_answer) {
        ++g_shown;
        switch (*g_answer) {
        case welcome_seam::Answer::OkYahoo:
            return WelcomeChoice::Yahoo;
        case welcome_seam::Answer::OkHotmail:
            return WelcomeChoice::Hotmail;
        case welcome_seam::Answer::Close:
            return unchanged;
        }
    }
    DialogWelcome dialog(parent);
    dialog.exec();
    return dialog.choice().value_or(unchanged);
}

namespace welcome_seam {

void setAnswer(std::optional<Answer> answer)
{
    g_answer = answer;
}

int shownCount()
{
    return g_shown;
}

void clear()
{
    g_answer.reset();
    g_shown = 0;
}

} // namespace welcome_seam

} // namespace qm

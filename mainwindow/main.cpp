#include "mainwindow/mainform.h"
#include "mainwindow/quitsignals.h"
#include "mainwindow/singleinstance.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QApplication>
#include <QFile>

#include <memory>

int main(int argc, char **argv)
{
    // First of all, so that a logout signal at any moment ends the run with
    // status 0 (quillmain holds one back until now); what came before the
    // window was loaded is not written back.
    qm::quitsignals::install();
    if (qm::quitsignals::received())
        return 0;

    // The launcher finds the main window among the X11 windows: with an X
    // display at hand the program runs on X11 (through XWayland in a Wayland
    // session), unless the environment names another platform than Wayland.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!qgetenv("DISPLAY").isEmpty() && (platform.isEmpty() || platform.contains("wayland")))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmain"));

    const QStringList arguments = QApplication::arguments().mid(1);
    // Refused, the engine would end the program without a word.
    if (qm::EngineRefusesSandbox(arguments)) {
        qm::ShowSandboxRefusal();
        return 1;
    }
    // One main program per settings file: another one already running gets
    // the link and comes forward instead.
    qm::InstanceStart instance = qm::TakeInstanceOrHandOver(
        arguments, QFile::encodeName(qm::profileFilePath(QStringLiteral("quillcfg.ini"))).toStdString());
    if (!instance.runHere)
        return instance.exitCode;
    if (qm::quitsignals::received())
        return 0;

    auto form = std::make_unique<qm::MainForm>(arguments);
    form->AdoptInstanceLock(std::move(instance.lock));
    // A logout runs the shut-down as closing the window does, without a
    // question; a session manager's save request and a lost display run its
    // saving steps.
    qm::quitsignals::watch([&form] { form->EndForSignal(); });
    qm::quitsignals::armDisplayLoss([&form] { form->SaveSession(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form.get(), [&form] {
        qm::SetMessagesToStandardError(true);
        form->SaveSession();
        qm::SetMessagesToStandardError(qm::quitsignals::ended());
    });
    if (!qm::quitsignals::received())
        form->Form_Load();
    const int rc = qm::quitsignals::received() ? 0 : QApplication::exec();
    qm::quitsignals::disarmDisplayLoss();
    // The browsers' pages go before their profile.
    form.reset();
    return rc;
}

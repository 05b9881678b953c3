#include "mainwindow/mainform.h"
#include "mainwindow/quitsignals.h"
#include "mainwindow/singleinstance.h"
#include "platform/profile.h"

#include <QApplication>
#include <QFile>

#include <memory>

int main(int argc, char **argv)
{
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

    auto form = std::make_unique<qm::MainForm>(arguments);
    form->AdoptInstanceLock(std::move(instance.lock));
    qm::quitsignals::install();
    form->Form_Load();
    // A logout closes the window as the user would, so the shut-down runs;
    // a signal during the start-up waits until the window is up.
    qm::quitsignals::watch([&form] {
        form->close();
        QApplication::quit();
    });
    const int rc = QApplication::exec();
    // The browsers' pages go before their profile.
    form.reset();
    return rc;
}

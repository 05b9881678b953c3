#include "mainwindow/mainform.h"

#include <QApplication>

#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmain"));

    auto form = std::make_unique<qm::MainForm>(QApplication::arguments().mid(1));
    form->Form_Load();
    const int rc = QApplication::exec();
    // The browsers' pages go before their profile.
    form.reset();
    return rc;
}

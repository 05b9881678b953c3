// Start-up to a visible main window, next to a bare WebEngine window with four
// views. Each figure is the median of several runs, each run its own process.
//
//   bench_startup [runs]

#include "mainwindow/mainform.h"
#include "mainwindow/splash.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

int runChild(const QString &kind, int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    QTemporaryDir config;
    if (kind == u"bare") {
        auto *w = new QMainWindow;
        auto *central = new QWidget(w);
        auto *layout = new QVBoxLayout(central);
        for (int i = 0; i < 4; ++i) {
            auto *view = new QWebEngineView(central);
            view->load(QUrl(QStringLiteral("about:blank")));
            layout->addWidget(view);
        }
        w->setCentralWidget(central);
        w->show();
        window.reset(w);
    } else {
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        QFile ini(config.path() + QStringLiteral("/quillcfg.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[Locations]\r\nmain dir=%1/\r\n[Settings]\r\nwelcome=1\r\n"
                                     "ystart=about:blank\r\nhstart=about:blank\r\n")
                          .arg(QStringLiteral(QM_PROGDIR_BUILD))
                          .toLocal8Bit());
        ini.close();
        qm::splash_seam::setDisabled(true);
        auto *form = new qm::MainForm({});
        form->Form_Load();
        window.reset(form);
    }
    QTimer::singleShot(0, [] {
        std::printf("shown\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    const int rc = QApplication::exec();
    window.reset();
    return rc;
}

qint64 timeChild(const QString &self, const QString &kind)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(self, {QStringLiteral("--child"), kind});
    if (!p.waitForStarted(10000))
        return -1;
    while (p.state() == QProcess::Running) {
        p.waitForReadyRead(20);
        if (p.readAllStandardOutput().contains("shown"))
            break;
    }
    const qint64 ms = t.elapsed();
    p.waitForFinished(20000);
    return ms;
}

qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(QString::fromLatin1(argv[2]), argc, argv);

    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QM_NO_SPLASH", "1");
    QCoreApplication app(argc, argv);
    const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 5;
    const QString self = QCoreApplication::applicationFilePath();
    QList<qint64> bare, main;
    for (int i = 0; i < runs; ++i) {
        bare << timeChild(self, QStringLiteral("bare"));
        main << timeChild(self, QStringLiteral("main"));
    }
    const qint64 b = median(bare), m = median(main);
    std::printf("bare window with four views: %lld ms (median of %d)\n", b, runs);
    std::printf("quillmain main window:       %lld ms (median of %d)\n", m, runs);
    std::printf("ratio: %.2f (aim: at most 1.30)\n", b > 0 ? double(m) / double(b) : 0.0);
    return 0;
}

// Mail merge of 200 address rows against the fixture server (which answers at
// once): wall time and main-thread processor time per message, beside the
// same page traffic driven directly (fill, submit, back to the compose page)
// without the merge window. The difference is the merge's own share.
#include "support/mainformfixture.h"
#include "support/webtestmain.h"

#include "automation/sitepages.h"
#include "mainwindow/dialogmerge.h"
#include "platform/controls.h"
#include "platform/doevents.h"
#include "platform/msgbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace qm;
using namespace qm::test;

namespace {

constexpr int kRows = 200;

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The same kind of wait the merge uses: events run, then sleep until the next one.
void waitTight(const std::function<bool()> &done)
{
    while (!done()) {
        DoEvents();
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(5);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

struct Figures {
    double wallMs = 0;
    double cpuMs = 0;
};

Figures timed(const std::function<void()> &work)
{
    QElapsedTimer wall;
    const double cpu0 = threadCpuMs();
    wall.start();
    work();
    return {wall.nsecsElapsed() / 1e6, threadCpuMs() - cpu0};
}

void report(const char *what, const Figures &f, int messages)
{
    std::printf("%-34s %8.1f ms wall  %6.2f ms/message   main thread CPU %6.2f ms/message\n", what, f.wallMs,
                f.wallMs / messages, f.cpuMs / messages);
}

int run(int, char **)
{
    MainFormFixture fixture;
    fixture.setSetting(QStringLiteral("welcome"), QStringLiteral("1"));
    MainForm *m = fixture.start();
    if (!waitUntilIdle(m->WebBrowser1))
        return 1;
    const QString book = fixture.progDir() + QStringLiteral("addrbooks/bench.csv");
    QFile file(book);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("\"First\",\"Last\",\"Email\",\"\"\r\n");
    for (int i = 1; i <= kRows; ++i)
        file.write(QStringLiteral("\"Name%1\",\"Last%1\",\"user%1@x.test\",\"\"\r\n").arg(i).toLatin1());
    file.close();
    m->open_book = book;
    m->Open_CSV();
    m->open_book.clear();

    m->TabStrip2->selectTab(1);
    if (!navigateAndWait(m->WebBrowser1, kYahooInbox) || !waitUntilIdle(m->WebBrowser3))
        return 1;
    if (!waitForDocument(m->WebBrowser3, [&] { m->Command5_Click(); }) || !waitUntilIdle(m->WebBrowser3))
        return 1;
    DialogMerge *d = DialogMerge::instance();
    WebBrowser *c = m->WebBrowser3;
    const ComposeFormNames &n = ComposeFormFields(QStringLiteral("yahoo"));
    const QString subject = QStringLiteral("Hello <<First>>");
    const QString body = QStringLiteral("Dear <<First>> <<Last>>,\n\nA few lines of text for the body.\nBye");
    c->Document().Forms(n.form).elements(n.subject).setValue(subject);
    c->Document().Forms(n.form).elements(n.body).setValue(body);
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);

    FixtureServer &server = FixtureServer::instance();
    server.clearRequests();
    d->Option2->setValue(true);
    const Figures merge = timed([&] { d->CommandStart->click(); });
    const int merged = int(server.requests("POST", QStringLiteral("/ym/Send")).size());
    if (merged != kRows || !msgbox_seam::shownTexts().isEmpty()) {
        std::fprintf(stderr, "the merge sent %d of %d messages\n", merged, kRows);
        return 1;
    }

    // The page traffic alone.
    server.clearRequests();
    const QString compose = c->LocationURL();
    const Figures direct = timed([&] {
        for (int i = 1; i <= kRows; ++i) {
            const HtmlElement form = c->Document().Forms(n.form);
            form.elements(n.to).setValue(QStringLiteral("user%1@x.test").arg(i));
            form.elements(n.subject).setValue(QStringLiteral("Hello Name%1").arg(i));
            form.elements(n.body).setValue(body);
            form.setAction(form.Action() + QString(n.sendSuffix));
            form.submit();
            waitTight([&] { return c->LocationURL() != compose && !c->Busy(); });
            c->Navigate(compose);
            waitTight([&] { return c->LocationURL() == compose && !c->Busy(); });
        }
    });
    const int sentDirect = int(server.requests("POST", QStringLiteral("/ym/Send")).size());

    std::printf("%d messages each way\n", kRows);
    report("merge window", merge, kRows);
    report("same traffic driven directly", direct, sentDirect);
    std::printf("%-34s %8.1f ms wall  %6.2f ms/message\n", "merge's own share (difference)",
                merge.wallMs - direct.wallMs, (merge.wallMs - direct.wallMs) / kRows);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return runWebTest(argc, argv, run);
}

// Round trip of document calls: prints the median and 90th percentile in ms.
#include "support/webtestmain.h"

#include "platform/htmldom.h"
#include "platform/webbrowser.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace qm;
using namespace qm::test;

namespace {

void measure(const char *what, int runs, const std::function<void()> &call)
{
    std::vector<double> ms;
    ms.reserve(runs);
    QElapsedTimer clock;
    for (int i = 0; i < runs; ++i) {
        clock.start();
        call();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.3f ms   p90 %7.3f ms   (%d runs)\n", what, ms[ms.size() / 2],
                ms[ms.size() * 9 / 10], runs);
}

int run(int, char **)
{
    FixtureServer::instance().route(QStringLiteral("dom.test/lookup"),
                                    FixtureResponse::file(QStringLiteral("dom/lookup.htm")));
    WebBrowser browser;
    browser.resize(800, 600);
    if (!navigateAndWait(&browser, QStringLiteral("http://dom.test/lookup"))) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    const HtmlDocument doc = browser.Document();
    const HtmlElement single = doc.All("single");
    const HtmlElement to = doc.Forms("compose").elements("To");

    measure("property read (one round trip)", 2000, [&] { single.className(); });
    measure("value write (one round trip)", 2000, [&] { to.setValue(QStringLiteral("ann@example.test")); });
    measure("Forms(name).elements(name).value (three)", 1000,
            [&] { doc.Forms("compose").elements("To").value(); });
    measure("All(name) in other letter case", 1000, [&] { doc.All("SINGLE").tagName(); });

    QByteArray big = "<html><body>";
    for (int i = 0; i < 20000; ++i)
        big += "<p>Line " + QByteArray::number(i) + " of a long message body with some words in it</p>";
    big += "</body></html>";
    FixtureServer::instance().route(QStringLiteral("dom.test/big"), FixtureResponse::html(big));
    if (navigateAndWait(&browser, QStringLiteral("http://dom.test/big")))
        measure("body.innerText of ~1.2 MB text", 20, [&] { browser.Document().body().innerText(); });
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return runWebTest(argc, argv, run);
}

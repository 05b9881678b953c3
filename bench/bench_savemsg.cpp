// "Save Msg" on message pages of 1,000 and 20,000 elements of both services,
// next to one document round trip and, for reference, the walk that reads
// each element's class with its own round trips.
#include "support/mainformfixture.h"
#include "support/webtestmain.h"

#include "platform/controls.h"
#include "platform/msgbox.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace qm;
using namespace qm::test;

namespace {

constexpr int kRounds = 5;

// A message view of about `elements` elements: header lines, a long body of
// paragraphs and, on Hotmail pages, the body element of class "rmsg" last.
QByteArray messagePage(bool yahoo, int elements)
{
    QByteArray html = "<html><head><meta charset=\"utf-8\"></head><body><div class=\"toolbar\">Reply | Forward</div>";
    html += yahoo ? "<div>From: \"Ann Lee\" &lt;ann@example.com&gt; | Add to Address Book</div><div>To: bob@example.com</div>"
                    "<div>Subject: Lunch on Friday?</div><div>Date: Mon, 9 Dec 2002 10:22:33 -0800</div>"
                    "<div id=\"message\">"
                  : "<div>From : Ann Lee &lt;ann@example.com&gt;</div><div>To : bob@example.com</div>"
                    "<div>Subject : Lunch on Friday?</div><div>Date : Mon, 9 Dec 2002 10:22:33 -0800</div>"
                    "<div class=\"rmsg\">";
    for (int i = 12; i < elements; i += 2)
        html += "<p>Line " + QByteArray::number(i) + " of the message, <b>some</b> words</p>";
    return html + "</div><div class=\"footer\">Copyright</div></body></html>";
}

double medianMs(const std::function<void()> &run, int rounds = kRounds)
{
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        run();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int run(int, char **)
{
    MainFormFixture fixture;
    MainForm *m = fixture.start();
    if (!m)
        return 1;
    for (int i = 0; i < m->ComboFolders->ListCount(); ++i) {
        if (m->ComboFolders->List(i) == u"Saved")
            m->ComboFolders->setListIndex(i);
    }
    msgbox_seam::setAutoAnswer(MsgAnswer::OK);

    for (const bool yahoo : {true, false}) {
        for (const int elements : {1000, 20000}) {
            const QString path = QStringLiteral("/bench/msg%1").arg(elements);
            const QString host = yahoo ? QStringLiteral("mail.yahoo.test") : QStringLiteral("www.hotmail.test");
            FixtureServer::instance().route(host + path, FixtureResponse::html(messagePage(yahoo, elements)));
            if (!navigateAndWait(m->WebBrowser1, QStringLiteral("http://") + host + path)) {
                std::fprintf(stderr, "the page did not load\n");
                return 1;
            }
            HtmlDocument doc = m->WebBrowser1->Document();
            const int count = doc.All().length();
            const HtmlElement body = doc.body();
            const double roundTrip = medianMs([&] { body.tagName(); }, 50);
            const double save = medianMs([&] { m->GetBody_Click(); });
            const bool saved = msgbox_seam::shownTexts().isEmpty() && m->panelText(2) == u"Msg Saved";
            std::printf("%-8s %6d elements: one round trip %.3f ms   Save Msg %.1f ms%s", yahoo ? "yahoo" : "hotmail",
                        count, roundTrip, save, saved ? "" : " (NOT SAVED)");
            if (!yahoo) {
                const double walk = medianMs(
                    [&] {
                        const HtmlCollection all = doc.All();
                        const int n = all.length();
                        for (int i = 0; i < n; ++i)
                            all.item(i).className();
                    },
                    1);
                std::printf("   element-by-element class walk %.1f ms", walk);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return runWebTest(argc, argv, run);
}

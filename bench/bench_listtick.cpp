// Ticking on message lists of 500 messages of both services: Check Spam (the
// built-in keywords, non-English test on) and Check Group (one ticked box at
// the top, so every later box is ticked), each next to one document round trip.
#include "support/mainformfixture.h"
#include "support/webtestmain.h"

#include "mainwindow/spamkeys.h"
#include "platform/controls.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace qm;
using namespace qm::test;

namespace {

constexpr int kMessages = 500;
constexpr int kRounds = 7;

// Every third row holds a keyword, every seventh is unread.
QByteArray listPage(bool yahoo)
{
    QByteArray html = "<html><head><meta charset=\"utf-8\"></head><body><h2>Inbox</h2>";
    html += yahoo ? "<form name=\"messageList\"><input type=\"hidden\" name=\"box\" value=\"Inbox\">"
                    "<input type=\"submit\" name=\"DEL\" value=\"Delete\"><table>"
                  : "<form name=\"hotmail\"><input type=\"hidden\" name=\"curmbox\" value=\"F1\">"
                    "<table><tr><td><input type=\"checkbox\" name=\"allbox\"></td><td>From</td></tr>";
    for (int i = 0; i < kMessages; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray subject = i % 3 == 0 ? "Your weekly savings offer " + n : "Minutes of meeting " + n;
        const bool unread = i % 7 == 0;
        if (yahoo)
            html += QByteArray("<tr class=\"") + (unread ? "new" : "msgold") + "\"><td><input type=\"checkbox\" name=\"Mid\" value=\"m"
                    + n + "\"></td><td>Sender " + n + "</td><td><a href=\"/ym/ShowLetter?MsgId=" + n + "\">" + subject
                    + "</a></td><td>May 30</td></tr>";
        else
            html += "<tr><td><input type=\"checkbox\" name=\"MSG" + n + "\"></td><td>"
                    + (unread ? "<img src=\"/images/newmail.gif\">" : "") + "<a href=\"/cgi-bin/getmsg?msg=" + n
                    + "\">Sender " + n + "</a></td><td>" + subject + "</td><td>5/30/03</td></tr>";
    }
    return html + "</table></form></body></html>";
}

double medianMs(const std::function<void()> &prepare, const std::function<void()> &run)
{
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < kRounds; ++i) {
        prepare();
        clock.start();
        run();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int run(int, char **)
{
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/benchlist"), FixtureResponse::html(listPage(true)));
    FixtureServer::instance().route(QStringLiteral("www.hotmail.test/cgi-bin/benchlist"),
                                    FixtureResponse::html(listPage(false)));
    MainFormFixture fixture;
    MainForm *m = fixture.start();
    if (!m)
        return 1;
    m->TextSpam->setText(spamKeywordsListB() + spamKeywordsListA());
    m->CheckSpamUnread->setValue(0);
    m->CheckNonEnglish->setValue(1);

    for (const bool yahoo : {true, false}) {
        const QString address = yahoo ? QStringLiteral("http://mail.yahoo.test/ym/benchlist")
                                      : QStringLiteral("http://www.hotmail.test/cgi-bin/benchlist");
        if (!navigateAndWait(m->WebBrowser1, address)) {
            std::fprintf(stderr, "the list did not load\n");
            return 1;
        }
        HtmlDocument doc = m->WebBrowser1->Document();
        const HtmlElement form = yahoo ? doc.Member("messageList") : doc.Forms("hotmail");
        QList<HtmlElement> boxes;
        for (const HtmlElementRead &e : form.elements().read({"Type", "Name"})) {
            if (e.text(0) == u"checkbox" && e.text(1) != u"allbox")
                boxes.push_back(e.element());
        }
        const auto untickAll = [&] {
            for (const HtmlElement &b : boxes)
                b.setChecked(false);
        };
        const HtmlElement first = boxes.first();
        const double roundTrip = medianMs([] {}, [&] { first.className(); });
        const double spam = medianMs(untickAll, [&] { m->Command2_Click(); });
        int ticked = 0;
        for (const HtmlElement &b : boxes)
            ticked += b.Checked();
        const double group = medianMs(
            [&] {
                untickAll();
                first.setChecked(true);
            },
            [&] { m->checkgroup_Click(); });
        std::printf("%-8s %d messages: one round trip %.3f ms   Check Spam %.1f ms (%d ticked)   Check Group %.1f ms "
                    "(%d ticked)\n",
                    yahoo ? "yahoo" : "hotmail", kMessages, roundTrip, spam, ticked, group, kMessages - 1);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return runWebTest(argc, argv, run);
}

// Walks over big pages, each next to one document round trip:
// - Check Spam (the built-in keywords, non-English test on) and Check Group
//   (one ticked box at the top, so every later box is ticked) on message
//   lists of 500 messages of both services;
// - "Save Msg" on message pages of 1,000 and 20,000 elements of both
//   services, and for reference the walk that reads each element's class
//   with its own round trips.
#include "support/mainformfixture.h"
#include "support/webtestmain.h"

#include "mainwindow/spamkeys.h"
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

constexpr int kMessages = 500;
constexpr int kRounds = 5;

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

double medianMs(const std::function<void()> &run, int rounds = kRounds, const std::function<void()> &prepare = {})
{
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < rounds; ++i) {
        if (prepare)
            prepare();
        clock.start();
        run();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int ticking(MainForm *m)
{
    FixtureServer::instance().route(QStringLiteral("mail.yahoo.test/ym/benchlist"), FixtureResponse::html(listPage(true)));
    FixtureServer::instance().route(QStringLiteral("www.hotmail.test/cgi-bin/benchlist"),
                                    FixtureResponse::html(listPage(false)));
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
        const double roundTrip = medianMs([&] { first.className(); }, 50);
        const double spam = medianMs([&] { m->Command2_Click(); }, kRounds, untickAll);
        int ticked = 0;
        for (const HtmlElement &b : boxes)
            ticked += b.Checked();
        const double group = medianMs([&] { m->checkgroup_Click(); }, kRounds, [&] {
            untickAll();
            first.setChecked(true);
        });
        std::printf("%-8s %d messages: one round trip %.3f ms   Check Spam %.1f ms (%d ticked)   Check Group %.1f ms "
                    "(%d ticked)\n",
                    yahoo ? "yahoo" : "hotmail", kMessages, roundTrip, spam, ticked, group, kMessages - 1);
    }
    return 0;
}

int savingMessages(MainForm *m)
{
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

int run(int, char **)
{
    MainFormFixture fixture;
    MainForm *m = fixture.start();
    if (!m)
        return 1;
    return ticking(m) + savingMessages(m);
}

} // namespace

int main(int argc, char **argv)
{
    return runWebTest(argc, argv, run);
}

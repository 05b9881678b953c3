#pragma once

// Test main and helpers for tests that use qm::WebBrowser.
//
//   class TestFoo : public QObject { Q_OBJECT ... };
//   QM_WEB_TEST_MAIN(TestFoo)
//   #include "tst_foo.moc"
//
// The main sets up a headless browser (offscreen, sandbox off, no GPU), starts
// the fixture server, makes it the browsers' proxy (every host name reaches
// it, nothing else is reachable) and keeps the shared profile off the record.

#include "platform/htmldom.h"
#include "platform/webbrowser.h"
#include "support/fixtureserver.h"

#include <QString>
#include <QtTest>

#include <functional>

namespace qm::test {

inline const QString kYahooLogin = QStringLiteral("http://mail.yahoo.test/ym/login");
inline const QString kYahooInbox = QStringLiteral("http://mail.yahoo.test/ym/ShowFolder?");
inline const QString kYahooMessage = QStringLiteral("http://mail.yahoo.test/ym/ShowLetter?MsgId=1");
inline const QString kYahooCompose = QStringLiteral("http://mail.yahoo.test/ym/compose");
inline const QString kHotmailHome = QStringLiteral("http://www.hotmail.test/cgi-bin/hmhome");
inline const QString kHotmailInbox = QStringLiteral("http://www.hotmail.test/cgi-bin/HoTMail");
inline const QString kHotmailMessage = QStringLiteral("http://www.hotmail.test/cgi-bin/getmsg?msg=1");
inline const QString kHotmailCompose = QStringLiteral("http://www.hotmail.test/cgi-bin/compose");

// Sets up the environment and the application, then runs run(argc, argv).
int runWebTest(int argc, char **argv, const std::function<int(int, char **)> &run);

// Runs the event loop until done() holds or the time is up. done() is checked as soon as
// the loop has handled what arrived (and every 10 ms); unlike QTest::qWaitFor the wait
// never sleeps past an event. Every timeout here is an upper bound for a fault, not a
// budget: it is stretched as support/waitbounds.h says.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000);
// Runs the event loop for the given time.
void spin(int ms);

// Runs action() and waits until the browser raises DocumentComplete and is no longer Busy().
bool waitForDocument(qm::WebBrowser *browser, const std::function<void()> &action, int timeoutMs = 10000);
// Navigate() and wait for the page.
bool navigateAndWait(qm::WebBrowser *browser, const QString &address, int timeoutMs = 10000);
// Waits until the browser is not Busy().
bool waitUntilIdle(qm::WebBrowser *browser, int timeoutMs = 10000);
// Waits for the page to paint the given number of animation frames (the browser must be shown).
bool waitFrames(qm::WebBrowser *browser, int frames = 2);
// Shows the browser's window if needed, waits two frames and clicks the element's centre
// with a real mouse event, as a user would.
bool clickElement(qm::WebBrowser *browser, const qm::HtmlElement &element);
// Clicks the element and types text into it with real key events.
bool typeInto(qm::WebBrowser *browser, const qm::HtmlElement &element, const QString &text);

} // namespace qm::test

#define QM_WEB_TEST_MAIN(TestClass)                                                    \
    int main(int argc, char **argv)                                                    \
    {                                                                                  \
        return qm::test::runWebTest(argc, argv, [](int ac, char **av) {                \
            TestClass tc;                                                              \
            QTEST_SET_MAIN_SOURCE_PATH                                                 \
            return QTest::qExec(&tc, ac, av);                                          \
        });                                                                            \
    }

/*
 * Checks the address and form-name rules of the automation helpers with Qt's data-driven tests.
 * Each *_data slot builds a table of named rows, and its partner slot fetches one row's columns
 * with QFETCH and compares the helper's result with the expected column. Where the result is
 * optional, the opt() helper lets the word "none" stand for std::nullopt, so every table can stay
 * a list of string literals. composeFormNames has no table and reads the names for each service
 * directly. The tests share no state and run in any order.
 */
#include <QtTest>

#include "automation/sitepages.h"

using namespace qm;

// These declarations let QTest::addColumn and QFETCH carry PageKind and std::optional<QString> as
// column types; without them the addColumn calls for these types do not compile.
Q_DECLARE_METATYPE(qm::PageKind)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// "none" stands for no result in the tables below.
std::optional<QString> opt(const char *s)
{
    // qstrcmp compares the bytes, so only the exact word "none" gives no result; any other
    // literal, "" included, becomes a real QString, which keeps an empty result apart from no
    // result.
    if (qstrcmp(s, "none") == 0)
        return std::nullopt;
    return QString::fromUtf8(s);
}
} // namespace

// QtTest runs each slot pair X_data/X once per row that X_data adds, with the row name in the
// failure report; composeFormNames runs once.
class TestSitePages : public QObject
{
    Q_OBJECT
private slots:
    void serviceFromAddress_data();
    void serviceFromAddress();
    void sitePrefix_data();
    void sitePrefix();
    void pageKind_data();
    void pageKind();
    void inboxRedirect_data();
    void inboxRedirect();
    void composePreload_data();
    void composePreload();
    void composeTab_data();
    void composeTab();
    void composeFormNames();
};

void TestSitePages::serviceFromAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("service");
    // Matching ignores case, as the "capitals" row shows; anything without the yahoo word, even a
    // file address or an empty one, is expected to read as hotmail.
    QTest::newRow("yahoo") << "http://mail.yahoo.test/ym/ShowFolder?" << "yahoo";
    QTest::newRow("capitals") << "http://MAIL.YAHOO.TEST/ym/" << "yahoo";
    QTest::newRow("hotmail") << "http://www.hotmail.test/cgi-bin/hmhome" << "hotmail";
    // The yahoo word sits only in the query string of a hotmail address, yet yahoo is expected, so
    // the word counts wherever it appears.
    QTest::newRow("both") << "http://www.hotmail.test/?from=yahoo" << "yahoo";
    QTest::newRow("welcome page") << "file:///opt/quillmate/welcome.htm" << "hotmail";
    QTest::newRow("empty") << "" << "hotmail";
}

void TestSitePages::serviceFromAddress()
{
    QFETCH(QString, url);
    QFETCH(QString, service);
    QCOMPARE(ServiceFromAddress(url), service);
}

void TestSitePages::sitePrefix_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<std::optional<QString>>("prefix");
    QTest::newRow("yahoo signed in") << "http://mail.yahoo.test/ym/login?x=1"
                                     << opt("http://mail.yahoo.test/ym/");
    QTest::newRow("hotmail") << "http://www.hotmail.test/cgi-bin/hmhome"
                             << opt("http://www.hotmail.test/cgi-bin/");
    QTest::newRow("https") << "https://mail.yahoo.test/ym/login"
                           << opt("https://mail.yahoo.test/ym/");
    QTest::newRow("two-letter host") << "http://ab/c/d" << opt("http://ab/c/");
    // The "/" behind a one-letter host is the 9th character: the prefix
    // ends one path segment later.
    QTest::newRow("one-letter host") << "http://a/b/c/d" << opt("http://a/b/c/");
    // The slash behind "a" is passed over, the one behind "b" is taken as the end of the host, and
    // no slash follows it, so no prefix is expected.
    QTest::newRow("one-letter host, two segments") << "http://a/b/c" << opt("none");
    // A file directly under the host, the host alone, or a host with no slash at all leave no
    // segment to end, so each row expects none.
    QTest::newRow("root file") << "http://www.hotmail.test/index.htm" << opt("none");
    QTest::newRow("host only") << "http://www.hotmail.test/" << opt("none");
    QTest::newRow("no slash after host") << "http://www.hotmail.test" << opt("none");
    QTest::newRow("short address") << "http://a/" << opt("none");
    // Both slashes of this nine-character address lie in the part the one-letter-host rows show is
    // passed over, so none is expected.
    QTest::newRow("nine characters") << "abc/def/g" << opt("none");
    QTest::newRow("empty") << "" << opt("none");
    QTest::newRow("file address") << "file:///opt/quillmate/welcome.htm"
                                  << opt("file:///opt/quillmate/");
}

void TestSitePages::sitePrefix()
{
    QFETCH(QString, address);
    QFETCH(std::optional<QString>, prefix);
    QCOMPARE(SitePrefix(address), prefix);
}

void TestSitePages::pageKind_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<PageKind>("kind");
    QTest::addColumn<bool>("result");
    // The signed-in words are matched with case: the same addresses in capitals are expected to
    // fail.
    QTest::newRow("yahoo signed in") << "http://mail.yahoo.test/ym/login" << PageKind::YahooSignedIn << true;
    QTest::newRow("yahoo signed in, capitals") << "http://mail.yahoo.test/YM/LOGIN" << PageKind::YahooSignedIn << false;
    QTest::newRow("hotmail signed in") << "http://www.hotmail.test/cgi-bin/hmhome" << PageKind::HotmailSignedIn << true;
    QTest::newRow("hotmail signed in, capitals") << "http://www.hotmail.test/cgi-bin/HMHOME" << PageKind::HotmailSignedIn << false;
    // The Yahoo! signed-in address is tried against the Hotmail kind to show the two kinds do not
    // both match one address.
    QTest::newRow("yahoo word is not hotmail's") << "http://mail.yahoo.test/ym/login" << PageKind::HotmailSignedIn << false;
    QTest::newRow("compose exact") << "http://mail.yahoo.test/ym/compose" << PageKind::ComposeExact << true;
    QTest::newRow("Compose exact") << "http://mail.yahoo.test/ym/Compose" << PageKind::ComposeExact << false;
    // ComposeExact rejects "Compose" while ComposeLowerCased accepts it, so only the second kind
    // lower-cases the address before matching.
    QTest::newRow("Compose lower-cased") << "http://mail.yahoo.test/ym/Compose" << PageKind::ComposeLowerCased << true;
    QTest::newRow("inbox is no compose page") << "http://mail.yahoo.test/ym/ShowFolder?" << PageKind::ComposeLowerCased << false;
    // The service kind takes the host in any case but not the welcome file, whose address has
    // neither service word.
    QTest::newRow("service yahoo") << "http://MAIL.YAHOO.test/" << PageKind::ServicePage << true;
    QTest::newRow("service hotmail") << "http://www.hotmail.test/" << PageKind::ServicePage << true;
    QTest::newRow("welcome page") << "file:///opt/quillmate/welcome.htm" << PageKind::ServicePage << false;
}

void TestSitePages::pageKind()
{
    QFETCH(QString, address);
    QFETCH(PageKind, kind);
    QFETCH(bool, result);
    QCOMPARE(IsPageKind(address, kind), result);
}

void TestSitePages::inboxRedirect_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<std::optional<QString>>("target");
    // A signed-in address is expected to redirect to its prefix plus a fixed page: "ShowFolder?"
    // for Yahoo!, "HoTMail" for Hotmail, spelled exactly so.
    QTest::newRow("yahoo") << "http://mail.yahoo.test/ym/login?.rand=1"
                           << opt("http://mail.yahoo.test/ym/ShowFolder?");
    QTest::newRow("hotmail") << "http://www.hotmail.test/cgi-bin/hmhome?curmbox=1"
                             << opt("http://www.hotmail.test/cgi-bin/HoTMail");
    QTest::newRow("yahoo word in capitals") << "http://mail.yahoo.test/YM/LOGIN" << opt("none");
    QTest::newRow("ym/login without prefix") << "http://ym/login" << opt("none");
    // The Yahoo! word is tested first.
    QTest::newRow("both words") << "http://x.test/hmhome/ym/login" << opt("http://x.test/hmhome/ShowFolder?");
    // The inbox address has neither signed-in word, so no redirect follows once it is reached.
    QTest::newRow("inbox") << "http://mail.yahoo.test/ym/ShowFolder?box=Inbox" << opt("none");
}

void TestSitePages::inboxRedirect()
{
    QFETCH(QString, address);
    QFETCH(std::optional<QString>, target);
    QCOMPARE(InboxRedirectTarget(address), target);
}

void TestSitePages::composePreload_data()
{
    QTest::addColumn<QString>("mail");
    QTest::addColumn<QString>("compose");
    QTest::addColumn<std::optional<QString>>("target");
    QTest::newRow("empty compose tab") << "http://mail.yahoo.test/ym/ShowFolder?" << ""
                                       << opt("http://mail.yahoo.test/ym/compose");
    // The compose tab already shows this site's compose page, query and all, so no reload is
    // expected.
    QTest::newRow("already there") << "http://mail.yahoo.test/ym/ShowFolder?"
                                   << "http://mail.yahoo.test/ym/compose?x" << opt("none");
    // "Compose" with a capital does not count as being there, so the tab is sent to the lower-case
    // page.
    QTest::newRow("capital Compose reloads") << "http://mail.yahoo.test/ym/ShowFolder?"
                                             << "http://mail.yahoo.test/ym/Compose"
                                             << opt("http://mail.yahoo.test/ym/compose");
    // A compose page of the other service does not count either: the target follows the mail tab's
    // site, here the Hotmail prefix.
    QTest::newRow("other site's compose page") << "http://www.hotmail.test/cgi-bin/HoTMail"
                                               << "http://mail.yahoo.test/ym/compose"
                                               << opt("http://www.hotmail.test/cgi-bin/compose");
    QTest::newRow("lower-cased prefix") << "http://Mail.Yahoo.test/YM/ShowFolder?"
                                        << "" << opt("http://mail.yahoo.test/ym/compose");
    // The welcome file has a prefix by the sitePrefix rows, yet no compose target is expected for
    // it.
    QTest::newRow("welcome page") << "file:///opt/quillmate/welcome.htm" << "" << opt("none");
    QTest::newRow("root page of a service") << "http://www.hotmail.test/" << "" << opt("none");
}

void TestSitePages::composePreload()
{
    QFETCH(QString, mail);
    QFETCH(QString, compose);
    QFETCH(std::optional<QString>, target);
    QCOMPARE(ComposePreloadTarget(mail, compose), target);
}

void TestSitePages::composeTab_data()
{
    QTest::addColumn<bool>("didInsert");
    QTest::addColumn<QString>("mail");
    QTest::addColumn<QString>("compose");
    QTest::addColumn<std::optional<QString>>("target");
    const QString mail = QStringLiteral("http://Mail.yahoo.test/YM/ShowFolder?");
    const QString composePage = QStringLiteral("http://mail.yahoo.test/ym/compose");
    // Only the pairing of a fill with the lower-case compose page already showing leaves the tab
    // alone.
    QTest::newRow("after a fill") << true << mail << composePage << opt("none");
    // Without a fill the tab is reloaded even though it shows the compose page.
    QTest::newRow("no fill") << false << mail << composePage << opt("http://Mail.yahoo.test/YM/compose");
    QTest::newRow("fill, no compose page shown") << true << mail << "about:blank"
                                                 << opt("http://Mail.yahoo.test/YM/compose");
    QTest::newRow("fill, Compose in capitals") << true << mail << "http://mail.yahoo.test/ym/Compose"
                                               << opt("http://Mail.yahoo.test/YM/compose");
    // With no prefix there is nothing to build a target from, whatever the other columns say.
    QTest::newRow("no prefix") << false << "http://www.hotmail.test/" << composePage << opt("none");
}

void TestSitePages::composeTab()
{
    QFETCH(bool, didInsert);
    QFETCH(QString, mail);
    QFETCH(QString, compose);
    QFETCH(std::optional<QString>, target);
    QCOMPARE(ComposeTabTarget(didInsert, mail, compose), target);
}

void TestSitePages::composeFormNames()
{
    // The two services differ in both the form name and the capitalisation of the field names, so
    // every field is checked for each.
    const ComposeFormNames &y = ComposeFormFields(QStringLiteral("yahoo"));
    QCOMPARE(QString(y.form), QStringLiteral("compose"));
    QCOMPARE(QString(y.to), QStringLiteral("To"));
    QCOMPARE(QString(y.subject), QStringLiteral("Subj"));
    const ComposeFormNames &h = ComposeFormFields(QStringLiteral("hotmail"));
    QCOMPARE(QString(h.form), QStringLiteral("composeform"));
    QCOMPARE(QString(h.to), QStringLiteral("to"));
    QCOMPARE(QString(h.subject), QStringLiteral("subject"));
    // An unset service reads as Hotmail, like the address rule.
    QCOMPARE(QString(ComposeFormFields(QString()).form), QStringLiteral("composeform"));
}

// Builds main() without creating an application object, which these plain string helpers do not
// need.
QTEST_APPLESS_MAIN(TestSitePages)
#include "tst_sitepages.moc"

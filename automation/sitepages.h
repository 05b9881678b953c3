#pragma once

#include <QLatin1String>
#include <QString>
#include <optional>

// Rules about the two services' page addresses and the names on their pages.
namespace qm {

// "yahoo" when the lower-cased address contains "yahoo", else "hotmail".
[[nodiscard]] QString ServiceFromAddress(const QString &url);

// The address up to and including the second "/" found from its 10th
// character on; nothing when either "/" is missing.
[[nodiscard]] std::optional<QString> SitePrefix(const QString &address);

// Kinds of page told apart by a word in the address.
enum class PageKind {
    YahooSignedIn,     // "ym/login", case-sensitive
    HotmailSignedIn,   // "hmhome", case-sensitive
    ComposeExact,      // "compose", case-sensitive (compose preload, tab switch)
    ComposeLowerCased, // "compose" in the lower-cased address
    ServicePage,       // "yahoo" or "hotmail" in the lower-cased address
};

[[nodiscard]] bool IsPageKind(const QString &address, PageKind kind);

// Words appended to a site prefix.
inline constexpr QLatin1String kYahooInboxWord("ShowFolder?");
inline constexpr QLatin1String kHotmailInboxWord("HoTMail");
inline constexpr QLatin1String kComposeWord("compose");

// Site prefix + "compose"; nothing without a site prefix.
[[nodiscard]] std::optional<QString> ComposeAddress(const QString &address);

// Where the mail tab goes from the page shown right after signing in:
// prefix + "ShowFolder?" for "ym/login", else prefix + "HoTMail" for "hmhome";
// nothing when neither applies. The address is taken as it is.
[[nodiscard]] std::optional<QString> InboxRedirectTarget(const QString &mailAddress);

// The compose page to load in the background after the mail tab navigated:
// nothing when the compose tab already holds the site's compose page (its
// address contains the first 15 characters of the mail-tab address and
// "compose") or the mail tab shows no service page with a site prefix;
// else the lower-cased mail-tab address's prefix + "compose".
[[nodiscard]] std::optional<QString> ComposePreloadTarget(const QString &mailAddress,
                                                          const QString &composeAddress);

// Where the compose tab is sent when it is selected: nothing when a fill has
// just written into a compose page already shown, or when the mail-tab
// address has no site prefix; else that prefix + "compose".
[[nodiscard]] std::optional<QString> ComposeTabTarget(bool didInsert, const QString &mailAddress,
                                                      const QString &composeAddress);

// Element names of a service's compose form.
struct ComposeFormNames {
    QLatin1String form;
    QLatin1String to;
    QLatin1String cc;
    QLatin1String bcc;
    QLatin1String subject;
    QLatin1String body;
    QLatin1String sendSuffix; // appended to the form's action before submit
};

inline constexpr ComposeFormNames kYahooComposeForm{
    QLatin1String("compose"), QLatin1String("To"), QLatin1String("Cc"), QLatin1String("Bcc"),
    QLatin1String("Subj"), QLatin1String("Body"), QLatin1String("&SEND")};
inline constexpr ComposeFormNames kHotmailComposeForm{
    QLatin1String("composeform"), QLatin1String("to"), QLatin1String("cc"), QLatin1String("bcc"),
    QLatin1String("subject"), QLatin1String("body"), QLatin1String("&Send.x")};

// The names for "yahoo"; every other service value gives Hotmail's.
[[nodiscard]] const ComposeFormNames &ComposeFormFields(const QString &service);

// Yahoo! Mail's plain-text message area: the element "plainmsg" (written
// through innerHTML), or the document member "Compose", member "PlainMsg".
inline constexpr QLatin1String kYahooPlainMsgId("plainmsg");
inline constexpr QLatin1String kYahooComposeMember("Compose");
inline constexpr QLatin1String kYahooPlainMsgField("PlainMsg");

// Message-list and message pages in the mail tab.
inline constexpr QLatin1String kYahooListMember("messageList");
inline constexpr QLatin1String kYahooListCheckbox("Mid");
inline constexpr QLatin1String kHotmailListForm("hotmail");
inline constexpr QLatin1String kHotmailAllBox("allbox");
inline constexpr QLatin1String kYahooMessageId("message");
inline constexpr QLatin1String kHotmailMessageClass("rmsg");

} // namespace qm

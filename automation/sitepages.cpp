#include "automation/sitepages.h"

#include "platform/vbstr.h"

namespace qm {

QString ServiceFromAddress(const QString &url)
{
    return url.toLower().contains(QLatin1String("yahoo")) ? QStringLiteral("yahoo")
                                                          : QStringLiteral("hotmail");
}

std::optional<QString> SitePrefix(const QString &address)
{
    const int p1 = vb::InStr(10, address, QStringLiteral("/"));
    if (p1 == 0)
        return std::nullopt;
    const int p2 = vb::InStr(p1 + 1, address, QStringLiteral("/"));
    if (p2 == 0)
        return std::nullopt;
    return vb::Left(address, p2);
}

bool IsPageKind(const QString &address, PageKind kind)
{
    switch (kind) {
    case PageKind::YahooSignedIn:
        return address.contains(QLatin1String("ym/login"));
    case PageKind::HotmailSignedIn:
        return address.contains(QLatin1String("hmhome"));
    case PageKind::ComposeExact:
        return address.contains(kComposeWord);
    case PageKind::ComposeLowerCased:
        return address.toLower().contains(kComposeWord);
    case PageKind::ServicePage: {
        const QString lower = address.toLower();
        return lower.contains(QLatin1String("yahoo")) || lower.contains(QLatin1String("hotmail"));
    }
    }
    return false;
}

std::optional<QString> ComposeAddress(const QString &address)
{
    if (auto prefix = SitePrefix(address))
        return *prefix + kComposeWord;
    return std::nullopt;
}

std::optional<QString> InboxRedirectTarget(const QString &mailAddress)
{
    const auto prefix = SitePrefix(mailAddress);
    if (!prefix)
        return std::nullopt;
    if (IsPageKind(mailAddress, PageKind::YahooSignedIn))
        return *prefix + kYahooInboxWord;
    if (IsPageKind(mailAddress, PageKind::HotmailSignedIn))
        return *prefix + kHotmailInboxWord;
    return std::nullopt;
}

std::optional<QString> ComposePreloadTarget(const QString &mailAddress, const QString &composeAddress)
{
    const QString start = vb::Left(mailAddress, 15);
    if (composeAddress.contains(start) && IsPageKind(composeAddress, PageKind::ComposeExact))
        return std::nullopt;
    if (!IsPageKind(mailAddress, PageKind::ServicePage))
        return std::nullopt;
    return ComposeAddress(mailAddress.toLower());
}

std::optional<QString> ComposeTabTarget(bool didInsert, const QString &mailAddress,
                                        const QString &composeAddress)
{
    if (didInsert && IsPageKind(composeAddress, PageKind::ComposeExact))
        return std::nullopt;
    return ComposeAddress(mailAddress);
}

const ComposeFormNames &ComposeFormFields(const QString &service)
{
    return service == QLatin1String("yahoo") ? kYahooComposeForm : kHotmailComposeForm;
}

} // namespace qm

#pragma once

// The fixture services' inbox and compose pages, seen from a test.

#include "automation/sitepages.h"

#include <QString>

namespace qm {
class MainForm;
class WebBrowser;
} // namespace qm

namespace qm::test {

// The fixture inbox and compose page of service ("yahoo" or "hotmail").
QString inboxOf(const QString &service);
QString composeOf(const QString &service);

// A field of the service's compose form in b, with line ends as the page
// keeps them (a textarea turns CR LF into LF).
QString composeField(WebBrowser *b, const QString &service, QLatin1String ComposeFormNames::*name);
void setComposeField(WebBrowser *b, const QString &service, QLatin1String ComposeFormNames::*name,
                     const QString &text);

// The mail tab on inbox, then the compose tab's browser on composeAddress
// once the compose page that the mail tab preloads has finished. False, with
// a warning that names the step, when a step fails.
bool showInboxAndCompose(MainForm *m, const QString &inbox, const QString &composeAddress);

} // namespace qm::test

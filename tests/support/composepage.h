#pragma once

// The fixture services' inbox and compose pages and the main window's
// browsers, seen from a test.

#include "automation/sitepages.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace qm {
class MainForm;
class WebBrowser;
} // namespace qm

namespace qm::test {

// The fixture inbox and compose page of service ("yahoo" or "hotmail").
QString inboxOf(const QString &service);
QString composeOf(const QString &service);
// The route ("host/path") the service's compose form posts to, and the page
// it redirects to once it has taken a message.
QString sendPathOf(const QString &service);
QString sentPageOf(const QString &service);

// A field of the service's compose form in b, with line ends as the page
// keeps them (a textarea turns CR LF into LF).
QString composeField(WebBrowser *b, const QString &service, QLatin1String ComposeFormNames::*name);
void setComposeField(WebBrowser *b, const QString &service, QLatin1String ComposeFormNames::*name,
                     const QString &text);

// Empties the saved-message folder (made when missing) and writes one
// message into it: Ann Lee's "Lunch" to bob@y.test. False when it fails.
bool putLunchMessage(const QString &folder);

// The mail tab on inbox, then the compose tab's browser on composeAddress
// once the compose page that the mail tab preloads has finished. False, with
// a warning that names the step, when a step fails.
bool showInboxAndCompose(MainForm *m, const QString &inbox, const QString &composeAddress);

// Waits until the mail tab rests on one of addresses: its browser idle there
// and the address bar showing the address, which the mail tab's completed
// navigation writes. A load may be followed by the program's own next one (a
// signed-in page goes on to its inbox): list the page the caller waits for,
// or the signed-in page and its inbox when either will do. False, with a
// warning that names what the mail tab shows, when none comes.
bool waitForMailTab(MainForm *m, const QStringList &addresses, int timeoutMs = 10000);

// Waits until none of the browsers is busy and a short pause after starts no
// load, twice in a row (a finished load can start another, and that one the
// next); false when one stays busy past timeoutMs in a round, or when loads
// keep starting.
bool settleBrowsers(std::initializer_list<WebBrowser *> browsers, int timeoutMs);

} // namespace qm::test

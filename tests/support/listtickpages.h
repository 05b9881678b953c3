#pragma once

// The message checkboxes of the list the browser shows, for the ticking tests.

#include "platform/htmldom.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

namespace qm {
class WebBrowser;
}

namespace qm::test {

// The boxes a ticking command may touch, in form order: Yahoo! Mail's "Mid"
// boxes; every element of the Hotmail form but "allbox" (hidden inputs and
// buttons included). The service follows from the browser's address.
QList<HtmlElement> listBoxes(WebBrowser *browser);
// "T" or "F" per box.
QString listStates(WebBrowser *browser);
// Sets the boxes from such a text (blanks in it are for reading only); false
// when the text does not have one letter per box.
bool setListStates(WebBrowser *browser, QString states);

// A point of the widget (the window's client surface) that no child covers.
std::optional<QPoint> freeSurfacePoint(QWidget *surface);

} // namespace qm::test

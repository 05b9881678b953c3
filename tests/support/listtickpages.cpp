/*
 * Reads and sets the message checkboxes of the list page the browser shows, and finds a point on a
 * widget that no child covers. listStates and setListStates both go through listBoxes, so their
 * letters follow form order.
 */
#include "support/listtickpages.h"

#include "platform/webbrowser.h"

#include <QWidget>

namespace qm::test {

QList<HtmlElement> listBoxes(WebBrowser *browser)
{
    // Any address not containing "yahoo" is treated as the other service's list.
    const bool yahoo = browser->LocationURL().contains(QLatin1String("yahoo"));
    HtmlDocument doc = browser->Document();
    const HtmlElement form = yahoo ? doc.Member(QStringLiteral("messageList")) : doc.Forms(QStringLiteral("hotmail"));
    QList<HtmlElement> out;
    for (const HtmlElementRead &e : form.elements().read({QStringLiteral("Name")})) {
        if (yahoo ? e.text(0) == u"Mid" : e.text(0) != u"allbox")
            out.push_back(e.element());
    }
    return out;
}

QString listStates(WebBrowser *browser)
{
    QString s;
    for (const HtmlElement &b : listBoxes(browser))
        s += b.Checked() ? u'T' : u'F';
    return s;
}

bool setListStates(WebBrowser *browser, QString states)
{
    states.remove(u' ');
    const QList<HtmlElement> list = listBoxes(browser);
    // Blanks are removed first, so "TF FT" must match exactly four boxes; on a mismatch nothing is
    // changed.
    if (list.size() != states.size())
        return false;
    for (qsizetype i = 0; i < list.size(); ++i)
        list.at(i).setChecked(states.at(i) == u'T');
    return true;
}

std::optional<QPoint> freeSurfacePoint(QWidget *surface)
{
    // Samples a 3-pixel grid row by row from (2,2) and returns the first uncovered point, or
    // nullopt when every sample is covered.
    for (int y = 2; y < surface->height(); y += 3) {
        for (int x = 2; x < surface->width(); x += 3) {
            if (!surface->childAt(x, y))
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

} // namespace qm::test

/*
 * Parses a marker-based help text into a HelpDocument and shows its pages in two reusable
 * QTextBrowser windows, one for single topics and one for the contents. ShowHelpTopic and
 * ShowHelpContents do one of two things. While recording is on, they only append a
 * help_seam::Call. Otherwise they create their window on first use and have it reload and reparse
 * the file on every request. Links inside a window are handled by the window itself, which reloads
 * the file it last showed. Both windows live in QPointer slots that turn null once a window is
 * deleted, so ensureWindow builds a fresh one afterwards.
 */
#include "platform/helpviewer.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>

namespace qm {

// Linear search in file order. Returns a pointer into topics that stays valid only while that list
// is unchanged, or nullptr when no topic has that number.
const HelpTopic *HelpDocument::topic(int number) const
{
    for (const HelpTopic &t : topics) {
        if (t.number == number)
            return &t;
    }
    return nullptr;
}

HelpDocument parseHelpText(const QString &text)
{
    // Static so each pattern is compiled once. For example, "@@topic 5000 Mail merge" gives
    // keyword "topic" and argument "5000 Mail merge".
    static const QRegularExpression markerRx(QStringLiteral("^@@(\\w+)\\s*(.*)$"));
    // Splits a topic argument into leading digits and title: "5000 Mail merge" gives 5000 and
    // "Mail merge".
    static const QRegularExpression topicRx(QStringLiteral("^(\\d+)\\s*(.*)$"));

    // Skipped marks a topic whose number did not parse; its body lines are dropped. None holds
    // before the first section, so lines there are ignored.
    enum class Section { None, Contents, Topic, Skipped };
    HelpDocument doc;
    Section section = Section::None;
    HelpTopic current;
    QStringList body;

    // Stores the body collected for the section just ended, then resets body and current. Only the
    // first contents section is kept, and a topic whose number already exists is dropped, which
    // makes the first duplicate win.
    auto finishSection = [&] {
        const QString html = body.join(QLatin1Char('\n')).trimmed();
        if (section == Section::Contents && !doc.hasContents) {
            doc.hasContents = true;
            doc.contentsTitle = current.title;
            doc.contentsHtml = html;
        } else if (section == Section::Topic && !doc.topic(current.number)) {
            current.html = html;
            doc.topics.append(current);
        }
        body.clear();
        current = HelpTopic();
    };

    const QStringList lines = text.split(QLatin1Char('\n'));
    // The line is taken by value so the trailing CR of a CR LF file can be chopped.
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Lines are kept only inside an open contents or topic section.
        if (!line.startsWith(QLatin1String("@@"))) {
            if (section == Section::Contents || section == Section::Topic)
                body.append(line);
            continue;
        }
        const QRegularExpressionMatch m = markerRx.match(line);
        if (!m.hasMatch())
            continue; // "@@" without a word: a comment
        // The keyword is lower-cased, so "@@TOPIC" works too. The argument is trimmed.
        const QString keyword = m.captured(1).toLower();
        const QString arg = m.captured(2).trimmed();
        // A title line does not close the current section. A later @@title replaces an earlier
        // one.
        if (keyword == QLatin1String("title")) {
            doc.title = arg;
        } else if (keyword == QLatin1String("contents")) {
            finishSection();
            section = Section::Contents;
            current.title = arg;
        } else if (keyword == QLatin1String("topic")) {
            finishSection();
            const QRegularExpressionMatch t = topicRx.match(arg);
            bool ok = false;
            // An argument without leading digits, or a number too large for int (toInt then
            // fails), gives Skipped, so that topic's body is discarded.
            const int number = t.hasMatch() ? t.captured(1).toInt(&ok) : 0;
            section = ok ? Section::Topic : Section::Skipped;
            current.number = number;
            current.title = ok ? t.captured(2).trimmed() : QString();
        }
        // any other marker is a comment
    }
    // Closes the last section, which no marker ends.
    finishSection();
    return doc;
}

// *doc is reset first so every failure leaves it empty. doc must not be null.
bool loadHelpFile(const QString &path, HelpDocument *doc)
{
    *doc = HelpDocument();
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // A read error after a successful open also counts as failure.
    if (f.error() != QFileDevice::NoError)
        return false;
    *doc = parseHelpText(QString::fromUtf8(bytes));
    return true;
}

namespace {

bool g_recording = false;
QList<help_seam::Call> g_calls;

// The text is HTML-escaped so file names containing < or & show literally.
QString messagePage(const QString &text)
{
    return QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
}

// One help window: a plain browser that follows links between topics itself.
class HelpWindow : public QTextBrowser
{
public:
    // WA_QuitOnClose is off so a help window does not count toward quitting the application.
    // setOpenLinks(false) stops QTextBrowser from navigating itself, so every click goes through
    // follow.
    HelpWindow(const QString &name, const QSize &size)
    {
        setObjectName(name);
        setAttribute(Qt::WA_QuitOnClose, false);
        setOpenLinks(false);
        resize(size);
        connect(this, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
    }

    // Records the file for later link navigation. A topic without a title falls back to the
    // document title.
    void showTopic(const QString &file, int number)
    {
        m_file = file;
        HelpDocument doc;
        if (!loadHelpFile(file, &doc)) {
            fileMissing(file);
        } else if (const HelpTopic *t = doc.topic(number)) {
            setWindowTitle(t->title.isEmpty() ? doc.title : t->title);
            setHtml(t->html);
        } else {
            setWindowTitle(doc.title);
            setHtml(messagePage(QStringLiteral("Help topic %1 was not found in the help file %2.")
                                    .arg(number)
                                    .arg(file)));
        }
        present();
    }

    // Unlike showTopic, the window title here prefers the document title over the contents
    // caption.
    void showContents(const QString &file)
    {
        m_file = file;
        HelpDocument doc;
        if (!loadHelpFile(file, &doc)) {
            fileMissing(file);
        } else if (doc.hasContents) {
            setWindowTitle(doc.title.isEmpty() ? doc.contentsTitle : doc.title);
            setHtml(doc.contentsHtml);
        } else {
            setWindowTitle(doc.title);
            setHtml(messagePage(QStringLiteral("The help file %1 has no contents page.").arg(file)));
        }
        present();
    }

private:
    void fileMissing(const QString &file)
    {
        setWindowTitle(QString());
        setHtml(messagePage(QStringLiteral("The help file %1 could not be opened.").arg(file)));
    }

    void present()
    {
        if (windowTitle().isEmpty())
            setWindowTitle(QStringLiteral("Help"));
        // A modal dialog blocks every window but its own, and the window
        // manager keeps a blocked one behind: help asked for while such a
        // dialog is open belongs to that dialog (and closes with it).
        QWidget *modal = QApplication::activeModalWidget();
        // setParent with Qt::Window keeps the widget a top-level window. When no modal dialog is
        // active it is detached again. setParent hides a widget, which is why show or showNormal
        // always follows.
        if (modal && modal != this && parentWidget() != modal)
            setParent(modal, Qt::Window);
        else if (!modal && parentWidget())
            setParent(nullptr, Qt::Window);
        if (isMinimized())
            showNormal();
        else
            show();
        raise();
        activateWindow();
    }

    // "topic:5000" has path "5000" and shows that topic. "topic:contents" shows the contents, both
    // in this same window. A bare "#name" link only scrolls within the current page.
    void follow(const QUrl &url)
    {
        if (url.scheme() == QLatin1String("topic")) {
            const QString target = url.path();
            bool ok = false;
            const int number = target.toInt(&ok);
            if (ok)
                showTopic(m_file, number);
            else if (target == QLatin1String("contents"))
                showContents(m_file);
        } else if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
            scrollToAnchor(url.fragment());
        }
        // other links lead outside the help and are not followed
    }

    QString m_file;
};

QPointer<HelpWindow> g_topicWindow;
QPointer<HelpWindow> g_contentsWindow;

// Creates the window only when the slot is null. The name and size therefore apply only at
// creation.
HelpWindow *ensureWindow(QPointer<HelpWindow> &slot, const QString &name, const QSize &size)
{
    if (!slot)
        slot = new HelpWindow(name, size);
    return slot;
}

} // namespace

void ShowHelpTopic(const QString &helpFile, int topic)
{
    if (g_recording) {
        // The recorded call mirrors what would be shown: window "proc1" with command kHelpContext.
        g_calls.append({helpFile, QStringLiteral("proc1"), kHelpContext, topic});
        return;
    }
    ensureWindow(g_topicWindow, QStringLiteral("proc1"), QSize(480, 380))->showTopic(helpFile, topic);
}

void ShowHelpContents(const QString &helpFile)
{
    if (g_recording) {
        g_calls.append({helpFile, QString(), kHelpFinder, 0});
        return;
    }
    ensureWindow(g_contentsWindow, QStringLiteral("helpContents"), QSize(560, 440))->showContents(helpFile);
}

// data() is null for a window never created or already deleted, and deleting null does nothing.
// The QPointers then read null.
void CloseHelpWindows()
{
    delete g_topicWindow.data();
    delete g_contentsWindow.data();
}

namespace help_seam {

// Turning recording on or off keeps calls already recorded; only clear() empties them.
void record(bool on)
{
    g_recording = on;
}

QList<Call> calls()
{
    return g_calls;
}

void clear()
{
    g_calls.clear();
}

QTextBrowser *topicWindow()
{
    return g_topicWindow;
}

QTextBrowser *contentsWindow()
{
    return g_contentsWindow;
}

} // namespace help_seam

} // namespace qm

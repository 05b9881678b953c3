#pragma once

#include <QList>
#include <QString>

class QTextBrowser;

namespace qm {

// The help file is one UTF-8 text file of HTML sections, each opened by a
// marker line:
//   @@title Quillmate Help        title of the viewer's contents window
//   @@contents [caption]          the contents page
//   @@topic 5000 Mail merge       a topic: its number and its title
// Any other line that starts with "@@" is a comment. Text before the first
// section is ignored. Links between pages are written href="topic:5000" and
// href="topic:contents".
struct HelpTopic {
    int number = 0;
    QString title;
    QString html;
};

struct HelpDocument {
    QString title;
    bool hasContents = false;
    QString contentsTitle;
    QString contentsHtml;
    QList<HelpTopic> topics;   // in file order; the first of a duplicated number wins

    const HelpTopic *topic(int number) const;
};

HelpDocument parseHelpText(const QString &text);
// False when the file cannot be opened or read; *doc is then left empty.
bool loadHelpFile(const QString &path, HelpDocument *doc);

// Help commands, by their old numbers.
constexpr int kHelpContext = 1;   // one topic
constexpr int kHelpFinder = 11;   // the contents

// Shows the topic in the secondary window "proc1".
void ShowHelpTopic(const QString &helpFile, int topic);
// Shows the contents in the viewer's own main window.
void ShowHelpContents(const QString &helpFile);
// Closes and destroys both help windows.
void CloseHelpWindows();

namespace help_seam {
struct Call {
    QString file;     // the help file as passed
    QString window;   // "proc1" for a topic, empty for the contents
    int command = 0;  // kHelpContext or kHelpFinder
    int topic = 0;    // 0 for the contents
};
// While recording, help calls are only recorded and no window is shown.
void record(bool on);
QList<Call> calls();
void clear();
// The two windows, nullptr until first shown (or after CloseHelpWindows()).
QTextBrowser *topicWindow();
QTextBrowser *contentsWindow();
} // namespace help_seam

} // namespace qm

#include "platform/helpviewer.h"

#include <QRegularExpression>
#include <QTextBrowser>
#include <QtTest>

using namespace qm;

namespace {

QString progDir()
{
    const QString env = qEnvironmentVariable("QM_PROGDIR");
    return env.isEmpty() ? QStringLiteral(QM_PROGDIR_BUILD) : env;
}

QString shippedHelpFile()
{
    return progDir() + QStringLiteral("/quillweb.hlp");
}

QList<int> topicNumbers(const HelpDocument &doc)
{
    QList<int> numbers;
    for (const HelpTopic &t : doc.topics)
        numbers.append(t.number);
    return numbers;
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        help_seam::record(false);
        help_seam::clear();
    }
    void cleanup() { CloseHelpWindows(); }

    void parse_data();
    void parse();
    void shippedFile();
    void unreadableFile();
    void seamRecordsCalls();
    void topicAndContentsWindows();
    void linksBetweenTopics();
    void messagesInsideViewer_data();
    void messagesInsideViewer();
    void closeHelpWindows();
};

void TestHelp::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<bool>("hasContents");
    QTest::addColumn<int>("probe");
    QTest::addColumn<QString>("probeTitle");
    QTest::addColumn<QString>("probeHtml");

    const QString full = QStringLiteral("header text is ignored\n"
                                        "@@title My Help\n"
                                        "@@contents Contents\n"
                                        "<a href=\"topic:1\">one</a>\n"
                                        "@@topic 1 First topic\n"
                                        "<p>one</p>\n"
                                        "\n"
                                        "@@topic 2 Second\n"
                                        "<p>two</p>\n");
    QTest::newRow("sections in order") << full << QList<int>{1, 2} << true << 1 << "First topic" << "<p>one</p>";
    QTest::newRow("CR LF line ends")
        << QString(full).replace(QLatin1String("\n"), QLatin1String("\r\n")) << QList<int>{1, 2} << true << 2
        << "Second" << "<p>two</p>";
    QTest::newRow("first of a duplicated number wins")
        << QStringLiteral("@@topic 7 Old\nfirst\n@@topic 7 New\nsecond\n") << QList<int>{7} << false << 7 << "Old"
        << "first";
    QTest::newRow("bad number skips its section")
        << QStringLiteral("@@topic 3 Three\nkept\n@@topic x Bad\nlost\n@@topic 4 Four\nfour\n")
        << QList<int>{3, 4} << false << 3 << "Three" << "kept";
    QTest::newRow("comment marker inside a topic")
        << QStringLiteral("@@topic 5 Five\na\n@@# a note\nb\n") << QList<int>{5} << false << 5 << "Five"
        << "a\nb";
    QTest::newRow("marker keyword in any case, extra blanks")
        << QStringLiteral("@@TOPIC   6   Six  \nsix\n") << QList<int>{6} << false << 6 << "Six" << "six";
    QTest::newRow("no markers at all") << QStringLiteral("<p>just html</p>\n") << QList<int>{} << false << 1
                                       << QString() << QString();
}

void TestHelp::parse()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, numbers);
    QFETCH(bool, hasContents);
    QFETCH(int, probe);
    QFETCH(QString, probeTitle);
    QFETCH(QString, probeHtml);

    const HelpDocument doc = parseHelpText(text);
    QCOMPARE(topicNumbers(doc), numbers);
    QCOMPARE(doc.hasContents, hasContents);
    const HelpTopic *t = doc.topic(probe);
    if (probeTitle.isEmpty() && probeHtml.isEmpty()) {
        QVERIFY(!t);
        return;
    }
    QVERIFY(t);
    QCOMPARE(t->title, probeTitle);
    QCOMPARE(t->html, probeHtml);
}

void TestHelp::shippedFile()
{
    HelpDocument doc;
    QVERIFY(loadHelpFile(shippedHelpFile(), &doc));
    QVERIFY(doc.hasContents);
    QVERIFY(!doc.title.isEmpty());
    for (int n : {5000, 5001, 5002, 6000}) {
        QVERIFY2(doc.topic(n), qPrintable(QString::number(n)));
        QVERIFY(!doc.topic(n)->title.isEmpty());
        QVERIFY2(doc.contentsHtml.contains(QStringLiteral("topic:%1\"").arg(n)), "contents links every topic");
    }
    QVERIFY(doc.topic(5002)->html.contains(
        QLatin1String("xdg-mime default quillstart.desktop x-scheme-handler/mailto")));
    // The installer that does it in one command.
    QVERIFY(doc.topic(5002)->html.contains(QLatin1String("<pre>bash scripts/install.sh</pre>")));
    QVERIFY(QFileInfo::exists(QStringLiteral(QM_SOURCE_DIR "/scripts/install.sh")));

    // Every link between pages leads to a page of the file.
    static const QRegularExpression linkRx(QStringLiteral("href=\"topic:([^\"]*)\""));
    QStringList pages{doc.contentsHtml};
    for (const HelpTopic &t : doc.topics)
        pages.append(t.html);
    for (const QString &html : pages) {
        for (auto it = linkRx.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            QVERIFY2(target == QLatin1String("contents") || doc.topic(target.toInt()), qPrintable(target));
        }
    }
}

void TestHelp::unreadableFile()
{
    const QTemporaryDir dir;
    HelpDocument doc;
    QVERIFY(!loadHelpFile(dir.filePath(QStringLiteral("missing.hlp")), &doc));
    QVERIFY(!loadHelpFile(dir.path(), &doc)); // a folder is no help file
    QVERIFY(!loadHelpFile(QString(), &doc));
    QVERIFY(doc.topics.isEmpty());
}

void TestHelp::seamRecordsCalls()
{
    help_seam::record(true);
    ShowHelpTopic(QStringLiteral("/p/quillweb.hlp"), 5002);
    ShowHelpContents(QStringLiteral("/p/quillweb.hlp"));

    const QList<help_seam::Call> calls = help_seam::calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[0].file, QStringLiteral("/p/quillweb.hlp"));
    QCOMPARE(calls[0].window, QStringLiteral("proc1"));
    QCOMPARE(calls[0].command, kHelpContext);
    QCOMPARE(calls[0].topic, 5002);
    // The contents after a topic name no secondary window.
    QCOMPARE(calls[1].file, QStringLiteral("/p/quillweb.hlp"));
    QCOMPARE(calls[1].window, QString());
    QCOMPARE(calls[1].command, kHelpFinder);
    QVERIFY(!help_seam::topicWindow());
    QVERIFY(!help_seam::contentsWindow());
}

void TestHelp::topicAndContentsWindows()
{
    ShowHelpTopic(shippedHelpFile(), 6000);
    QTextBrowser *proc1 = help_seam::topicWindow();
    QVERIFY(proc1);
    QVERIFY(proc1->isVisible());
    QVERIFY(proc1->isWindow());
    QCOMPARE(proc1->objectName(), QStringLiteral("proc1"));
    QCOMPARE(proc1->windowTitle(), QStringLiteral("Getting started"));
    QVERIFY(!help_seam::contentsWindow());

    // Contents after a topic: the viewer's own window, proc1 untouched.
    ShowHelpContents(shippedHelpFile());
    QTextBrowser *contents = help_seam::contentsWindow();
    QVERIFY(contents);
    QVERIFY(contents != proc1);
    QVERIFY(contents->isVisible());
    QVERIFY(contents->toPlainText().contains(QLatin1String("Mail merge")));
    QCOMPARE(proc1->windowTitle(), QStringLiteral("Getting started"));

    // A second topic reuses proc1.
    ShowHelpTopic(shippedHelpFile(), 5000);
    QCOMPARE(help_seam::topicWindow(), proc1);
    QCOMPARE(proc1->windowTitle(), QStringLiteral("Mail merge"));
    QCOMPARE(help_seam::contentsWindow(), contents);

    // A window the user closed comes back on the next call.
    proc1->close();
    ShowHelpTopic(shippedHelpFile(), 5001);
    QCOMPARE(help_seam::topicWindow(), proc1);
    QVERIFY(proc1->isVisible());
    QVERIFY(!proc1->testAttribute(Qt::WA_QuitOnClose));
}

void TestHelp::linksBetweenTopics()
{
    ShowHelpContents(shippedHelpFile());
    QTextBrowser *contents = help_seam::contentsWindow();
    QVERIFY(contents);
    emit contents->anchorClicked(QUrl(QStringLiteral("topic:5001")));
    QCOMPARE(contents->windowTitle(), QStringLiteral("E-mail templates"));
    QVERIFY(!help_seam::topicWindow());

    ShowHelpTopic(shippedHelpFile(), 6000);
    QTextBrowser *proc1 = help_seam::topicWindow();
    emit proc1->anchorClicked(QUrl(QStringLiteral("topic:5000")));
    QCOMPARE(proc1->windowTitle(), QStringLiteral("Mail merge"));
    emit proc1->anchorClicked(QUrl(QStringLiteral("topic:contents")));
    QVERIFY(proc1->toPlainText().contains(QLatin1String("E-mail templates")));
    QCOMPARE(contents->windowTitle(), QStringLiteral("E-mail templates"));

    // Links that lead out of the help are not followed.
    const QString before = proc1->toHtml();
    emit proc1->anchorClicked(QUrl(QStringLiteral("http://example.com/")));
    QCOMPARE(proc1->toHtml(), before);
}

void TestHelp::messagesInsideViewer_data()
{
    QTest::addColumn<bool>("contents");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("topic");
    QTest::addColumn<QString>("message");

    const QString missing = QStringLiteral("/nonexistent/quillweb.hlp");
    QTest::newRow("topic, missing file")
        << false << missing << 5000 << "The help file /nonexistent/quillweb.hlp could not be opened.";
    QTest::newRow("contents, missing file")
        << true << missing << 0 << "The help file /nonexistent/quillweb.hlp could not be opened.";
    QTest::newRow("topic the file lacks")
        << false << shippedHelpFile() << 4242
        << QStringLiteral("Help topic 4242 was not found in the help file %1.").arg(shippedHelpFile());
}

void TestHelp::messagesInsideViewer()
{
    QFETCH(bool, contents);
    QFETCH(QString, file);
    QFETCH(int, topic);
    QFETCH(QString, message);

    if (contents)
        ShowHelpContents(file);
    else
        ShowHelpTopic(file, topic);
    QTextBrowser *w = contents ? help_seam::contentsWindow() : help_seam::topicWindow();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->toPlainText().trimmed(), message);
    QVERIFY(!w->windowTitle().isEmpty());
}

void TestHelp::closeHelpWindows()
{
    ShowHelpTopic(shippedHelpFile(), 5000);
    ShowHelpContents(shippedHelpFile());
    QVERIFY(help_seam::topicWindow() && help_seam::contentsWindow());
    CloseHelpWindows();
    QVERIFY(!help_seam::topicWindow());
    QVERIFY(!help_seam::contentsWindow());
    CloseHelpWindows(); // twice is harmless
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"

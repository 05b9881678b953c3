// Listing a folder of 10,000 saved messages: the bare directory listing next
// to the listing plus the parsing of the names and the fill of the list.

#include "stores/savedmessage.h"
#include "stores/savedmessagelist.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kMessages = 10000;
constexpr int kRounds = 7;

bool makeFolder(const QString &dir)
{
    static const char *senders[] = {"Ann <ann@example.com>", "Bob Smith <bob@example.org>", "list-owner",
                                    "\"Carol\" <carol@example.net>"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < kMessages; ++i) {
        qm::SavedMessage m;
        m.is_sent = i % 10 == 0;
        m.from = QString::fromLatin1(senders[i % 4]);
        m.subject = QStringLiteral("Re: weekly report number %1 about the things we said").arg(i);
        m.date = QStringLiteral("Mon, %1 %2 %3 10:%4:33 -0800")
                     .arg(1 + i % 28)
                     .arg(QLatin1String(months[i % 12]))
                     .arg(1998 + i % 10)
                     .arg(i % 60, 2, 10, QChar(u'0'));
        m.to = QStringLiteral("team-%1@example.com").arg(i % 7);
        QFile f(dir + u'/' + qm::SavedMessageFileName(m, 1 + i / 1000));
        if (!f.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

double medianMs(const std::function<void()> &run)
{
    std::vector<double> ms;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir tmp;
    if (!tmp.isValid() || !makeFolder(tmp.path())) {
        std::fprintf(stderr, "cannot create the folder\n");
        return 1;
    }

    QTreeWidget list;
    list.setColumnCount(6);
    list.setHeaderLabels({"From", "Subject", "To", "Date", " ", " "});
    list.setColumnHidden(qm::MsgColFile, true);
    list.setColumnHidden(qm::MsgColSortKey, true);
    list.setUniformRowHeights(true);
    list.sortItems(qm::MsgColSortKey, Qt::DescendingOrder);
    list.resize(800, 600);
    list.show();

    int files = 0;
    int rows = 0;
    const double bare = medianMs([&] {
        files = int(QDir(tmp.path()).entryList(QDir::Files, QDir::Name).size());
    });
    const double full = medianMs([&] {
        const QStringList names = QDir(tmp.path()).entryList(QDir::Files, QDir::Name);
        rows = qm::FillMessageList(&list, names);
    });

    std::printf("files %d, rows %d\n", files, rows);
    std::printf("bare directory listing   %8.2f ms (median of %d)\n", bare, kRounds);
    std::printf("listing + parse + fill   %8.2f ms (median of %d)\n", full, kRounds);
    std::printf("ratio                    %8.2f (aim: at most 3)\n", full / bare);
    return 0;
}

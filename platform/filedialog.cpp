/*
 * Returns queued test names in the order they were set instead of showing Qt's open-file dialog,
 * and falls back to the real dialog once that function-local queue is empty.
 */
#include "platform/filedialog.h"

#include <QFileDialog>
#include <QStringList>

namespace qm {

namespace {

QStringList &queued()
{
    static QStringList names;
    return names;
}

} // namespace

QString getOpenFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
{
    if (!queued().isEmpty())
        return queued().takeFirst();
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

namespace filedialog_seam {

void setNextFileName(const QString &name) { queued().append(name); }
void clear() { queued().clear(); }
bool active() { return !queued().isEmpty(); }

} // namespace filedialog_seam

} // namespace qm

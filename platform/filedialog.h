#pragma once

#include <QString>

class QWidget;

namespace qm {

// Open-file dialog; filter in Qt's form ("Text files (*.txt);;All files (*)").
// An empty result means the user cancelled.
QString getOpenFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter);

// For tests: queued names are returned in turn without showing a dialog; an
// empty name stands for a cancelled dialog.
namespace filedialog_seam {
void setNextFileName(const QString &name);
void clear();
bool active();
} // namespace filedialog_seam

} // namespace qm

// Copies of sent messages: not built yet.
#include "mainwindow/mainform.h"

namespace qm {

void MainForm::WebBrowser3_BeforeNavigate2(const QString &, const QByteArray &)
{
}

} // namespace qm

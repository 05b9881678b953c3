#include "mainwindow/toolbaricons.h"

namespace qm {

QString IconResource(const char *name)
{
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name));
}

QIcon ToolbarIcon(int index)
{
    for (const ToolbarImage &image : kToolbarImages) {
        if (image.index == index)
            return QIcon(IconResource(image.name));
    }
    return QIcon();
}

QIcon NewFolderIcon()
{
    return QIcon(IconResource("newfolder"));
}

QIcon ProgramIcon()
{
    return QIcon(IconResource("quillmate"));
}

} // namespace qm

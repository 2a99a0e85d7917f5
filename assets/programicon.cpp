#include "programicon.h"

namespace corvane {

QString programIconPath()
{
    return QString::fromLatin1(kProgramIconPath);
}

QIcon programIcon()
{
    QIcon icon(programIconPath());
    // With their sizes given, the files are read only when a size is asked for.
    for (int size : {CORVANE_ICON_SIZES}) {
        icon.addFile(QStringLiteral(":/corvane/icons/%1x%1/corvane-button-editor.png").arg(size),
                     QSize(size, size));
    }
    return icon;
}

} // namespace corvane

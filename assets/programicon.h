#pragma once

#include <QIcon>
#include <QString>

namespace corvane {

// The program icon in the resources: the main window's icon and the About dialog's picture.
inline constexpr char kProgramIconPath[] = ":/corvane/icons/corvane.ico";

// The resource path as a QString, for QIcon and QPixmap.
QString programIconPath();

// The window icon: the 32 x 32 design and every size of the icon theme beside it.
QIcon programIcon();

} // namespace corvane

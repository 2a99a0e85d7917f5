#pragma once

#include <QString>

namespace corvane {

// The program icon in the resources: the main window's icon and the About dialog's picture.
inline constexpr char kProgramIconPath[] = ":/corvane/icons/corvane.ico";

// The resource path as a QString, for QIcon and QPixmap.
QString programIconPath();

} // namespace corvane

#include "renderplatform.h"

#include <QCoreApplication>
#include <QtPlugin>

#include <fontconfig/fontconfig.h>

Q_IMPORT_PLUGIN(RenderPlatformPlugin)

namespace corvane::cli {

void selectRenderPlatform()
{
    // The renderer never opens a window, so it must not need a display server.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    qputenv("QT_QPA_PLATFORM", CORVANE_RENDER_PLATFORM_NAME);
    // Reading the metadata of every platform and image format plugin on disk would cost each
    // start more than drawing the button does.
    QCoreApplication::setLibraryPaths({});
}

void leaveSystemFontsOut()
{
    // No configuration file, font folder or rule: only the fonts the program adds itself.
    FcConfig *config = FcConfigCreate();
    if (!config)
        return;
    if (FcConfigBuildFonts(config))
        FcConfigSetCurrent(config);
    // The current configuration holds a reference of its own.
    FcConfigDestroy(config);
}

} // namespace corvane::cli

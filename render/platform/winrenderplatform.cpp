#include "renderplatform.h"

#include <QByteArray>

namespace corvane::cli {

void selectRenderPlatform()
{
    // The renderer never opens a window; Qt's offscreen platform ships beside it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Only where Qt finds fonts through fontconfig is there a configuration to leave out.
void leaveSystemFontsOut() {}

} // namespace corvane::cli

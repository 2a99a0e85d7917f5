/*
 * Creates the renderer's integration when Qt asks for its platform name, in any letter case; other
 * keys get null.
 */
#include "renderplatformplugin.h"

#include "renderintegration.h"

namespace corvane::cli {

QPlatformIntegration *RenderPlatformPlugin::create(const QString &key, const QStringList &)
{
    if (key.compare(QLatin1StringView(CORVANE_RENDER_PLATFORM_NAME), Qt::CaseInsensitive) != 0)
        return nullptr;
    return new RenderIntegration;
}

} // namespace corvane::cli

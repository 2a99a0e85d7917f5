#pragma once

#include <qpa/qplatformintegrationplugin.h>

namespace corvane::cli {

// Offers RenderIntegration under the platform name CORVANE_RENDER_PLATFORM_NAME, linked into
// the renderer rather than loaded from Qt's plugin folder.
class RenderPlatformPlugin : public QPlatformIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformIntegrationFactoryInterface_iid FILE "renderplatform.json")
public:
    QPlatformIntegration *create(const QString &key, const QStringList &parameters) override;
};

} // namespace corvane::cli

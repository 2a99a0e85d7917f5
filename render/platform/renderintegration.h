#pragma once

#include <qpa/qplatformintegration.h>

#include <memory>

namespace corvane::cli {

// The renderer's own platform: no windows, no display, no plugins from disk. It offers one
// screen at 96 dpi, as the offscreen platform does, and Qt's fontconfig font database, so
// buttons come out as on Qt's own platforms; it leaves out what drawing one never uses.
class RenderIntegration : public QPlatformIntegration {
public:
    RenderIntegration();
    ~RenderIntegration() override;

    QPlatformWindow *createPlatformWindow(QWindow *window) const override;
    QPlatformBackingStore *createPlatformBackingStore(QWindow *window) const override;
    QAbstractEventDispatcher *createEventDispatcher() const override;
    QPlatformFontDatabase *fontDatabase() const override;

private:
    mutable std::unique_ptr<QPlatformFontDatabase> m_fontDatabase;
    QPlatformScreen *m_screen; // owned by Qt once added
};

} // namespace corvane::cli

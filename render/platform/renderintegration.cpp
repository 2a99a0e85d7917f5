#include "renderintegration.h"

// Qt gives a platform its fontconfig font database only through this header; with it the
// built-in platform draws the same glyphs as Qt's own platforms.
#include <QtGui/private/qgenericunixfontdatabase_p.h>
#include <QtGui/private/qunixeventdispatcher_qpa_p.h>
#include <qpa/qplatformfontdatabase.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

namespace corvane::cli {

namespace {

class RenderScreen : public QPlatformScreen {
public:
    QRect geometry() const override { return QRect(0, 0, 800, 600); }
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_RGB32; }
    QDpi logicalDpi() const override { return QDpi(96, 96); }
};

} // namespace

RenderIntegration::RenderIntegration() : m_screen(new RenderScreen)
{
    QWindowSystemInterface::handleScreenAdded(m_screen);
}

RenderIntegration::~RenderIntegration()
{
    QWindowSystemInterface::handleScreenRemoved(m_screen);
}

QPlatformWindow *RenderIntegration::createPlatformWindow(QWindow *window) const
{
    return new QPlatformWindow(window);
}

QPlatformBackingStore *RenderIntegration::createPlatformBackingStore(QWindow *) const
{
    // Nothing is ever shown: the renderer paints into images only.
    return nullptr;
}

QAbstractEventDispatcher *RenderIntegration::createEventDispatcher() const
{
    // The plain Unix dispatcher: the renderer needs no GLib main loop.
    return new QUnixEventDispatcherQPA;
}

QPlatformFontDatabase *RenderIntegration::fontDatabase() const
{
    // Qt asks for the database only when something needs fonts.
    if (!m_fontDatabase)
        m_fontDatabase = std::make_unique<QGenericUnixFontDatabase>();
    return m_fontDatabase.get();
}

} // namespace corvane::cli

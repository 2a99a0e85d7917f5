#include "renderplatform.h"

#include <QCoreApplication>

#ifdef CORVANE_RENDER_PLATFORM_NAME
#include "fontrun.h"

#include <QtPlugin>

Q_IMPORT_PLUGIN(RenderPlatformPlugin)
#endif

namespace corvane::cli {

void selectRenderPlatform()
{
    // The renderer never opens a window, so it must not need a display server.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
#ifdef CORVANE_RENDER_PLATFORM_NAME
    qputenv("QT_QPA_PLATFORM", CORVANE_RENDER_PLATFORM_NAME);
    // Reading the metadata of every platform and image format plugin on disk would cost each
    // start more than drawing the button does.
    QCoreApplication::setLibraryPaths({});
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
}

void offerKeptFontAnswers([[maybe_unused]] const QString &text)
{
#ifdef CORVANE_RENDER_PLATFORM_NAME
    offerKeptFontAnswersTo(text);
#endif
}

void keepFontAnswers()
{
#ifdef CORVANE_RENDER_PLATFORM_NAME
    keepFontAnswersOfThisRun();
#endif
}

} // namespace corvane::cli

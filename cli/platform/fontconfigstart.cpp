/*
 * Loads fontconfig's configuration and makes it current only once every step succeeded; after a
 * failure nothing is set, and fontconfig sets itself up on first use.
 */
#include "fontconfigstart.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace corvane::cli {

namespace {

bool hasCacheFolder(FcConfig *config)
{
    FcStrList *folders = FcConfigGetCacheDirs(config);
    const bool any = folders && FcStrListNext(folders);
    if (folders)
        FcStrListDone(folders);
    return any;
}

} // namespace

void startFontconfig()
{
    if (std::getenv("FC_DEBUG"))
        return;
    FcConfig *config = FcConfigCreate();
    if (!config)
        return;
    // The order matters: without a cache folder the fonts are not scanned here.
    if (FcConfigParseAndLoad(config, nullptr, FcTrue) && hasCacheFolder(config) &&
        FcConfigBuildFonts(config))
        FcConfigSetCurrent(config);
    // The current configuration holds a reference of its own.
    FcConfigDestroy(config);
}

} // namespace corvane::cli

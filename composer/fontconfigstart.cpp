#include "fontconfigstart.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace corvane {

namespace {

bool hasCacheFolder(FcConfig *config)
{
    FcStrList *folders = FcConfigGetCacheDirs(config);
    const bool any = folders && FcStrListNext(folders);
    if (folders)
        FcStrListDone(folders);
    return any;
}

// Whether the configuration file that fontconfig starts from is there; when it is not,
// fontconfig's own start says so and falls back to a configuration built into it.
bool hasConfigurationFile(FcConfig *config)
{
    FcChar8 *file = FcConfigGetFilename(config, nullptr);
    if (!file)
        return false;
    FcStrFree(file);
    return true;
}

} // namespace

void startFontconfig()
{
    if (std::getenv("FC_DEBUG"))
        return;
    FcConfig *config = FcConfigCreate();
    if (!config)
        return;
    if (hasConfigurationFile(config) && FcConfigParseAndLoad(config, nullptr, FcTrue) &&
        hasCacheFolder(config) && FcConfigBuildFonts(config))
        FcConfigSetCurrent(config);
    // The current configuration holds a reference of its own.
    FcConfigDestroy(config);
}

} // namespace corvane

#pragma once

namespace corvane {

// Makes fontconfig's current configuration the way drawing needs it: the same configuration
// files (FONTCONFIG_FILE and the rest as usual) and fonts that fontconfig's own start reads,
// without the descriptions of every configuration file that merely could be enabled, which
// fontconfig reads as well and which cost about as much as the rest. Where fontconfig would
// do more than that (a missing or broken configuration, no cache folder, debugging output
// asked for), the start is left to fontconfig itself. Call it before anything asks for fonts.
void startFontconfig();

} // namespace corvane

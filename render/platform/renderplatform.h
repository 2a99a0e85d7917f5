#pragma once

namespace corvane::cli {

// Before the QGuiApplication: the platform the renderer starts on unless the user chose one.
// On Linux that is its built-in one, and then Qt reads no plugin folder at all (BMP and PNG
// are part of Qt Gui); on Windows it is Qt's offscreen platform.
void selectRenderPlatform();

// Before anything asks for fonts, when the text is to be drawn in a font the program brings:
// where Qt finds fonts through fontconfig, fontconfig then starts with an empty configuration,
// so that neither the system's fonts nor its configuration change a pixel (and none of it is
// read). Whatever platform runs, as long as it uses fontconfig.
void leaveSystemFontsOut();

} // namespace corvane::cli

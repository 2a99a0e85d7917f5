#pragma once

namespace corvane::cli {

// Before the QGuiApplication: the platform the renderer starts on unless the user chose one.
// On Linux that is its built-in one, and then Qt reads no plugin folder at all (BMP and PNG
// are part of Qt Gui); elsewhere it is Qt's offscreen platform.
void selectRenderPlatform();

} // namespace corvane::cli

#pragma once

#include <QString>

namespace corvane::cli {

// Before the QGuiApplication: the platform the renderer starts on unless the user chose one.
// On Linux that is its built-in one, and then Qt reads no plugin folder at all (BMP and PNG
// are part of Qt Gui); elsewhere it is Qt's offscreen platform.
void selectRenderPlatform();

// Before anything asks for fonts, when `text` is to be drawn in the button font: on the
// built-in platform, fontconfig's configuration is then left unread if an earlier run kept
// answers that still hold and the font has every character of `text`.
void offerKeptFontAnswers(const QString &text);

// At the end of a run that read fontconfig's configuration: keeps its answers for the next
// run where they can stand in for reading it.
void keepFontAnswers();

} // namespace corvane::cli

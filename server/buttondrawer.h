#pragma once

#include "buttonrequest.h"

#include <QByteArray>

namespace corvane::server {

// Before the first request, on the thread that made the QGuiApplication: resolves the
// button fonts once, so that no request thread is the first to ask fontconfig.
void prepareButtonDrawing();

// The encoded button `request` asks for, byte for byte as the renderer `corvane-button`
// writes it with the same values; empty when it cannot be encoded. Callable from any thread:
// each thread draws on a picture box of its own.
QByteArray drawButton(const ButtonRequest &request);

// What the pictures depend on beyond a request's values. A change in any of them can change
// the pixels a URL gets, so each goes into every picture's tag.
struct DrawingInputs {
    QByteArray programVersion;
    QByteArray qtVersion;
    // The face the text is drawn in without font=builtin: an installed "LCARS" or the
    // embedded font.
    QByteArray family;
    bool lcars = false;
    // The font tables Qt drew each face from (the system's face, then the embedded font
    // alone), which tell one release of a font from another.
    QByteArray faceTables;
    // The embedded font's bytes, hashed: a build against another release of it keeps the
    // program's version.
    QByteArray embeddedFontDigest;
};

// This process's inputs; the faces are resolved on first use (needs a QGuiApplication).
DrawingInputs currentDrawingInputs();

// The inputs in one array, each told apart from the next.
QByteArray drawingIdentity(const DrawingInputs &inputs);

} // namespace corvane::server

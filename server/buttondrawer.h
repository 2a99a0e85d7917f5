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

// What the pictures depend on beyond a request's values: the program's and Qt's versions
// and the face the text is drawn in (an "LCARS" installed later changes them).
QByteArray drawingIdentity();

} // namespace corvane::server

#pragma once

#include <QString>

#include <memory>

class QPlatformFontDatabase;

namespace corvane::cli {

// What the built-in platform does with fonts in a run: Qt's fontconfig database, started with
// fontconfig's configuration read, or with the answers an earlier run kept when they were
// offered and hold; and, at the end, keeping the answers for the next run.

// The platform is the one this run uses.
void noteRenderPlatformInUse();

// The font database for Qt, started the way this run allows.
std::unique_ptr<QPlatformFontDatabase> startRenderFonts();

// The platform's side of offerKeptFontAnswers() and keepFontAnswers().
void offerKeptFontAnswersTo(const QString &text);
void keepFontAnswersOfThisRun();

} // namespace corvane::cli

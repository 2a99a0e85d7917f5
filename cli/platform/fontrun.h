#pragma once

#include <QString>

namespace corvane::cli {

// The built-in platform's side of offerKeptFontAnswers() and keepFontAnswers().
void offerKeptFontAnswersTo(const QString &text);
void keepFontAnswersOfThisRun();

} // namespace corvane::cli

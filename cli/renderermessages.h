#pragma once

#include "imagefile.h"
#include "renderoptions.h"

#include <QString>
#include <QStringList>

namespace corvane::cli {

// The renderer's own words, in English, for what shared code reports. Scripts read them, so
// they stay literal: no translation is ever loaded into the renderer.

// Items as a sentence lists them ("bmp or png", "bmp, png or gif").
QString sentenceList(QStringList items);

// The format names as a sentence lists them, with `defaultMark` after the default's name.
QString formatChoices(const QString &defaultMark = {});

// "cannot write PATH: REASON", the reason worded from `failure`.
QString writeFailureMessage(const QString &path, const WriteFailure &failure);

// `message` on one line, as a list line's report needs it.
QString oneLine(QString message);

// Which characters of `text` a --font file lacks, after `where` ("line 3: "), or empty when it
// has them all or no --font is given.
QString missingGlyphsMessage(const QString &where, const QString &text,
                             const RenderOptions &options);

// The problem of a text that a --font file has none of the characters of, or whose glyphs it
// places outside the button, so that it would come out bare, after `where`; empty when some of
// it shows, the text is empty or no --font is given.
QString textNotShownProblem(const QString &where, const QString &text,
                            const RenderOptions &options);

} // namespace corvane::cli

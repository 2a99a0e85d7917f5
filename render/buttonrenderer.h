#pragma once

#include "imagefile.h"
#include "imageformat.h"
#include "picturebox.h"
#include "renderoptions.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace corvane::cli {

// A template index as written on the command line or in a list: decimal digits, below
// kTemplateCount.
std::optional<int> parseTemplateIndex(QStringView text);

// The message for a template index that parseTemplateIndex refuses.
QString templateIndexProblem(QStringView text);

// Why `text` cannot go on a button, or empty when it can: the editor's five-character limit.
QString textProblem(const QString &text);

// Why `text` cannot go on a button for holding a control character (a tab, a line end, NUL,
// DEL or a C1 control), or empty when it holds none: the editor's text box takes none, and
// one would draw as an unreadable sliver.
QString textControlProblem(QStringView text);

// Composes and encodes many buttons on one picture box, so a batch pays for the font and the
// buffers once. Each result equals a fresh composition of the same template, text and options.
class ButtonRenderer {
public:
    explicit ButtonRenderer(const RenderOptions &options = {});

    // The encoded button; empty when it cannot be encoded. `index` is below kTemplateCount,
    // `text` at most five characters, `own` the colours a list line gives for itself and
    // `format`, where given, the one its name asks for instead of the options'.
    QByteArray render(int index, const QString &text, const ColourChoice &own = {},
                      std::optional<ImageFormat> format = std::nullopt);

private:
    RenderOptions m_options;
    PictureBox m_box;
};

// Composes template `index` with `text` as `options` ask and replaces `path` atomically,
// whatever its extension, through the editor's own writer, so that without options both give
// the same bytes. Nothing when written, or why not.
std::optional<WriteFailure> writeButton(int index, const QString &text,
                                        const RenderOptions &options, const QString &path);

} // namespace corvane::cli

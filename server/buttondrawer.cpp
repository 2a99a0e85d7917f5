#include "buttondrawer.h"

#include "buttonfont.h"
#include "composer.h"
#include "picturebox.h"
#include "programinfo.h"
#include "startbutton.h"

#include <optional>

namespace corvane::server {

namespace {

// The embedded font with no other font standing in for a character it lacks, as the renderer's
// --builtin-font draws, which leaves the system's fonts out: the same pixels on every machine.
const ButtonFace &embeddedFaceAlone()
{
    static const ButtonFace face = [] {
        ButtonFace alone = embeddedButtonFace();
        alone.font.setStyleStrategy(
            QFont::StyleStrategy(alone.font.styleStrategy() | QFont::NoFontMerging));
        return alone;
    }();
    return face;
}

} // namespace

void prepareButtonDrawing()
{
    (void)buttonFace();
    (void)embeddedFaceAlone();
    // The editor's start-up button, the page's first.
    ButtonRequest warmUp;
    warmUp.templateIndex = kStartTemplate;
    warmUp.text = startText();
    (void)drawButton(warmUp);
    warmUp.builtinFont = true;
    (void)drawButton(warmUp);
}

QByteArray drawButton(const ButtonRequest &request)
{
    // One picture box per thread and face: the renderer's own, and the embedded font's.
    thread_local std::optional<PictureBox> systemBox, embeddedBox;
    std::optional<PictureBox> &box = request.builtinFont ? embeddedBox : systemBox;
    if (!box)
        box.emplace(request.builtinFont ? makeButtonPictureBox(embeddedFaceAlone())
                                        : makeButtonPictureBox());
    cli::RenderOptions options;
    options.format = request.format;
    options.scale = request.scale;
    options.transparent = request.transparent;
    composeColouredButton(request.templateIndex, request.text,
                          cli::resolveColours(request.colours, {}), *box);
    return cli::encodeButton(*box, options);
}

QByteArray drawingIdentity()
{
    const ButtonFace &face = buttonFace();
    return cli::versionString().toUtf8() + ' ' + qVersion() + ' ' + face.font.family().toUtf8() +
           (face.isLcars ? " lcars" : "");
}

} // namespace corvane::server

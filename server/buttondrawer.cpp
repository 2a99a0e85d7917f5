#include "buttondrawer.h"

#include "buttonfont.h"
#include "commandline.h"
#include "composer.h"
#include "picturebox.h"

#include <optional>

namespace corvane::server {

void prepareButtonDrawing()
{
    (void)buttonFace();
    ButtonRequest warmUp;
    warmUp.text = QStringLiteral("ABCDE");
    (void)drawButton(warmUp);
}

QByteArray drawButton(const ButtonRequest &request)
{
    thread_local std::optional<PictureBox> box;
    if (!box)
        box.emplace(makeButtonPictureBox());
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

// The button as the composer makes it, for the end-to-end test to hold the real program
// against: its bitmap file, or a pixel-for-pixel comparison with a screenshot.
#include "composer.h"
#include "imageformat.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

// Exits with 0 when the file was written or the pixels match, 1 when writing, reading or the
// comparison fails, and 2 for wrong arguments.
int main(int argc, char *argv[])
{
    // Composing needs fonts, not a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads the platform name while this object is built, so the variable must be set before
    // it.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Five entries, the program name included, are enough for bmp; compare needs two more, checked
    // further down.
    if (args.size() < 5 || (args[1] != u"bmp" && args[1] != u"compare")) {
        std::fprintf(stderr,
                     "usage: %s bmp INDEX TEXT OUT.bmp\n"
                     "       %s compare INDEX TEXT SCREENSHOT X Y\n",
                     argv[0], argv[0]);
        return 2;
    }
    // Both sides are brought to RGB32, so equal colours give equal pixel values.
    const QImage expected =
        corvane::composeButtonImage(args[2].toInt(), args[3]).convertToFormat(QImage::Format_RGB32);

    if (args[1] == u"bmp") {
        QFile out(args[4]);
        const QByteArray bytes = corvane::encodeImage(expected, corvane::ImageFormat::Bmp);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? 0 : 1;
    }

    if (args.size() < 7)
        return 2;
    const QImage shot(args[4]);
    const int left = args[5].toInt();
    const int top = args[6].toInt();
    // A button 75 pixels wide fits a screenshot 800 wide up to left 725.
    if (shot.isNull() || left + expected.width() > shot.width() ||
        top + expected.height() > shot.height()) {
        std::fprintf(stderr, "cannot read %s or the button lies outside it\n", qPrintable(args[4]));
        return 1;
    }
    // The copy has its own origin, so (0, 0) is the button's corner in both images.
    const QImage region = shot.copy(left, top, expected.width(), expected.height())
                              .convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (region.pixel(x, y) != expected.pixel(x, y)) {
                // Every difference is counted, but only the first five are printed.
                if (differing++ < 5)
                    std::fprintf(stderr, "(%d, %d): shown #%06x, composed #%06x\n", x, y,
                                 region.pixel(x, y) & 0xffffff, expected.pixel(x, y) & 0xffffff);
            }
    if (differing)
        std::fprintf(stderr, "%d of %d pixels differ\n", differing,
                     expected.width() * expected.height());
    return differing ? 1 : 0;
}

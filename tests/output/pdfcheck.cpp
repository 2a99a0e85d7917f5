/*
 * Runs poppler's programs on a PDF and turns their text or PNG output into values a test can
 * compare. Every call goes through run(), which waits for the program and turns a failure into a
 * message. inspect() parses the text listings, extractImage() loads the stored picture, and
 * comparePlacement() renders a window of the page and checks it pixel by pixel against the place
 * where the image should be. The PNG files are left in the caller's work folder under fixed names.
 */
#include "pdfcheck.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>
#include <cstdlib>

namespace pdfcheck {

namespace {

constexpr int kRenderDpi = 960; // ten device pixels for each 96 dpi image pixel
constexpr int kSurround = 20;   // device pixels of page around the image that must stay white
constexpr int kTolerance = 2;   // per channel, for the renderer's rounding

// Returns true only when the program started, ended by itself within 30 seconds and gave exit code
// 0. `output` may be null when the text is not wanted, but `error` must not be; each is written
// only in its own case, so the other keeps its old value.
bool run(const QString &program, const QStringList &args, QString *output, QString *error)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("%1 %2 failed: %3 %4")
                     .arg(program, args.join(u' '), process.errorString(),
                          QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}

// Alpha is left out of the comparison.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= kTolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

// True when `p` lies within one device pixel of a block edge, where the renderer may
// legitimately mix the two neighbours.
bool onSeam(qreal p, qreal origin, qreal block, int blocks)
{
    // `u` is the position counted in blocks from the image's edge. With origin 0 and block 10, the
    // pixel centre 9.5 gives 0.95, whose nearest edge is at 10, only 0.5 away: a seam. The centre
    // 8.5 is 1.5 away and is compared. So 8 of a block's 10 pixels are left in each direction.
    const qreal u = (p - origin) / block;
    if (u < -1 || u > blocks + 1)
        return false;
    const qreal nearest = std::round(u) * block + origin;
    return std::abs(p - nearest) < 1.0;
}

} // namespace

QImage distinctPixelImage()
{
    QImage image(69, 23, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Red grows with x up to 224 and green with y up to 230, so the pair names the pixel and
        // neither reaches white. Neighbours in a row differ by 3 in red, just above kTolerance, so
        // even a shift by one pixel shows.
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(20 + 3 * x, 10 + 10 * y, (7 * x + 13 * y) % 200));
    }
    return image;
}

QString compareImages(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            // The mask drops alpha, so an opaque picture and one without an alpha channel compare
            // as equal.
            const QRgb a = actual.pixel(x, y) & 0xffffff;
            const QRgb e = expected.pixel(x, y) & 0xffffff;
            if (a != e)
                return QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(a, 6, 16, QLatin1Char('0'))
                    .arg(e, 6, 16, QLatin1Char('0'));
        }
    }
    return {};
}

QStringList missingTools()
{
    QStringList missing;
    for (const char *tool : {"pdfinfo", "pdfimages", "pdftoppm"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    }
    return missing;
}

Report inspect(const QString &pdfPath)
{
    Report report;
    QString info;
    QString list;
    // The second program runs only if the first succeeded, so the error kept is that of the first
    // failure.
    if (!run(QStringLiteral("pdfinfo"), {pdfPath}, &info, &report.error) ||
        !run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdfPath}, &list, &report.error))
        return report;

    const auto pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    const auto size = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption)
                          .match(info);
    if (!pages.hasMatch() || !size.hasMatch()) {
        report.error = QStringLiteral("pdfinfo gave no page count or size:\n") + info;
        return report;
    }
    report.pages = pages.captured(1).toInt();
    report.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());

    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QStringList lines = list.split(u'\n', Qt::SkipEmptyParts);
    // The first two lines are the column titles and the dashes under them.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u' ', Qt::SkipEmptyParts);
        if (f.size() < 14)
            continue;
        // The indexes follow the titles above: "object ID" is two fields, 10 and 11, which puts
        // x-ppi at 12 and y-ppi at 13.
        report.images.append({f[0].toInt(), f[3].toInt(), f[4].toInt(), f[8],
                              f[9] == QLatin1String("yes"), f[12].toInt(), f[13].toInt()});
    }
    return report;
}

// Returns a null image when the program fails; its message is dropped.
QImage extractImage(const QString &pdfPath, const QString &workDir)
{
    const QString prefix = QDir(workDir).filePath(QStringLiteral("extracted"));
    QString error;
    if (!run(QStringLiteral("pdfimages"),
             {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
              QStringLiteral("-l"), QStringLiteral("1"), pdfPath, prefix},
             nullptr, &error))
        return {};
    // pdfimages numbers its files from 000, so this is the first image it met.
    return QImage(prefix + QStringLiteral("-000.png"));
}

QString comparePlacement(const QString &pdfPath, const QString &workDir, const QImage &image,
                         QPointF originPt)
{
    // All positions from here on are in device pixels from the page's top left corner. An origin
    // of 72 points is 960 of them, so a 69 x 23 image spans 960 to 1650 across; left becomes 940
    // and width 1650 + 20 - 940 = 730.
    const qreal block = kRenderDpi / 96.0;
    const QPointF origin = originPt * kRenderDpi / 72.0;
    // Near the page's edge the window starts at 0. The width is counted from the clipped `left`,
    // so the white margin on the far side keeps its size.
    const int left = std::max(0, int(std::floor(origin.x())) - kSurround);
    const int top = std::max(0, int(std::floor(origin.y())) - kSurround);
    const int width = int(std::ceil(origin.x() + image.width() * block)) + kSurround - left;
    const int height = int(std::ceil(origin.y() + image.height() * block)) + kSurround - top;

    const QString prefix = QDir(workDir).filePath(QStringLiteral("render"));
    QString error;
    if (!run(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QString::number(kRenderDpi), QStringLiteral("-x"),
              QString::number(left), QStringLiteral("-y"), QString::number(top),
              QStringLiteral("-W"), QString::number(width), QStringLiteral("-H"),
              QString::number(height), QStringLiteral("-png"), QStringLiteral("-singlefile"),
              QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
              pdfPath, prefix},
             nullptr, &error))
        return error;
    const QImage render =
        QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    // The loops below read width x height pixels, so the size must match first. A PNG that cannot
    // be loaded ends here too, as 0 x 0.
    if (render.size() != QSize(width, height))
        return QStringLiteral("rendered %1 x %2, expected %3 x %4")
            .arg(render.width())
            .arg(render.height())
            .arg(width)
            .arg(height);

    int mismatches = 0;
    QString first;
    for (int y = 0; y < height; ++y) {
        // The centre of the pixel, in page coordinates and not those of the window.
        const qreal py = top + y + 0.5;
        if (onSeam(py, origin.y(), block, image.height()))
            continue;
        for (int x = 0; x < width; ++x) {
            const qreal px = left + x + 0.5;
            if (onSeam(px, origin.x(), block, image.width()))
                continue;
            // floor keeps positions just outside the image negative: -0.5 becomes -1, where a
            // plain cast would give 0 and take the pixel for part of the first block.
            const int u = int(std::floor((px - origin.x()) / block));
            const int v = int(std::floor((py - origin.y()) / block));
            const bool inside = u >= 0 && v >= 0 && u < image.width() && v < image.height();
            const QRgb expected = inside ? image.pixel(u, v) : qRgb(255, 255, 255);
            const QRgb actual = render.pixel(x, y);
            if (near(expected, actual))
                continue;
            if (mismatches++ == 0)
                first = QStringLiteral("device pixel (%1, %2) is #%3, expected #%4 (%5)")
                            .arg(left + x)
                            .arg(top + y)
                            .arg(actual & 0xffffff, 6, 16, QLatin1Char('0'))
                            .arg(expected & 0xffffff, 6, 16, QLatin1Char('0'))
                            .arg(inside ? QStringLiteral("image pixel %1, %2").arg(u).arg(v)
                                        : QStringLiteral("outside the image"));
        }
    }
    if (mismatches == 0)
        return {};
    // The total is the whole window, with the skipped seam pixels counted in.
    return QStringLiteral("%1 of %2 device pixels differ; first: %3")
        .arg(mismatches)
        .arg(width * height)
        .arg(first);
}

} // namespace pdfcheck

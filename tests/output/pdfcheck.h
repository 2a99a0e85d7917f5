#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Reads printed PDF files back with poppler's command-line tools, so that the tests check
// what really reached the file and not what Qt believes it drew.
namespace pdfcheck {

struct EmbeddedImage {
    int page = 0;
    int width = 0;
    int height = 0;
    QString encoding; // "image" (raw or Flate), "jpeg", ...
    bool interpolated = false;
    int xPpi = 0;
    int yPpi = 0;
};

struct Report {
    QString error; // set when a tool failed; everything else is then empty
    int pages = 0;
    QSizeF pageSize; // of the first page, in points
    QList<EmbeddedImage> images;
};

// 69 x 23 pixels, no two alike and none white: any shift, stretch or blur changes some.
QImage distinctPixelImage();

// Where two images differ, or an empty string when they hold the same pixels.
QString compareImages(const QImage &actual, const QImage &expected);

// The poppler tools the checks run; empty when all are on PATH.
QStringList missingTools();

Report inspect(const QString &pdfPath);

// The first image embedded in the first page, as stored in the file.
QImage extractImage(const QString &pdfPath, const QString &workDir);

// Renders the first page at `dpi` and compares it with `image` drawn at 96 dpi with its
// top-left at `originPt` (points from the page's top-left corner), each pixel a solid block,
// on white around it. Returns what differs, or an empty string.
QString comparePlacement(const QString &pdfPath, const QString &workDir, const QImage &image,
                         QPointF originPt);

} // namespace pdfcheck

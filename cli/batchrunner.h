#pragma once

#include "batchlist.h"
#include "buttonrenderer.h"

#include <QList>
#include <QString>

#include <functional>

namespace corvane::cli {

class FolderWriter;

struct BatchFailure {
    int lineNumber = 0;
    QString message;
};

// Called now and then, on the calling thread, with the entries finished and the total.
using BatchProgress = std::function<void(int done, int total)>;

// Renders every good entry of `entries` into the writer's folder: composed one after another
// on one picture box, written by a few worker threads meanwhile. Returns the refused and
// failed entries in line order.
QList<BatchFailure> renderBatch(const QList<BatchEntry> &entries, ImageFormat format,
                                FolderWriter &writer, const BatchProgress &progress = {});

} // namespace corvane::cli

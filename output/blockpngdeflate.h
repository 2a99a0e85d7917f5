#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>

namespace corvane {

// `data` as a zlib stream (one block of Huffman codes of its own), its matches sought only at
// the given distances: in the filtered rows of an enlarged image, the pixel to the left and the
// rows above are where data repeats, so a few comparisons a position find what a general
// search finds at many times the cost. Distances beyond deflate's 32 KiB window are ignored.
QByteArray deflateAtDistances(QByteArrayView data, std::initializer_list<qsizetype> distances);

} // namespace corvane

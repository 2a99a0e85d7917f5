#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>
#include <memory>

namespace corvane {

// `data` as a zlib stream (one block of Huffman codes of its own), its matches sought only at
// the given distances: in the filtered rows of an enlarged image, the pixel to the left and the
// rows above are where data repeats, so a few comparisons a position find what a general
// search finds at many times the cost. Distances beyond deflate's 32 KiB window are ignored.
QByteArray deflateAtDistances(QByteArrayView data, std::initializer_list<qsizetype> distances);

// The same stream planned (matches found, codes chosen) but not yet written: its exact size is
// known first, so that of several candidates only the smallest is written and checksummed.
class PlannedDeflate {
public:
    PlannedDeflate(QByteArrayView data, std::initializer_list<qsizetype> distances);
    ~PlannedDeflate();
    PlannedDeflate(PlannedDeflate &&) noexcept;
    PlannedDeflate &operator=(PlannedDeflate &&) noexcept;
    qsizetype size() const; // in bytes, the zlib header and check included
    QByteArray write() const;

private:
    struct Plan;
    std::unique_ptr<Plan> plan;
};

} // namespace corvane

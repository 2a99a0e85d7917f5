#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>
#include <memory>
#include <vector>

namespace corvane {

// Bytes of the data known to be zeros, from `start` up to `end`: the rows stored against the
// row above. Matches there need no comparing, and the checksum no reading.
struct ZeroStretch {
    qsizetype start, end;
};

// `data` as a zlib stream (one block of Huffman codes of its own), its matches sought only at
// the given distances: in the filtered rows of an enlarged image, the pixel to the left and the
// rows above are where data repeats, so a few comparisons a position find what a general
// search finds at many times the cost. Distances beyond deflate's 32 KiB window are ignored.
QByteArray deflateAtDistances(QByteArrayView data, std::initializer_list<qsizetype> distances);

// The same stream planned (matches found, codes chosen) but not yet written: its exact size is
// known first, so that of several candidates only the smallest is written and checksummed.
// `zeros`, in order and apart, only saves time: the stream is the same without them.
class PlannedDeflate {
public:
    PlannedDeflate(QByteArrayView data, std::initializer_list<qsizetype> distances,
                   std::vector<ZeroStretch> zeros = {});
    ~PlannedDeflate();
    PlannedDeflate(PlannedDeflate &&) noexcept;
    PlannedDeflate &operator=(PlannedDeflate &&) noexcept;
    qsizetype size() const; // in bytes, the zlib header and check included
    QByteArray write() const;
    void write(char *out) const; // size() bytes, straight into a larger file

private:
    struct Plan;
    std::unique_ptr<Plan> plan;
};

} // namespace corvane

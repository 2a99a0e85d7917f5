#include "blockpngdeflate.h"

#include <QtAlgorithms>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace corvane {

namespace {

constexpr qsizetype kWindow = 32768;
constexpr int kLongestMatch = 258;
constexpr int kShortestMatch = 3;
constexpr int kEndOfBlock = 256;
constexpr int kFirstLengthSymbol = 257;

// Deflate's length and distance symbols: the first value each stands for and its extra bits.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a block header gives the code lengths' own code lengths.
constexpr std::array<int, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

template <std::size_t N> int symbolOf(const std::array<int, N> &base, int value)
{
    return int(std::upper_bound(base.begin(), base.end(), value) - base.begin()) - 1;
}

class BitWriter {
public:
    explicit BitWriter(QByteArray &out) : out(out) {}
    void put(quint32 bits, int count)
    {
        buffer |= quint64(bits) << filled;
        filled += count;
        for (; filled >= 8; filled -= 8, buffer >>= 8)
            out.append(char(buffer & 0xff));
    }
    void flush()
    {
        if (filled > 0)
            out.append(char(buffer & 0xff));
        buffer = 0;
        filled = 0;
    }

private:
    QByteArray &out;
    quint64 buffer = 0;
    int filled = 0;
};

// Huffman code lengths of at most `limit` bits for the symbols' counts. Past the limit, the
// counts are halved until the tree fits: rare here, and close enough to optimal. A lone
// symbol gets a partner, as a decoder wants a complete code.
std::vector<int> codeLengths(std::vector<quint32> counts, int limit)
{
    std::vector<int> lengths(counts.size(), 0);
    for (;;) {
        std::vector<int> used;
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i] > 0)
                used.push_back(int(i));
        if (used.size() <= 1) {
            const int only = used.empty() ? 0 : used.front();
            lengths[std::size_t(only)] = 1;
            lengths[only == 0 ? 1 : 0] = 1;
            return lengths;
        }
        // Two queues instead of a heap: the leaves by weight, and the joined nodes, which come
        // out in order of weight by themselves. On equal weights a leaf goes first, as its
        // index is below every joined node's: the same tree as a heap of (weight, index).
        // Sorted as (count, index) in one number: counts fit 32 bits, indices 16.
        std::vector<quint64> order(used.size());
        for (std::size_t k = 0; k < used.size(); ++k)
            order[k] = quint64(counts[std::size_t(used[k])]) << 16 | k;
        std::sort(order.begin(), order.end());
        std::vector<int> leaves(used.size());
        for (std::size_t k = 0; k < used.size(); ++k)
            leaves[k] = int(order[k] & 0xffff);
        std::vector<int> parent(used.size(), -1);
        std::vector<quint64> joinedWeight;
        joinedWeight.reserve(used.size());
        std::size_t nextLeaf = 0, nextJoined = 0;
        const auto take = [&]() -> std::pair<quint64, int> {
            const bool leafLeft = nextLeaf < leaves.size();
            const bool joinedLeft = nextJoined < joinedWeight.size();
            if (leafLeft) {
                const int k = leaves[nextLeaf];
                const quint64 weight = counts[std::size_t(used[std::size_t(k)])];
                if (!joinedLeft || weight <= joinedWeight[nextJoined]) {
                    ++nextLeaf;
                    return {weight, k};
                }
            }
            const int index = int(used.size() + nextJoined);
            return {joinedWeight[nextJoined++], index};
        };
        for (std::size_t joins = 1; joins < used.size(); ++joins) {
            const auto a = take();
            const auto b = take();
            const int joined = int(parent.size());
            parent.push_back(-1);
            parent[std::size_t(a.second)] = joined;
            parent[std::size_t(b.second)] = joined;
            joinedWeight.push_back(a.first + b.first);
        }
        // Parents come after their children: depths from the root down.
        std::vector<int> depth(parent.size(), 0);
        for (int i = int(parent.size()) - 2; i >= 0; --i)
            depth[std::size_t(i)] = depth[std::size_t(parent[std::size_t(i)])] + 1;
        int longest = 0;
        for (std::size_t k = 0; k < used.size(); ++k) {
            lengths[std::size_t(used[k])] = depth[k];
            longest = std::max(longest, depth[k]);
        }
        if (longest <= limit)
            return lengths;
        for (quint32 &count : counts)
            count = (count + 1) / 2;
    }
}

// The canonical codes of those lengths, bit-reversed as deflate writes them.
std::vector<quint32> canonicalCodes(const std::vector<int> &lengths)
{
    std::array<int, 16> perLength{};
    for (const int length : lengths)
        ++perLength[std::size_t(length)];
    perLength[0] = 0;
    std::array<quint32, 16> next{};
    quint32 code = 0;
    for (std::size_t bits = 1; bits < next.size(); ++bits) {
        code = (code + quint32(perLength[bits - 1])) << 1;
        next[bits] = code;
    }
    std::vector<quint32> codes(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const int length = lengths[i];
        if (length == 0)
            continue;
        const quint32 value = next[std::size_t(length)]++;
        quint32 reversed = 0;
        for (int bit = 0; bit < length; ++bit)
            reversed |= ((value >> bit) & 1u) << (length - 1 - bit);
        codes[i] = reversed;
    }
    return codes;
}

struct Token {
    quint16 length; // 0 for a literal
    quint16 distance;
    uchar literal;
};

// A code length or a run of them in the block header: its symbol and extra bits.
struct Repeat {
    int symbol, extra, extraBits;
};

// How many bytes from `at` repeat those from `from`, up to `most`: eight at a time.
qsizetype matchLength(const uchar *from, const uchar *at, qsizetype most)
{
    qsizetype length = 0;
    for (; length + 8 <= most; length += 8) {
        quint64 a, b;
        std::memcpy(&a, from + length, 8);
        std::memcpy(&b, at + length, 8);
        if (a != b)
            return length + qCountTrailingZeroBits(qFromLittleEndian(a ^ b)) / 8;
    }
    while (length < most && from[length] == at[length])
        ++length;
    return length;
}

// The longest match at one of the distances, greedily: a run of zeros or a row like the one
// above is taken whole.
std::vector<Token> tokens(QByteArrayView data, const std::vector<qsizetype> &distances)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    const qsizetype size = data.size();
    std::vector<Token> found;
    found.reserve(std::size_t(size / 16 + 16));
    for (qsizetype at = 0; at < size;) {
        const qsizetype most = std::min<qsizetype>(kLongestMatch, size - at);
        qsizetype best = 0;
        qsizetype bestDistance = 0;
        for (const qsizetype distance : distances) {
            if (distance > at)
                break;
            // Only a match reaching past the best so far can beat it.
            if (best > 0 && bytes[at - distance + best] != bytes[at + best])
                continue;
            const qsizetype length = matchLength(bytes + at - distance, bytes + at, most);
            if (length > best) {
                best = length;
                bestDistance = distance;
                if (length == most)
                    break;
            }
        }
        if (best >= kShortestMatch) {
            found.push_back({quint16(best), quint16(bestDistance), 0});
            at += best;
        } else {
            found.push_back({0, 0, bytes[at]});
            ++at;
        }
    }
    return found;
}

} // namespace

struct PlannedDeflate::Plan {
    QByteArrayView data; // the caller's, kept alive until written
    std::vector<Token> stream;
    std::vector<int> literalLengths, distanceLengths, repeatLengths;
    std::vector<Repeat> repeats;
    int literalsGiven = 0, distancesGiven = 0, repeatsGiven = 0;
    qsizetype bits = 0;
};

PlannedDeflate::PlannedDeflate(QByteArrayView data, std::initializer_list<qsizetype> distances)
    : plan(std::make_unique<Plan>())
{
    plan->data = data;
    std::vector<qsizetype> tried;
    for (const qsizetype distance : distances)
        if (distance >= 1 && distance <= kWindow &&
            std::find(tried.begin(), tried.end(), distance) == tried.end())
            tried.push_back(distance);
    std::sort(tried.begin(), tried.end());
    std::vector<Token> &stream = plan->stream;
    stream = tokens(data, tried);

    std::vector<quint32> literalCounts(286, 0), distanceCounts(30, 0);
    for (const Token &token : stream) {
        if (token.length == 0) {
            ++literalCounts[token.literal];
        } else {
            ++literalCounts[std::size_t(kFirstLengthSymbol + symbolOf(kLengthBase, token.length))];
            ++distanceCounts[std::size_t(symbolOf(kDistanceBase, token.distance))];
        }
    }
    literalCounts[kEndOfBlock] = 1;
    std::vector<int> &literalLengths = plan->literalLengths;
    std::vector<int> &distanceLengths = plan->distanceLengths;
    literalLengths = codeLengths(literalCounts, 15);
    distanceLengths = codeLengths(distanceCounts, 15);

    // Both tables' lengths as one sequence, trailing zeros left out, runs shortened with the
    // repeat symbols 16 (the previous length 3-6 times), 17 and 18 (3-10 and 11-138 zeros).
    int &literalsGiven = plan->literalsGiven;
    literalsGiven = 286;
    while (literalsGiven > 257 && literalLengths[std::size_t(literalsGiven - 1)] == 0)
        --literalsGiven;
    int &distancesGiven = plan->distancesGiven;
    distancesGiven = 30;
    while (distancesGiven > 1 && distanceLengths[std::size_t(distancesGiven - 1)] == 0)
        --distancesGiven;
    std::vector<int> sequence(literalLengths.begin(), literalLengths.begin() + literalsGiven);
    sequence.insert(sequence.end(), distanceLengths.begin(),
                    distanceLengths.begin() + distancesGiven);
    std::vector<Repeat> &repeats = plan->repeats;
    for (std::size_t i = 0; i < sequence.size();) {
        const int length = sequence[i];
        std::size_t run = 1;
        while (i + run < sequence.size() && sequence[i + run] == length)
            ++run;
        i += run;
        if (length == 0) {
            for (; run >= 11; run -= std::min<std::size_t>(run, 138))
                repeats.push_back({18, int(std::min<std::size_t>(run, 138) - 11), 7});
            if (run >= 3) {
                repeats.push_back({17, int(run - 3), 3});
                run = 0;
            }
        } else {
            repeats.push_back({length, 0, 0});
            --run;
            for (; run >= 3; run -= std::min<std::size_t>(run, 6))
                repeats.push_back({16, int(std::min<std::size_t>(run, 6) - 3), 2});
        }
        for (; run > 0; --run)
            repeats.push_back({length, 0, 0});
    }
    std::vector<quint32> repeatCounts(19, 0);
    for (const Repeat &repeat : repeats)
        ++repeatCounts[std::size_t(repeat.symbol)];
    std::vector<int> &repeatLengths = plan->repeatLengths;
    repeatLengths = codeLengths(repeatCounts, 7);
    int &repeatsGiven = plan->repeatsGiven;
    repeatsGiven = 19;
    while (repeatsGiven > 4 &&
           repeatLengths[std::size_t(kCodeLengthOrder[std::size_t(repeatsGiven - 1)])] == 0)
        --repeatsGiven;

    // The block's bits: its header, the code lengths' code, the lengths, the data, its end.
    qsizetype bits = 3 + 5 + 5 + 4 + 3 * repeatsGiven;
    for (const Repeat &repeat : repeats)
        bits += repeatLengths[std::size_t(repeat.symbol)] + repeat.extraBits;
    for (std::size_t symbol = 0; symbol < literalCounts.size(); ++symbol)
        bits += qsizetype(literalCounts[symbol]) * literalLengths[symbol];
    for (std::size_t length = 0; length < kLengthExtra.size(); ++length)
        bits += qsizetype(literalCounts[kFirstLengthSymbol + length]) * kLengthExtra[length];
    for (std::size_t symbol = 0; symbol < distanceCounts.size(); ++symbol)
        bits +=
            qsizetype(distanceCounts[symbol]) * (distanceLengths[symbol] + kDistanceExtra[symbol]);
    plan->bits = bits;
}

PlannedDeflate::~PlannedDeflate() = default;
PlannedDeflate::PlannedDeflate(PlannedDeflate &&) noexcept = default;
PlannedDeflate &PlannedDeflate::operator=(PlannedDeflate &&) noexcept = default;

qsizetype PlannedDeflate::size() const
{
    return 2 + (plan->bits + 7) / 8 + 4;
}

QByteArray PlannedDeflate::write() const
{
    const QByteArrayView data = plan->data;
    const std::vector<Token> &stream = plan->stream;
    const std::vector<int> &literalLengths = plan->literalLengths;
    const std::vector<int> &distanceLengths = plan->distanceLengths;
    const std::vector<int> &repeatLengths = plan->repeatLengths;
    const std::vector<quint32> literalCodes = canonicalCodes(literalLengths);
    const std::vector<quint32> distanceCodes = canonicalCodes(distanceLengths);
    const std::vector<quint32> repeatCodes = canonicalCodes(repeatLengths);
    const int literalsGiven = plan->literalsGiven;
    const int distancesGiven = plan->distancesGiven;
    const int repeatsGiven = plan->repeatsGiven;

    QByteArray out;
    out.reserve(data.size() / 32 + 64);
    out.append("\x78\xda", 2); // deflate, 32 KiB window, the best compression level's mark
    BitWriter bits(out);
    bits.put(1, 1); // the last block
    bits.put(2, 2); // with Huffman codes of its own
    bits.put(quint32(literalsGiven - 257), 5);
    bits.put(quint32(distancesGiven - 1), 5);
    bits.put(quint32(repeatsGiven - 4), 4);
    for (int k = 0; k < repeatsGiven; ++k)
        bits.put(quint32(repeatLengths[std::size_t(kCodeLengthOrder[std::size_t(k)])]), 3);
    for (const Repeat &repeat : plan->repeats) {
        const auto symbol = std::size_t(repeat.symbol);
        bits.put(repeatCodes[symbol], repeatLengths[symbol]);
        bits.put(quint32(repeat.extra), repeat.extraBits);
    }
    for (const Token &token : stream) {
        if (token.length == 0) {
            bits.put(literalCodes[token.literal], literalLengths[token.literal]);
            continue;
        }
        const int length = symbolOf(kLengthBase, token.length);
        const auto lengthSymbol = std::size_t(kFirstLengthSymbol + length);
        bits.put(literalCodes[lengthSymbol], literalLengths[lengthSymbol]);
        bits.put(quint32(token.length - kLengthBase[std::size_t(length)]),
                 kLengthExtra[std::size_t(length)]);
        const auto distance = std::size_t(symbolOf(kDistanceBase, token.distance));
        bits.put(distanceCodes[distance], distanceLengths[distance]);
        bits.put(quint32(token.distance - kDistanceBase[distance]), kDistanceExtra[distance]);
    }
    bits.put(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
    bits.flush();
    char check[4];
    qToBigEndian(quint32(adler32(adler32(0, nullptr, 0),
                                 reinterpret_cast<const Bytef *>(data.data()), uInt(data.size()))),
                 check);
    out.append(check, 4);
    return out;
}

QByteArray deflateAtDistances(QByteArrayView data, std::initializer_list<qsizetype> distances)
{
    return PlannedDeflate(data, distances).write();
}

} // namespace corvane

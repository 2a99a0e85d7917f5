#include "blockpngdeflate.h"

#include <QtAlgorithms>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace corvane {

namespace {

constexpr qsizetype kWindow = 32768;
constexpr int kLongestMatch = 258;
constexpr int kShortestMatch = 3;
constexpr int kEndOfBlock = 256;
constexpr int kFirstLengthSymbol = 257;
constexpr int kLiteralSymbols = 286;
constexpr int kDistanceSymbols = 30;
constexpr int kRepeatSymbols = 19;

// Deflate's length and distance symbols: the first value each stands for and its extra bits.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, kDistanceSymbols> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, kDistanceSymbols> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                              4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                              9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a block header gives the code lengths' own code lengths.
constexpr std::array<int, kRepeatSymbols> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                              11, 4,  12, 3, 13, 2, 14, 1, 15};

// The symbol of every match length, so that a token needs no search for it.
constexpr std::array<uchar, kLongestMatch + 1> kLengthSymbol = [] {
    std::array<uchar, kLongestMatch + 1> symbol{};
    for (int length = kShortestMatch, s = 0; length <= kLongestMatch; ++length) {
        while (s + 1 < int(kLengthBase.size()) && kLengthBase[std::size_t(s + 1)] <= length)
            ++s;
        symbol[std::size_t(length)] = uchar(s);
    }
    return symbol;
}();

// The distance symbols, zlib's way: by the distance up to 256, beyond by its 128ths, as every
// base past 256 is one more than a multiple of 128.
constexpr int distanceSlot(int distance)
{
    return distance <= 256 ? distance - 1 : 256 + ((distance - 1) >> 7);
}

constexpr std::array<uchar, 512> kDistanceSymbol = [] {
    std::array<uchar, 512> symbol{};
    for (int s = 0; s < kDistanceSymbols; ++s) {
        const int first = kDistanceBase[std::size_t(s)];
        const int end = s + 1 < kDistanceSymbols ? kDistanceBase[std::size_t(s + 1)] : kWindow + 1;
        // One distance a slot: each up to 256, then one in 128.
        for (int distance = first; distance < end; distance += distance < 256 ? 1 : 128)
            symbol[std::size_t(distanceSlot(distance))] = uchar(s);
    }
    return symbol;
}();

int distanceSymbol(int distance)
{
    return kDistanceSymbol[std::size_t(distanceSlot(distance))];
}

// Bits into whole 64-bit words stored as they fill: never a byte past the stream's own.
class BitWriter {
public:
    explicit BitWriter(uchar *out) : out(out) {}
    void put(quint32 bits, int count) // count at most 32
    {
        buffer |= quint64(bits) << filled;
        if (filled + count < 64) {
            filled += count;
            return;
        }
        const quint64 word = qToLittleEndian(buffer);
        std::memcpy(out, &word, 8);
        out += 8;
        // What of `bits` did not fit; filled was at least 32, so the shift is below 64.
        const int taken = 64 - filled;
        buffer = quint64(bits) >> taken;
        filled = count - taken;
    }
    uchar *flush()
    {
        for (; filled > 0; filled -= 8, buffer >>= 8)
            *out++ = uchar(buffer & 0xff);
        filled = 0;
        return out;
    }

private:
    uchar *out;
    quint64 buffer = 0;
    int filled = 0;
};

// Huffman code lengths of at most `limit` bits for the symbols' counts. Past the limit, the
// counts are halved until the tree fits: rare here, and close enough to optimal. A lone
// symbol gets a partner, as a decoder wants a complete code.
template <std::size_t N> std::array<uchar, N> codeLengths(std::array<quint32, N> counts, int limit)
{
    std::array<uchar, N> lengths{};
    std::array<int, N> used; // the symbols counted, in order
    std::size_t usedCount = 0;
    for (std::size_t i = 0; i < N; ++i)
        if (counts[i] > 0)
            used[usedCount++] = int(i);
    if (usedCount <= 1) {
        const int only = usedCount == 0 ? 0 : used[0];
        lengths[std::size_t(only)] = 1;
        lengths[only == 0 ? 1 : 0] = 1;
        return lengths;
    }
    // Halving keeps every count above zero, so `used` holds for every round.
    for (;;) {
        // Two queues instead of a heap: the leaves by weight, and the joined nodes, which come
        // out in order of weight by themselves. On equal weights a leaf goes first, as its
        // index is below every joined node's: the same tree as a heap of (weight, index).
        std::array<quint32, N> weight;
        for (std::size_t k = 0; k < usedCount; ++k)
            weight[k] = counts[std::size_t(used[k])];
        // The leaves by (weight, index). Most weights are small: those leaves are placed by
        // counting, in symbol order; the few heavier ones are sorted after them.
        constexpr quint32 kCounted = 32;
        std::array<quint16, N> byWeight;
        std::array<std::size_t, kCounted + 1> start{};
        std::array<quint64, N> heavy; // as (weight, index) in one number
        std::size_t heavyCount = 0;
        for (std::size_t k = 0; k < usedCount; ++k) {
            if (weight[k] <= kCounted)
                ++start[weight[k]];
            else
                heavy[heavyCount++] = quint64(weight[k]) << 16 | k;
        }
        for (std::size_t w = 0, first = 0; w <= kCounted; ++w)
            first += std::exchange(start[w], first);
        for (std::size_t k = 0; k < usedCount; ++k)
            if (weight[k] <= kCounted)
                byWeight[start[weight[k]]++] = quint16(k);
        std::sort(heavy.begin(), heavy.begin() + heavyCount);
        for (std::size_t h = 0; h < heavyCount; ++h)
            byWeight[usedCount - heavyCount + h] = quint16(heavy[h] & 0xffff);
        // Leaves are 0 to usedCount - 1, joined nodes follow; parents come after children.
        std::array<int, 2 * N> parent;
        std::array<quint64, N> joinedWeight;
        std::size_t nextLeaf = 0, nextJoined = 0, joinedCount = 0;
        const auto take = [&]() -> std::pair<quint64, std::size_t> {
            if (nextLeaf < usedCount) {
                const std::size_t k = byWeight[nextLeaf];
                if (nextJoined == joinedCount || weight[k] <= joinedWeight[nextJoined]) {
                    ++nextLeaf;
                    return {weight[k], k};
                }
            }
            const std::size_t index = usedCount + nextJoined;
            return {joinedWeight[nextJoined++], index};
        };
        for (std::size_t joins = 1; joins < usedCount; ++joins) {
            const auto a = take();
            const auto b = take();
            const int joined = int(usedCount + joinedCount);
            parent[a.second] = joined;
            parent[b.second] = joined;
            joinedWeight[joinedCount++] = a.first + b.first;
        }
        // Depths from the root (the last node) down.
        const std::size_t nodes = usedCount + joinedCount;
        std::array<int, 2 * N> depth;
        depth[nodes - 1] = 0;
        int longest = 0;
        for (std::size_t i = nodes - 1; i-- > 0;) {
            depth[i] = depth[std::size_t(parent[i])] + 1;
            longest = std::max(longest, depth[i]);
        }
        if (longest <= limit) {
            for (std::size_t k = 0; k < usedCount; ++k)
                lengths[std::size_t(used[k])] = uchar(depth[k]);
            return lengths;
        }
        for (quint32 &count : counts)
            count = (count + 1) / 2;
    }
}

// Each byte's bits in the reverse order.
constexpr std::array<uchar, 256> kReversedBits = [] {
    std::array<uchar, 256> reversed{};
    for (int value = 0; value < 256; ++value)
        for (int bit = 0; bit < 8; ++bit)
            if (value & (1 << bit))
                reversed[std::size_t(value)] |= uchar(0x80 >> bit);
    return reversed;
}();

// The canonical codes of those lengths, bit-reversed as deflate writes them.
template <std::size_t N> std::array<quint16, N> canonicalCodes(const std::array<uchar, N> &lengths)
{
    std::array<int, 16> perLength{};
    for (const uchar length : lengths)
        ++perLength[length];
    perLength[0] = 0;
    std::array<quint32, 16> next{};
    quint32 code = 0;
    for (std::size_t bits = 1; bits < next.size(); ++bits) {
        code = (code + quint32(perLength[bits - 1])) << 1;
        next[bits] = code;
    }
    std::array<quint16, N> codes{};
    for (std::size_t i = 0; i < N; ++i) {
        const int length = lengths[i];
        if (length == 0)
            continue;
        const quint32 value = next[std::size_t(length)]++;
        const quint32 reversed =
            quint32(kReversedBits[value & 0xff]) << 8 | kReversedBits[value >> 8];
        codes[i] = quint16(reversed >> (16 - length));
    }
    return codes;
}

// A literal, or a match with its symbols looked up once for counting and again for writing.
struct Token {
    quint16 length; // 0 for a literal
    quint16 distance;
    uchar symbol;         // the literal, or the length's symbol less 257
    uchar distanceSymbol; // for a match
};

// The tokens in order, in room grown by doubling and left uninitialised: a vector's
// push_back checks and its resize fills, a token at a time.
class TokenList {
public:
    void reserve(std::size_t least)
    {
        if (least <= capacity)
            return;
        std::unique_ptr<Token[]> larger(new Token[least]);
        std::copy_n(tokens.get(), count, larger.get());
        tokens = std::move(larger);
        capacity = least;
    }
    void push(const Token &token)
    {
        if (count == capacity)
            reserve(std::max<std::size_t>(2 * capacity, 16));
        tokens[count++] = token;
    }
    const Token *begin() const { return tokens.get(); }
    const Token *end() const { return tokens.get() + count; }

private:
    std::unique_ptr<Token[]> tokens;
    std::size_t count = 0, capacity = 0;
};

// A code length or a run of them in the block header: its symbol and extra bits.
struct Repeat {
    uchar symbol, extra, extraBits;
};

// Both tables' lengths at most, so the header's runs never outnumber them.
constexpr int kMostRepeats = kLiteralSymbols + kDistanceSymbols;

// The eight bytes from `at`, the first lowest.
quint64 loadWord(const uchar *at)
{
    quint64 word;
    std::memcpy(&word, at, 8);
    return qFromLittleEndian(word);
}

// How many bytes from `at` repeat those from `from`, up to `most`: sixteen at a time, as
// the rows of zeros that enlarged images are mostly made of give matches of full length.
qsizetype matchLength(const uchar *from, const uchar *at, qsizetype most)
{
    qsizetype length = 0;
    for (; length + 16 <= most; length += 16) {
        const quint64 first = loadWord(from + length) ^ loadWord(at + length);
        const quint64 second = loadWord(from + length + 8) ^ loadWord(at + length + 8);
        if ((first | second) == 0)
            continue;
        if (first != 0)
            return length + qCountTrailingZeroBits(first) / 8;
        return length + 8 + qCountTrailingZeroBits(second) / 8;
    }
    for (; length + 8 <= most; length += 8) {
        const quint64 differ = loadWord(from + length) ^ loadWord(at + length);
        if (differ != 0)
            return length + qCountTrailingZeroBits(differ) / 8;
    }
    while (length < most && from[length] == at[length])
        ++length;
    return length;
}

// The first three bytes from `at`, which every match must repeat.
quint32 matchHead(const uchar *at)
{
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16;
}

// Eight positions from `at` at once, a bit 7 set in the byte of each where a match can start,
// where the first three bytes repeat at one of the distances: as eight bytes compared in one
// word each way, zero where they are the same. Reads the 10 bytes from `at`.
quint64 matchStarts(const uchar *bytes, qsizetype at, const qsizetype *distances,
                    std::size_t distanceCount)
{
    constexpr quint64 kLow7 = 0x7f7f7f7f7f7f7f7fu;
    const uchar *here = bytes + at;
    const quint64 words[3] = {loadWord(here), loadWord(here + 1), loadWord(here + 2)};
    quint64 starts = 0;
    for (std::size_t i = 0; i < distanceCount; ++i) {
        const uchar *from = here - distances[i];
        const quint64 differ = (words[0] ^ loadWord(from)) | (words[1] ^ loadWord(from + 1)) |
                               (words[2] ^ loadWord(from + 2));
        // Bit 7 of each byte that is zero, without carries between bytes.
        starts |= ~(((differ & kLow7) + kLow7) | differ | kLow7);
    }
    return starts;
}

// The longest match at one of the distances, greedily: a run of zeros or a row like the one
// above is taken whole. Of equal lengths the shortest distance wins. The symbols are counted
// on the way.
void tokenize(const uchar *bytes, qsizetype size, const qsizetype *distances,
              std::size_t distanceCount, const std::vector<ZeroStretch> &zeros, TokenList &found,
              std::array<quint32, kLiteralSymbols> &literalCounts,
              std::array<quint32, kDistanceSymbols> &distanceCounts)
{
    // Room for a button's tokens at any scale, a few thousand, grown only for larger data.
    constexpr qsizetype kTypicalTokens = 4096;
    found.reserve(std::size_t(std::min(size + 1, kTypicalTokens)));
    const auto addLiteral = [&](uchar literal) {
        found.push({0, 0, literal, 0});
        ++literalCounts[literal];
    };
    const auto addMatch = [&](qsizetype length, qsizetype distance) {
        const uchar lengthSymbol = kLengthSymbol[std::size_t(length)];
        const auto distanceSym = uchar(distanceSymbol(int(distance)));
        found.push({quint16(length), quint16(distance), lengthSymbol, distanceSym});
        ++literalCounts[std::size_t(kFirstLengthSymbol + lengthSymbol)];
        ++distanceCounts[distanceSym];
    };
    std::size_t inWindow = 0; // the distances no longer than `at`
    std::size_t zero = 0;     // the first stretch of zeros not behind `at`
    quint64 starts = 0;       // matchStarts() of the eight positions from startsAt
    qsizetype startsAt = -8;
    for (qsizetype at = 0; at < size;) {
        const qsizetype most = std::min<qsizetype>(kLongestMatch, size - at);
        while (inWindow < distanceCount && distances[inWindow] <= at)
            ++inWindow;
        if (most < kShortestMatch || inWindow == 0) {
            addLiteral(bytes[at]);
            ++at;
            continue;
        }
        // Inside a stretch of zeros, the nearest distance repeats zeros to its full length:
        // the search would pick it, as it comes first.
        const qsizetype nearest = distances[0];
        while (zero < zeros.size() && zeros[zero].end <= at)
            ++zero;
        if (zero < zeros.size() && at - nearest >= zeros[zero].start &&
            at + most <= zeros[zero].end) {
            addMatch(most, nearest);
            at += most;
            continue;
        }
        // Where no distance repeats the first three bytes, eight positions are seen at once: a
        // run of literals, as in smoothed text, costs a few instructions a byte. Every
        // distance is then in reach, and so is the data read. The eight are kept for the
        // positions after a short match.
        if (inWindow == distanceCount && at + 10 <= size) {
            if (at >= startsAt + 8) {
                starts = matchStarts(bytes, at, distances, distanceCount);
                startsAt = at;
            }
            const quint64 ahead = starts >> (8 * (at - startsAt));
            if ((ahead & 0x80) == 0) {
                const qsizetype literals =
                    ahead == 0 ? startsAt + 8 - at : qCountTrailingZeroBits(ahead) / 8;
                for (qsizetype k = 0; k < literals; ++k)
                    addLiteral(bytes[at + k]);
                at += literals;
                continue;
            }
        }
        // Only a match of the first three bytes, and then one longer than the best so far,
        // counts: one that does not repeat the byte just past that length cannot.
        const quint32 head = matchHead(bytes + at);
        qsizetype best = kShortestMatch - 1;
        qsizetype bestDistance = 0;
        for (std::size_t i = 0; i < inWindow; ++i) {
            const qsizetype distance = distances[i];
            const uchar *from = bytes + at - distance;
            if (matchHead(from) != head || from[best] != bytes[at + best])
                continue;
            const qsizetype length = matchLength(from, bytes + at, most);
            if (length > best) {
                best = length;
                bestDistance = distance;
                if (length == most)
                    break;
            }
        }
        if (bestDistance > 0) {
            addMatch(best, bestDistance);
            at += best;
        } else {
            addLiteral(bytes[at]);
            ++at;
        }
    }
}

// zlib's Adler-32, with a run of zeros joined in unread: its own checksum is known, as the
// first sum stays 1 over zeros and the second grows by that 1 a byte.
class Adler32 {
public:
    void add(const uchar *bytes, qsizetype size)
    {
        sum = adler32_z(sum, bytes, std::size_t(size));
    }
    void addZeros(qsizetype count)
    {
        constexpr qsizetype kModulus = 65521;
        sum = adler32_combine(sum, uLong(count % kModulus) << 16 | 1, z_off_t(count));
    }
    quint32 value() const { return quint32(sum); }

private:
    uLong sum = adler32(0, nullptr, 0);
};

} // namespace

struct PlannedDeflate::Plan {
    QByteArrayView data; // the caller's, kept alive until written
    TokenList stream;
    std::vector<ZeroStretch> zeros; // in `data`, in order
    std::array<uchar, kLiteralSymbols> literalLengths;
    std::array<uchar, kDistanceSymbols> distanceLengths;
    std::array<uchar, kRepeatSymbols> repeatLengths;
    std::array<Repeat, kMostRepeats> repeats;
    int repeatCount = 0;
    int literalsGiven = 0, distancesGiven = 0, repeatsGiven = 0;
    qsizetype bits = 0;
};

PlannedDeflate::PlannedDeflate(QByteArrayView data, std::initializer_list<qsizetype> distances,
                               std::vector<ZeroStretch> zeros)
    : plan(std::make_unique<Plan>())
{
    plan->data = data;
    plan->zeros = std::move(zeros);
    for (std::size_t i = 0; i < plan->zeros.size(); ++i) {
        const ZeroStretch &stretch = plan->zeros[i];
        Q_ASSERT(stretch.start <= stretch.end && stretch.end <= data.size());
        Q_ASSERT(i == 0 || plan->zeros[i - 1].end <= stretch.start);
        Q_ASSERT(std::all_of(data.begin() + stretch.start, data.begin() + stretch.end,
                             [](char byte) { return byte == 0; }));
    }
    // The distances in the window, each once, shortest first: callers give a handful.
    std::vector<qsizetype> tried;
    tried.reserve(distances.size());
    for (const qsizetype distance : distances)
        if (distance >= 1 && distance <= kWindow &&
            std::find(tried.begin(), tried.end(), distance) == tried.end())
            tried.push_back(distance);
    std::sort(tried.begin(), tried.end());

    std::array<quint32, kLiteralSymbols> literalCounts{};
    std::array<quint32, kDistanceSymbols> distanceCounts{};
    tokenize(reinterpret_cast<const uchar *>(data.data()), data.size(), tried.data(), tried.size(),
             plan->zeros, plan->stream, literalCounts, distanceCounts);
    literalCounts[kEndOfBlock] = 1;
    const auto &literalLengths = plan->literalLengths = codeLengths(literalCounts, 15);
    const auto &distanceLengths = plan->distanceLengths = codeLengths(distanceCounts, 15);

    // Both tables' lengths as one sequence, trailing zeros left out, runs shortened with the
    // repeat symbols 16 (the previous length 3-6 times), 17 and 18 (3-10 and 11-138 zeros).
    int &literalsGiven = plan->literalsGiven;
    literalsGiven = kLiteralSymbols;
    while (literalsGiven > 257 && literalLengths[std::size_t(literalsGiven - 1)] == 0)
        --literalsGiven;
    int &distancesGiven = plan->distancesGiven;
    distancesGiven = kDistanceSymbols;
    while (distancesGiven > 1 && distanceLengths[std::size_t(distancesGiven - 1)] == 0)
        --distancesGiven;
    std::array<uchar, kMostRepeats> sequence;
    std::copy_n(literalLengths.begin(), literalsGiven, sequence.begin());
    std::copy_n(distanceLengths.begin(), distancesGiven, sequence.begin() + literalsGiven);
    const std::size_t sequenceLength = std::size_t(literalsGiven + distancesGiven);
    Repeat *repeats = plan->repeats.data();
    int &repeatCount = plan->repeatCount;
    const auto add = [&](int symbol, std::size_t extra, int extraBits) {
        repeats[repeatCount++] = {uchar(symbol), uchar(extra), uchar(extraBits)};
    };
    for (std::size_t i = 0; i < sequenceLength;) {
        const int length = sequence[i];
        std::size_t run = 1;
        while (i + run < sequenceLength && sequence[i + run] == length)
            ++run;
        i += run;
        if (length == 0) {
            for (; run >= 11; run -= std::min<std::size_t>(run, 138))
                add(18, std::min<std::size_t>(run, 138) - 11, 7);
            if (run >= 3) {
                add(17, run - 3, 3);
                run = 0;
            }
        } else {
            add(length, 0, 0);
            --run;
            for (; run >= 3; run -= std::min<std::size_t>(run, 6))
                add(16, std::min<std::size_t>(run, 6) - 3, 2);
        }
        for (; run > 0; --run)
            add(length, 0, 0);
    }
    std::array<quint32, kRepeatSymbols> repeatCounts{};
    for (int k = 0; k < repeatCount; ++k)
        ++repeatCounts[repeats[k].symbol];
    const auto &repeatLengths = plan->repeatLengths = codeLengths(repeatCounts, 7);
    int &repeatsGiven = plan->repeatsGiven;
    repeatsGiven = kRepeatSymbols;
    while (repeatsGiven > 4 &&
           repeatLengths[std::size_t(kCodeLengthOrder[std::size_t(repeatsGiven - 1)])] == 0)
        --repeatsGiven;

    // The block's bits: its header, the code lengths' code, the lengths, the data, its end.
    qsizetype bits = 3 + 5 + 5 + 4 + 3 * repeatsGiven;
    for (int k = 0; k < repeatCount; ++k)
        bits += repeatLengths[repeats[k].symbol] + repeats[k].extraBits;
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

void PlannedDeflate::write(char *to) const
{
    const QByteArrayView data = plan->data;
    const auto &literalLengths = plan->literalLengths;
    const auto &distanceLengths = plan->distanceLengths;
    const auto &repeatLengths = plan->repeatLengths;
    const auto literalCodes = canonicalCodes(literalLengths);
    const auto distanceCodes = canonicalCodes(distanceLengths);
    const auto repeatCodes = canonicalCodes(repeatLengths);

    auto *out = reinterpret_cast<uchar *>(to);
    *out++ = 0x78; // deflate, 32 KiB window,
    *out++ = 0xda; // the best compression level's mark
    BitWriter bits(out);
    bits.put(1, 1); // the last block
    bits.put(2, 2); // with Huffman codes of its own
    bits.put(quint32(plan->literalsGiven - 257), 5);
    bits.put(quint32(plan->distancesGiven - 1), 5);
    bits.put(quint32(plan->repeatsGiven - 4), 4);
    for (int k = 0; k < plan->repeatsGiven; ++k)
        bits.put(repeatLengths[std::size_t(kCodeLengthOrder[std::size_t(k)])], 3);
    for (int k = 0; k < plan->repeatCount; ++k) {
        const Repeat &repeat = plan->repeats[std::size_t(k)];
        bits.put(repeatCodes[repeat.symbol], repeatLengths[repeat.symbol]);
        bits.put(repeat.extra, repeat.extraBits);
    }
    for (const Token &token : plan->stream) {
        if (token.length == 0) {
            bits.put(literalCodes[token.symbol], literalLengths[token.symbol]);
            continue;
        }
        // Each code with its extra bits in one go: at most 15 + 5 and 15 + 13 bits.
        const std::size_t length = token.symbol;
        const std::size_t lengthSymbol = kFirstLengthSymbol + length;
        const int lengthBits = literalLengths[lengthSymbol];
        bits.put(literalCodes[lengthSymbol] | quint32(token.length - kLengthBase[length])
                                                  << lengthBits,
                 lengthBits + kLengthExtra[length]);
        const std::size_t distance = token.distanceSymbol;
        const int distanceBits = distanceLengths[distance];
        bits.put(distanceCodes[distance] | quint32(token.distance - kDistanceBase[distance])
                                               << distanceBits,
                 distanceBits + kDistanceExtra[distance]);
    }
    bits.put(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
    out = bits.flush();
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    Adler32 check;
    qsizetype summed = 0;
    for (const ZeroStretch &zeros : plan->zeros) {
        check.add(bytes + summed, zeros.start - summed);
        check.addZeros(zeros.end - zeros.start);
        summed = zeros.end;
    }
    check.add(bytes + summed, data.size() - summed);
    qToBigEndian(check.value(), out);
}

QByteArray PlannedDeflate::write() const
{
    QByteArray out(size(), Qt::Uninitialized);
    write(out.data());
    return out;
}

QByteArray deflateAtDistances(QByteArrayView data, std::initializer_list<qsizetype> distances)
{
    return PlannedDeflate(data, distances).write();
}

} // namespace corvane

#include "blockpngdeflate.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

using namespace corvane;

// The encoder's own Huffman codes and matches, read back by zlib (through qUncompress).
class BlockPngDeflateTest : public QObject {
    Q_OBJECT
private slots:
    void zlibReadsBack_data();
    void zlibReadsBack();
    void plannedSizeIsWrittenSize_data() { zlibReadsBack_data(); }
    void plannedSizeIsWrittenSize();
    void knownZerosChangeNothing_data() { zlibReadsBack_data(); }
    void knownZerosChangeNothing();
};

namespace {

// `block` of noise, `times` over: matches at the block's length and nowhere nearer.
QByteArray repeatedNoise(qsizetype block, int times)
{
    QByteArray noise(block, Qt::Uninitialized);
    QRandomGenerator random{quint32(block)};
    for (char &byte : noise)
        byte = char(random.bounded(256));
    return noise.repeated(times);
}

// Every run of zero bytes in `data`, as the encoder names its rows of zeros.
std::vector<ZeroStretch> zeroRuns(const QByteArray &data)
{
    std::vector<ZeroStretch> runs;
    for (qsizetype at = 0; at < data.size(); ++at) {
        if (data[at] != 0)
            continue;
        const qsizetype start = at;
        while (at < data.size() && data[at] == 0)
            ++at;
        runs.push_back({start, at});
    }
    return runs;
}

} // namespace

void BlockPngDeflateTest::zlibReadsBack_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qsizetype>("distance");
    QTest::newRow("nothing") << QByteArray() << qsizetype(1);
    QTest::newRow("one byte, no match, a lone symbol") << QByteArray(1, 'x') << qsizetype(1);
    QTest::newRow("a run longer than a match") << QByteArray(1000, '\0') << qsizetype(1);
    QByteArray noise(70000, Qt::Uninitialized); // longer than the window, no matches
    QRandomGenerator random(17);
    for (char &byte : noise)
        byte = char(random.bounded(256));
    QTest::newRow("noise") << noise << qsizetype(1);
    // Counts that grow like Fibonacci numbers give a Huffman tree deeper than 15 bits.
    QByteArray skewed;
    qsizetype count = 1, previous = 1;
    for (int symbol = 0; symbol < 24; ++symbol) {
        for (qsizetype k = 0; k < count; ++k)
            skewed.append(char(symbol * 10)).append(char(255 - symbol));
        std::swap(count, previous);
        count += previous;
    }
    QTest::newRow("skewed counts") << skewed << qsizetype(7);
    QByteArray rows;
    for (int y = 0; y < 40; ++y)
        rows.append(QByteArray("\x00row-", 5)).append(QByteArray::number(y % 3).repeated(120));
    QTest::newRow("rows repeating at their length") << rows << qsizetype(125 * 3);
    QTest::newRow("a distance beyond the window") << rows << qsizetype(40000);
    // The distance symbols are looked up by the distance up to 256 and by its 128ths beyond.
    for (const qsizetype distance : {256, 257, 32768})
        QTest::newRow(qPrintable(QStringLiteral("matches at %1").arg(distance)))
            << repeatedNoise(distance, 3) << distance;
    // A row, then rows stored against it: a filter byte and zeros, longer than a match.
    QByteArray image = QByteArray(1, '\0') + repeatedNoise(700, 1);
    for (int y = 1; y < 12; ++y)
        image += QByteArray(1, '\2') + QByteArray(700, '\0');
    QTest::newRow("rows of zeros under a row") << image << qsizetype(701);
}

void BlockPngDeflateTest::zlibReadsBack()
{
    QFETCH(QByteArray, data);
    QFETCH(qsizetype, distance);
    const QByteArray stream = deflateAtDistances(data, {1, distance});
    QVERIFY(stream.size() >= 6);
    char size[4];
    qToBigEndian(quint32(data.size()), size);
    const QByteArray back = qUncompress(QByteArray(size, 4) + stream);
    QCOMPARE(back.size(), data.size());
    QVERIFY(back == data);
}

// The encoder compares candidates by their planned sizes before writing any of them.
void BlockPngDeflateTest::plannedSizeIsWrittenSize()
{
    QFETCH(QByteArray, data);
    QFETCH(qsizetype, distance);
    const PlannedDeflate planned(data, {1, distance});
    const QByteArray written = planned.write();
    QCOMPARE(planned.size(), written.size());
    QVERIFY(written == deflateAtDistances(data, {1, distance}));
}

// Zeros named by the caller are only skipped: the stream is the same as found without them.
void BlockPngDeflateTest::knownZerosChangeNothing()
{
    QFETCH(QByteArray, data);
    QFETCH(qsizetype, distance);
    const PlannedDeflate planned(data, {1, distance}, zeroRuns(data));
    const QByteArray written = planned.write();
    QCOMPARE(planned.size(), written.size());
    QVERIFY(written == deflateAtDistances(data, {1, distance}));
}

QTEST_GUILESS_MAIN(BlockPngDeflateTest)
#include "tst_blockpngdeflate.moc"
